#include "store/FailureText.h"

#include "store/TableOpener.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <sqlite3.h>

namespace {

const QString rights = QStringLiteral("проверьте права на файл и на его папку");
const QString restore = QStringLiteral("восстановите его из резервной копии командой "
                                       "«lorven-table restore»");

const QString nextStart = QStringLiteral("запустите программу ещё раз");

// %1 stands for the table file's folder, %2 for its name, %3 for the field's name, %4 for
// libpq's password file.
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
    case TableFailure::ServerNoPassword:
        return QStringLiteral("сервер реестра требует пароль, а в файле паролей %4 его нет; "
                              "запишите пароль в этот файл (читать его должны только вы) или "
                              "попросите администратора сервера настроить вход, и ") +
               nextStart;
    case TableFailure::ServerLoginRefused:
        return QStringLiteral("сервер реестра не пустил вход с паролем из файла паролей %4; "
                              "исправьте пароль в этом файле или узнайте верный у администратора "
                              "сервера, и ") +
               nextStart;
    case TableFailure::ServerReadOnly:
        return QStringLiteral("сервер реестра позволяет этому пользователю только читать реестр "
                              "(или сам работает только на чтение); попросите администратора "
                              "сервера разрешить изменения");
    case TableFailure::ServerFull:
        return QStringLiteral("серверу реестра не хватает места на диске или памяти; сообщите "
                              "об этом администратору сервера и повторите позже");
    case TableFailure::ServerLost:
        return QStringLiteral("связь с сервером реестра потеряна; проверьте сеть и повторите "
                              "действие: программа соединится с сервером заново");
    case TableFailure::ForeignWal:
        return QStringLiteral("другая программа перевела файл таблицы в режим журнала WAL, пока с "
                              "ним работали другие программы; файл вернётся в обычный режим, когда "
                              "они его закроют: закройте другие копии Lorven и ту программу, затем "
                              "повторите");
    case TableFailure::NoFile:
        return QStringLiteral("в папке %1 нет файла %2: запустите Lorven из меню или из папки "
                              "реестра");
    case TableFailure::NotAFile:
        return QStringLiteral("в папке %1 на месте файла %2 лежит папка, устройство или канал, "
                              "а не файл таблицы: уберите его и ") +
               restore;
    case TableFailure::NoTable:
        return QStringLiteral("в файле %2 в папке %1 нет таблицы организаций: это не файл "
                              "реестра или он испорчен; ") +
               restore;
    case TableFailure::CannotOpen:
        return QStringLiteral("файл %2 в папке %1 не открывается; ") + rights;
    case TableFailure::InputOutput:
        return QStringLiteral("не удалось прочитать или записать файл таблицы: сбой диска или "
                              "сетевой папки; проверьте диск или подключение к сети и повторите");
    case TableFailure::NoMemory:
        return QStringLiteral("не хватает памяти; закройте другие программы и повторите");
    case TableFailure::TooMuchWork:
        return QStringLiteral("файл таблицы потребовал слишком много работы, и действие "
                              "остановлено; проверьте файл командой «lorven-table check»");
    case TableFailure::TooBig:
        return QStringLiteral("значение слишком велико для таблицы; сократите его и повторите");
    case TableFailure::Refused:
        return QStringLiteral("таблица не приняла эти значения: их запрещает правило, заданное в "
                              "ней самой; измените значения и повторите");
    case TableFailure::EngineStart:
        return QStringLiteral("не запустилось ядро базы данных; перезапустите Lorven, а если это "
                              "не поможет, переустановите его");
    case TableFailure::Engine:
        return QStringLiteral("ядро базы данных не выполнило действие; повторите, а если ошибка "
                              "не пройдёт, проверьте файл командой «lorven-table check»");
    case TableFailure::Server:
        return QStringLiteral("сервер реестра не выполнил действие; повторите, а если ошибка не "
                              "пройдёт, сообщите её текст администратору сервера");
    case TableFailure::BadLink:
        return QStringLiteral("ссылка на сервер реестра в файле %2 в папке %1 неверна; попросите "
                              "того, кто подключал реестр к серверу, исправить её");
    }
    return QString();
}

