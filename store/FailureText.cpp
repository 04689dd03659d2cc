#include "store/FailureText.h"

#include "store/TableOpener.h"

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
    case TableFailure::ServerUnreachable:
        return QStringLiteral("нет связи с сервером реестра: проверьте, что сервер работает и "
                              "доступен по сети и что вход для этого пользователя разрешён, и "
                              "запустите программу ещё раз");
    case TableFailure::ServerLost:
        return QStringLiteral("связь с сервером реестра потеряна; проверьте сеть и повторите "
                              "действие: программа соединится с сервером заново");
    case TableFailure::ForeignWal:
        return QStringLiteral("другая программа перевела файл таблицы в режим журнала WAL, пока с "
                              "ним работали другие программы; файл вернётся в обычный режим, когда "
                              "они его закроют: закройте другие копии Lorven и ту программу, затем "
                              "повторите");
    }
    return QString();
}

} // namespace

std::optional<TableFailure> failureOf(int extendedCode)
{
    if (extendedCode == SQLITE_READONLY_DBMOVED)
        return TableFailure::FileReplaced;
    if (extendedCode == ForeignWalCode)
        return TableFailure::ForeignWal;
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

std::optional<TableFailure> serverFailureOf(const QByteArray& sqlState)
{
    if (sqlState == "55P03" || sqlState == "40P01") // lock_not_available, deadlock_detected
        return TableFailure::Locked;
    if (sqlState == "40001") // serialization_failure: another client wrote the record meanwhile
        return TableFailure::RecordChanged;
    // read_only_sql_transaction, insufficient_privilege
    if (sqlState == "25006" || sqlState == "42501")
        return TableFailure::ReadOnly;
    if (sqlState.startsWith("53")) // insufficient_resources: disk_full and the like
        return TableFailure::DiskFull;
    if (sqlState.startsWith("08") || sqlState.startsWith("57P"))
        return TableFailure::ServerLost;
    return std::nullopt;
}

QString describeFailure(TableFailure failure, const QString& english)
{
    return QLocale().language() == QLocale::Russian ? russian(failure) : english;
}
