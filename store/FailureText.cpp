#include "store/FailureText.h"

#include <QLocale>
#include <sqlite3.h>

namespace {

QString russian(TableFailure failure)
{
    switch (failure) {
    case TableFailure::Locked:
        return QStringLiteral("другая программа сейчас работает с таблицей; повторите через "
                              "несколько секунд");
    case TableFailure::RecordGone:
        return QStringLiteral("запись удалена другой программой; нажмите «Открыть базу», чтобы "
                              "обновить список");
    case TableFailure::RecordChanged:
        return QStringLiteral("запись изменена другой программой после того, как была показана; "
                              "выберите её в списке ещё раз");
    case TableFailure::RecordNotRead:
        return QStringLiteral("запись не удалось прочитать, её значения не показаны; выберите её "
                              "в списке ещё раз");
    case TableFailure::FileReplaced:
        return QStringLiteral("файл таблицы удалён, переименован или заменён другой программой; "
                              "нажмите «Открыть базу», чтобы прочитать его заново");
    case TableFailure::ReadOnly:
        return QStringLiteral("файл таблицы можно только читать; проверьте права на файл и на его "
                              "папку");
    case TableFailure::DiskFull:
        return QStringLiteral("на диске не хватает места; освободите место и повторите");
    case TableFailure::Damaged:
        return QStringLiteral("файл таблицы повреждён или не является таблицей; проверьте его "
                              "командой «lorven-table check» и восстановите из резервной копии "
                              "командой «lorven-table restore»");
    }
    return QString();
}

} // namespace

std::optional<TableFailure> failureOf(int extendedCode)
{
    if (extendedCode == SQLITE_READONLY_DBMOVED)
        return TableFailure::FileReplaced;
    switch (extendedCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return TableFailure::Locked;
    case SQLITE_READONLY:
        return TableFailure::ReadOnly;
    case SQLITE_FULL:
        return TableFailure::DiskFull;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return TableFailure::Damaged;
    default:
        return std::nullopt;
    }
}

QString describeFailure(TableFailure failure, const QString& english)
{
    return QLocale().language() == QLocale::Russian ? russian(failure) : english;
}