QString russian(TableRefusal refusal)
{
    switch (refusal) {
    case TableRefusal::Closed:
        return QStringLiteral("таблица закрыта; перезапустите Lorven");
    case TableRefusal::NotEditing:
        return QStringLiteral("запись не открыта для изменения; повторите команду");
    case TableRefusal::Empty:
        return QStringLiteral("в таблице нет записей; нажмите «Открыть базу»");
    case TableRefusal::ReadOnly:
        return russian(TableFailure::ReadOnly);
    case TableRefusal::ServerReadOnly:
        return russian(TableFailure::ServerReadOnly);
    case TableRefusal::FieldMissing:
        return QStringLiteral("в таблице организаций нет поля «%3»: это не таблица реестра или "
                              "она испорчена; восстановите её из резервной копии командой "
                              "«lorven-table restore»");
    case TableRefusal::FieldKind:
        return QStringLiteral("поле «%3» таблицы организаций не того типа: это не таблица реестра "
                              "или она испорчена; восстановите её из резервной копии командой "
                              "«lorven-table restore»");
    }
    return QString();
}

bool russianLocale()
{
    return QLocale().language() == QLocale::Russian;
}

// `text` with its placeholders filled in one pass, so that a folder or a field whose name
// holds "%3" is said as it is.
QString filled(const QString& text, const FailureContext& context)
{
    const QFileInfo file(context.path);
    QString said;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool placeholder =
            text[i] == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'4';
        if (!placeholder) {
            said += text[i];
            continue;
        }
        const char16_t which = text[++i].unicode();
        said += which == u'1'   ? QDir::toNativeSeparators(file.absolutePath())
                : which == u'2' ? file.fileName()
                : which == u'3' ? context.field
                                : QDir::toNativeSeparators(context.passwordFile);
    }
    return said;
}

bool englishStays(TableFailure failure)
{
    switch (failure) {
    case TableFailure::Refused:
    case TableFailure::EngineStart:
    case TableFailure::Engine:
    case TableFailure::Server:
    case TableFailure::BadLink:
    case TableFailure::ServerLoginRefused:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<TableFailure> failureOf(int extendedCode)
{
    if (extendedCode == SQLITE_READONLY_DBMOVED)
        return TableFailure::FileReplaced;
    if (extendedCode == ForeignWalCode)
        return TableFailure::ForeignWal;
    if (extendedCode == NotAFileCode)
        return TableFailure::NotAFile;
    if (extendedCode == NoTableCode)
        return TableFailure::NoTable;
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
    case SQLITE_CANTOPEN:
        return TableFailure::CannotOpen;
    case SQLITE_IOERR:
        return TableFailure::InputOutput;
    case SQLITE_NOMEM:
        return TableFailure::NoMemory;
    case SQLITE_INTERRUPT:
        return TableFailure::TooMuchWork;
    case SQLITE_TOOBIG:
        return TableFailure::TooBig;
    case SQLITE_CONSTRAINT:
        return TableFailure::Refused;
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
        return TableFailure::ServerReadOnly;
    if (sqlState.startsWith("23")) // integrity_constraint_violation
        return TableFailure::Refused;
    if (sqlState.startsWith("53")) // insufficient_resources: disk_full, out_of_memory
        return TableFailure::ServerFull;
    if (sqlState.startsWith("08") || sqlState.startsWith("57P"))
        return TableFailure::ServerLost;
    return std::nullopt;
}

QString describeFailure(TableFailure failure, const QString& english, const FailureContext& context)
{
    if (!russianLocale())
        return english;
    const QString text = filled(russian(failure), context);
    return englishStays(failure) ? english + u'\n' + text : text;
}

EDatabaseError tableError(const QString& component, const QString& text, TableRefusal refusal,
                          const FailureContext& context)
{
    QString message = component + QStringLiteral(": ") + text;
    if (russianLocale())
        message += u'\n' + filled(russian(refusal), context);
    return EDatabaseError(message);
}

QString describeRecordFailure(TableFailure failure)
{
    switch (failure) {
    case TableFailure::RecordGone:
        return describeFailure(
            failure, QStringLiteral("record not found: it was deleted by another program"));
    case TableFailure::RecordChanged:
        return describeFailure(failure, QStringLiteral("record changed: it was changed by another "
                                                       "program after it was read"));
    case TableFailure::RecordNotRead:
        return describeFailure(failure, QStringLiteral("record not read: its values could not be "
                                                       "read and were never shown; pick the name "
                                                       "again"));
    default:
        return describeFailure(failure, QStringLiteral("the table failed"));
    }
}
