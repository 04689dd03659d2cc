#include "registry/server/ServerRegistry.h"

#include "registry/core/Organization.h"
#include "registry/core/Registry.h"
#include "registry/core/TableSnapshot.h"
#include "registry/core/ToolText.h"
#include "registry/safety/Backup.h"
#include "store/Exception.h"
#include "store/FailureText.h"
#include "store/PgConnection.h"
#include "store/RowidMark.h"
#include "store/ServerTable.h"
#include "store/TableOpener.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <filesystem>

namespace registry {

namespace {

// Records per batch read from the server: memory stays flat however large the registry.
constexpr const char* kFetch = "FETCH 5000 FROM registry";

constexpr const char* kSelectRecords =
    "SELECT id, Name, Adress, Rek, Tel1, Tel2, Prim FROM \"table\" ORDER BY id";

// The same of a table file, by rowid: what a file calls its id.
constexpr const char* kSelectFileRecords =
    "SELECT rowid, Name, Adress, Rek, Tel1, Tel2, Prim FROM \"table\" ORDER BY rowid";

// The count and checksum of every record, as the server computes them: each record's id and
// values joined by U+001F (an absent value as empty), the records by U+001E, in id order.
constexpr const char* kServerChecksum =
    "SELECT count(*), md5(coalesce(string_agg(concat_ws(chr(31), id::text, coalesce(Name, ''), "
    "coalesce(Adress, ''), coalesce(Rek, ''), coalesce(Tel1, ''), coalesce(Tel2, ''), "
    "coalesce(Prim, '')), chr(30) ORDER BY id), '')) FROM \"table\"";

struct Checksum
{
    qint64 count = 0;
    QByteArray md5; // hex
    bool operator==(const Checksum&) const = default;
};

Checksum serverChecksum(PgConnection& server)
{
    const PgResult sum = server.exec(kServerChecksum);
    return {sum.int64(0, 0), QByteArray(sum.utf8(0, 1), sum.length(0, 1))};
}

// The same of a table file's records.
Checksum fileChecksum(SQLite::Database& db)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    SQLite::Statement select(db, kSelectFileRecords);
    Checksum sum;
    while (select.executeStep()) {
        if (sum.count++ > 0)
            hash.addData("\x1e");
        hash.addData(QByteArray::number(static_cast<qint64>(select.getColumn(0).getInt64())));
        for (int column = 1; column <= kOrganizationFieldCount; ++column) {
            const SQLite::Column value = select.getColumn(column);
            const char* text = value.getText();
            hash.addData("\x1f");
            hash.addData(QByteArrayView(text, value.getBytes()));
        }
    }
    sum.md5 = hash.result().toHex();
    return sum;
}

// A text as COPY's text format wants it.
void appendCopyText(QByteArray& line, QByteArrayView text)
{
    for (const char c : text) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\t':
            line += "\\t";
            break;
        default:
            line += c;
        }
    }
}

// One value of a table file as COPY's text format wants it.
void appendCopyValue(QByteArray& line, const SQLite::Column& value)
{
    if (value.isNull()) {
        line += "\\N";
        return;
    }
    const char* text = value.getText(); // before getBytes(), as SQLite requires
    appendCopyText(line, QByteArrayView(text, value.getBytes()));
}

// Every record of the table file `db` into the server's table, each with its id, in the
// server's open transaction. With `intoNewTable` (the table was made in that transaction, so
// no other client sees a record before the commit), the records go in frozen and their pages
// marked all visible: the listings that follow read the names from the key alone, and no
// first reader has to mark every record as committed.
void copyRecordsIn(PgConnection& server, SQLite::Database& db, bool intoNewTable = false)
{
    SQLite::Statement select(db, kSelectFileRecords);
    bool done = false; // the statement must not be stepped past its end
    const char* const copy =
        intoNewTable
            ? "COPY \"table\" (id, Name, Adress, Rek, Tel1, Tel2, Prim) FROM STDIN (FREEZE)"
            : "COPY \"table\" (id, Name, Adress, Rek, Tel1, Tel2, Prim) FROM STDIN";
    server.copyIn(copy, [&](QByteArray& lines) {
        for (int n = 0; n < 1000 && !done; ++n) {
            if (!select.executeStep()) {
                done = true;
                break;
            }
            lines += QByteArray::number(static_cast<qint64>(select.getColumn(0).getInt64()));
            for (int column = 1; column <= kOrganizationFieldCount; ++column) {
                lines += '\t';
                appendCopyValue(lines, select.getColumn(column));
            }
            lines += '\n';
        }
        return !lines.isEmpty();
    });
}

// The records of the server's open transaction into `copy`, an empty file: the table as
// create makes it, every record with its id, the rowid mark above every id given.
void fillFromServer(PgConnection& server, SQLite::Database& copy)
{
    server.exec(
        (QByteArray("DECLARE registry NO SCROLL CURSOR FOR ") + kSelectRecords).constData());
    SQLite::Transaction transaction(copy);
    copy.exec(kCreateTable);
    SQLite::Statement insert(copy, "INSERT INTO \"table\" (id, Name, Adress, Rek, Tel1, Tel2, "
                                   "Prim) VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (;;) {
        const PgResult batch = server.exec(kFetch);
        if (batch.rows() == 0)
            break;
        for (int row = 0; row < batch.rows(); ++row) {
            insert.bind(1, static_cast<std::int64_t>(batch.int64(row, 0)));
            for (int column = 1; column <= kOrganizationFieldCount; ++column) {
                if (batch.isNull(row, column))
                    insert.bind(column + 1);
                else
                    insert.bind(column + 1,
                                std::string(batch.utf8(row, column),
                                            static_cast<std::size_t>(batch.length(row, column))));
            }
            insert.exec();
            insert.reset();
        }
    }
    server.exec("CLOSE registry");
    // The sequence's mark goes with the copy, so that a copy put back never hands out an id
    // the server gave.
    RowidMark(copy, QStringLiteral("\"table\""), ServerTable::sequenceMark(server)).store();
    transaction.commit();
}

MoveTrouble troubleOf(const PgError& error)
{
    switch (error.login()) {
    case PgError::Login::Failed:
        return MoveTrouble::Unreachable;
    case PgError::Login::PasswordMissing:
        return MoveTrouble::PasswordMissing;
    case PgError::Login::PasswordUsed:
        return MoveTrouble::PasswordRefused;
    case PgError::Login::NotTried:
        break;
    }
    if (error.sqlState() == "42P07") // duplicate_table: the schema is there already
        return MoveTrouble::RegistryThere;
    switch (serverFailureOf(error.sqlState()).value_or(TableFailure::Server)) {
    case TableFailure::Locked:
        return MoveTrouble::Locked;
    case TableFailure::ServerReadOnly:
        return MoveTrouble::NotAllowed;
    case TableFailure::ServerLost:
        return MoveTrouble::Lost;
    case TableFailure::ServerFull:
        return MoveTrouble::DiskFull;
    default:
        return MoveTrouble::Other;
    }
}

ServerMoveError serverFailure(const QString& path, const ServerLink& link, const PgError& error)
{
    return ServerMoveError(
        ToolText::tr("cannot move %1 (server %2): %3").arg(path, link.display(), error.text()),
        troubleOf(error));
}

// A registry moved back into its file left its sequence, change counter and trigger function
// on the server (copies of Lorven still running on it ask them until they follow the link's
// file); with no registry there, they are renamed out of the way of the new one
// (<name>_moved_<time>), in the move's transaction.
void setAsideWhatAMoveBackLeft(PgConnection& server)
{
    const PgResult left = server.exec(
        "SELECT to_regclass('\"table\"') IS NULL, to_regclass('lorven_ids') IS NOT NULL, "
        "to_regclass('lorven_changes') IS NOT NULL, to_regprocedure('lorven_changed()') IS NOT "
        "NULL");
    if (left.text(0, 0) != u"t")
        return; // a registry is there: createSchema refuses the move
    const QString suffix = QStringLiteral("_moved_") +
                           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
    const char* const renames[] = {"ALTER SEQUENCE lorven_ids RENAME TO lorven_ids%1",
                                   "ALTER TABLE lorven_changes RENAME TO lorven_changes%1",
                                   "ALTER FUNCTION lorven_changed() RENAME TO lorven_changed%1"};
    for (int i = 0; i < 3; ++i) {
        if (left.text(0, i + 1) == u"t")
            server.exec(QString::fromLatin1(renames[i]).arg(suffix).toUtf8().constData());
    }
}

// The link's parameters, and the password for this one connection when one was given.
std::vector<std::pair<QString, QString>> loginOf(const ServerLink& link, const QString& password)
{
    std::vector<std::pair<QString, QString>> parameters = link.parameters;
    if (!password.isEmpty())
        parameters.emplace_back(QStringLiteral("password"), password);
    return parameters;
}

} // namespace

QString serverErrorText(const ServerLink& link, const PgError& error)
{
    const QString file = QDir::toNativeSeparators(passwordFilePath(link.parameters));
    switch (error.login()) {
    case PgError::Login::PasswordMissing:
        return error.text() +
               ToolText::tr("; the server asks a password, which libpq's password file %1 does "
                            "not hold (or others may read the file, and libpq leaves it unread): "
                            "write the password there, readable by you only, or ask the server's "
                            "administrator")
                   .arg(file);
    case PgError::Login::PasswordUsed:
        return error.text() + ToolText::tr("; the server refused the login with the password from "
                                           "libpq's password file %1: mend it there or ask the "
                                           "server's administrator for the right one")
                                  .arg(file);
    case PgError::Login::Failed:
    case PgError::Login::NotTried:
        break;
    }
    return error.text();
}

std::optional<ServerLink> serverLinkOf(const QString& path)
{
    try {
        return readServerLink(path);
    } catch (const EDBEngineError& error) {
        throw RegistryError(
            ToolText::tr("cannot open %1: %2").arg(path, error.message().section(u'\n', 0, 0)));
    }
}

std::optional<ServerLink> serverLinkIfReadable(const QString& path)
{
    try {
        return readServerLink(path);
    } catch (const EDBEngineError&) {
        return std::nullopt;
    }
}

void copyServerRegistry(const ServerLink& link, const QString& path, SQLite::Database& copy)
{
    try {
        PgConnection server(link.parameters);
        server.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        fillFromServer(server, copy);
        server.exec("COMMIT");
    } catch (const PgError& error) {
        throw RegistryError(ToolText::tr("cannot read %1 from the server %2: %3")
                                .arg(path, link.display(), serverErrorText(link, error)));
    }
}

qint64 serverRecordCount(const ServerLink& link, const QString& path)
{
    try {
        PgConnection server(link.parameters);
        return server.exec("SELECT count(*) FROM \"table\"").int64(0, 0);
    } catch (const PgError& error) {
        throw RegistryError(ToolText::tr("cannot read %1 from the server %2: %3")
                                .arg(path, link.display(), serverErrorText(link, error)));
    }
}

namespace {

// Records per COPY statement of an append: one round trip for many, and no COPY left open
// while a row is judged (a row refused ends the transaction between two statements).
constexpr int kAppendBatch = 1000;

// The writers' order, as the program keeps it: the change counter first, locked to the end of
// the transaction.
void takeCounter(PgConnection& server)
{
    server.exec("SET lock_timeout = '2s'");
    server.exec("BEGIN");
    server.exec("SELECT version FROM lorven_changes FOR UPDATE");
}

} // namespace

ServerAppend::ServerAppend(const ServerLink& link)
    : m_server(std::make_unique<PgConnection>(link.parameters))
{
    takeCounter(*m_server);
    // The next id above every id the table holds, whoever gave it (psql may have given one
    // itself); the sequence then gives each new record its id.
    m_server->exec("SELECT setval('lorven_ids', GREATEST(nextval('lorven_ids'), (SELECT "
                   "COALESCE(max(id), 0) + 1 FROM \"table\")), false)");
}

// Closing the connection without a commit rolls the transaction back on the server.
ServerAppend::~ServerAppend() = default;

void ServerAppend::copyHeld(SQLite::Database& copy)
{
    fillFromServer(*m_server, copy);
}

void ServerAppend::add(const Organization& organization)
{
    for (int position = 0; position < kOrganizationFieldCount; ++position) {
        if (position > 0)
            m_lines += '\t';
        appendCopyText(m_lines, (organization.*kOrganizationFields[position]).toUtf8());
    }
    m_lines += '\n';
    if (++m_waiting >= kAppendBatch)
        flush();
}

void ServerAppend::flush()
{
    if (m_waiting == 0)
        return;
    bool sent = false;
    m_server->copyIn("COPY \"table\" (Name, Adress, Rek, Tel1, Tel2, Prim) FROM STDIN",
                     [&](QByteArray& lines) {
                         if (sent)
                             return false;
                         lines.swap(m_lines);
                         sent = true;
                         return true;
                     });
    m_lines.clear();
    m_waiting = 0;
}

void ServerAppend::commit()
{
    flush();
    m_server->exec("COMMIT");
    m_committed = true;
}

void replaceServerRegistry(const ServerLink& link, const QString& path, SQLite::Database& records,
                           qint64 mark, SQLite::Database& kept)
{
    try {
        const Checksum wanted = fileChecksum(records);
        PgConnection server(link.parameters);
        takeCounter(server);
        // Readers go on; no other client writes until the records are replaced.
        server.exec("LOCK TABLE \"table\" IN EXCLUSIVE MODE");
        fillFromServer(server, kept);
        const qint64 replaced =
            server.exec("SELECT COALESCE(max(id), 0) FROM \"table\"").int64(0, 0);
        server.exec("DELETE FROM \"table\"");
        copyRecordsIn(server, records);
        // Never lowered: above every id the sequence gave, the replaced records held, the
        // restored ones hold and the caller's mark says was handed out.
        server.exec("SELECT setval('lorven_ids', GREATEST(m, 1), m > 0) FROM (SELECT "
                    "GREATEST($1::bigint, $2::bigint, (SELECT "
                    "COALESCE(max(id), 0) FROM \"table\"), (SELECT CASE WHEN is_called THEN "
                    "last_value ELSE last_value - 1 END FROM lorven_ids)) AS m) AS mark",
                    {QByteArray::number(mark), QByteArray::number(replaced)});
        if (serverChecksum(server) != wanted) {
            throw RegistryError(ToolText::tr("cannot restore %1: the records on the server do "
                                             "not match the backup's; nothing was changed")
                                    .arg(path));
        }
        // Statistics of the records as restored, as a move leaves them; only the table's
        // owner may take them (for anyone else the server would skip it with a warning).
        const bool owned = server
                               .exec("SELECT pg_has_role(relowner, 'USAGE') FROM pg_class WHERE "
                                     "oid = to_regclass('\"table\"')")
                               .text(0, 0) == u"t";
        if (owned)
            server.exec("ANALYZE \"table\" (id)");
        server.exec("COMMIT");
        // The restored records' pages marked visible to all, as a move leaves them, so that
        // listings read the names from the key alone. The restore stands whatever this meets
        // (a vacuum of the server's own holding the table, say): the server's vacuum comes later.
        if (owned) {
            try {
                server.exec("VACUUM \"table\"");
            } catch (const PgError&) {
            }
        }
    } catch (const PgError& error) {
        throw RegistryError(ToolText::tr("cannot restore %1 (server %2): %3; nothing was changed")
                                .arg(path, link.display(), serverErrorText(link, error)));
    } catch (const SQLite::Exception& e) {
        throw RegistryError(ToolText::tr("cannot restore %1: %2").arg(path, engineText(e)));
    }
}

QStringList serverFindings(const ServerLink& link, const QString& path)
{
    QStringList findings;
    try {
        PgConnection server(link.parameters);
        server.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        const PgResult columns =
            server.exec("SELECT lower(column_name), data_type, character_maximum_length "
                        "FROM information_schema.columns WHERE table_schema = current_schema() "
                        "AND table_name = 'table'");
        if (columns.rows() == 0) {
            return {ToolText::tr("no organization table: the server has no table named "
                                 "\"table\"")};
        }
        for (int position = 0; position < kOrganizationFieldCount; ++position) {
            const QString column = record::fieldName(position);
            const bool memo = record::isMemo(position);
            const QString wanted = memo
                                       ? QStringLiteral("text")
                                       : QStringLiteral("varchar(%1)").arg(record::kLineCharacters);
            int found = -1;
            for (int row = 0; row < columns.rows() && found < 0; ++row) {
                if (columns.text(row, 0) == column.toLower())
                    found = row;
            }
            if (found < 0) {
                findings << ToolText::tr("column %1 is missing on the server (Lorven wants %2)")
                                .arg(column, wanted);
                continue;
            }
            const QString type = columns.text(found, 1);
            const bool sized = !columns.isNull(found, 2);
            const bool fits = memo ? type == u"text"
                                   : type == u"character varying" && sized &&
                                         columns.int64(found, 2) == record::kLineCharacters;
            if (!fits) {
                findings << ToolText::tr("column %1 is %2 on the server (Lorven wants %3)")
                                .arg(column,
                                     sized ? QStringLiteral("%1(%2)").arg(type,
                                                                          columns.text(found, 2))
                                           : type,
                                     wanted);
            }
        }
        // Statement-level (bit 0 clear), after (bit 1 clear), on insert, delete and update.
        const PgResult trigger = server.exec(
            "SELECT tgenabled <> 'D', (tgtype & 3) = 0 AND (tgtype & 28) = 28 FROM pg_trigger "
            "WHERE tgrelid = to_regclass('\"table\"') AND tgname = 'lorven_changed'");
        if (trigger.rows() == 0) {
            findings << ToolText::tr("the trigger lorven_changed is missing on the server: "
                                     "running copies of Lorven would not learn of other "
                                     "clients' writes");
        } else if (trigger.text(0, 0) != u"t") {
            findings << ToolText::tr("the trigger lorven_changed is disabled on the server: "
                                     "running copies of Lorven would not learn of other "
                                     "clients' writes");
        } else if (trigger.text(0, 1) != u"t") {
            findings << ToolText::tr("the trigger lorven_changed on the server does not fire "
                                     "once after each statement that inserts, updates or "
                                     "deletes");
        }
        if (server.exec("SELECT to_regclass('lorven_changes') IS NULL").text(0, 0) == u"t") {
            findings << ToolText::tr("the change counter lorven_changes is missing on the "
                                     "server");
        } else if (const qint64 rows =
                       server.exec("SELECT count(*) FROM lorven_changes").int64(0, 0);
                   rows != 1) {
            findings << ToolText::tr("the change counter lorven_changes on the server holds %1 "
                                     "rows (Lorven wants one)")
                            .arg(rows);
        }
        if (server
                .exec("SELECT to_regclass('lorven_ids') IS NULL OR (SELECT relkind FROM "
                      "pg_class WHERE oid = to_regclass('lorven_ids')) <> 'S'")
                .text(0, 0) == u"t") {
            findings << ToolText::tr("the sequence lorven_ids is missing on the server: Lorven "
                                     "could add no organization");
        } else {
            const qint64 given = ServerTable::sequenceMark(server);
            const qint64 largest =
                server.exec("SELECT COALESCE(max(id), 0) FROM \"table\"").int64(0, 0);
            if (given < largest) {
                findings << ToolText::tr("the sequence lorven_ids on the server stands at %1, "
                                         "below the largest id %2")
                                .arg(given)
                                .arg(largest);
            }
        }
        server.exec("COMMIT");
    } catch (const PgError& error) {
        throw RegistryError(ToolText::tr("cannot read %1 from the server %2: %3")
                                .arg(path, link.display(), serverErrorText(link, error)));
    }
    return findings;
}

Moved moveToServer(const QString& file, const QString& conninfo, const QString& password)
{
    const ServerLink link = [&] {
        try {
            return parseServerLink(conninfo);
        } catch (const EDBEngineError& error) {
            throw RegistryError(ToolText::tr("cannot move %1: %2").arg(file, error.message()));
        }
    }();
    if (serverLinkOf(file))
        throw RegistryError(
            ToolText::tr("cannot move %1: it is a link to a server already").arg(file));
    const std::unique_ptr<SQLite::Database> db = openTableWaiting(file);
    Moved moved;
    try {
        // Held to the end: no other program commits to the file while its records move.
        SQLite::Transaction held(*db, SQLite::TransactionBehavior::IMMEDIATE);
        moved.keptAs = backup(file, defaultBackupFolder(file), 0).path;
        const Checksum local = fileChecksum(*db);
        try {
            PgConnection server(loginOf(link, password));
            server.exec("SET lock_timeout = '2s'");
            server.exec("BEGIN");
            setAsideWhatAMoveBackLeft(server);
            ServerTable::createSchema(server, QStringLiteral("table"));
            copyRecordsIn(server, *db, true);
            // Above every id the file held and every id its mark says was handed out.
            const qint64 mark = db->execAndGet("PRAGMA user_version").getInt64();
            server.exec(
                "SELECT setval('lorven_ids', GREATEST($1::bigint, (SELECT COALESCE(max(id), "
                "0) FROM \"table\"), 1))",
                {QByteArray::number(mark)});
            if (serverChecksum(server) != local) {
                throw RegistryError(ToolText::tr("cannot move %1: the records on the server do "
                                                 "not match the file's; nothing was moved")
                                        .arg(file));
            }
            // The table's statistics, so that the first listings after the move already read
            // their runs of names in id order from the key: a planner that knows nothing of the
            // table yet sorts every run instead, on disk past a few thousand records. The ids'
            // statistics and the table's size are all those runs are planned by: the other
            // columns' would cost the move four times as long.
            server.exec("ANALYZE \"table\" (id)");
            server.exec("COMMIT");
        } catch (const PgError& error) {
            throw serverFailure(file, link, error);
        }
        moved.records = local.count;
        // The link takes the file's place by a rename while the lock is still held: a copy of
        // Lorven whose write waited for it finds the file moved and writes nothing there, and
        // every copy opens the link at its next action.
        const QFileInfo info(file);
        const QString part = info.absoluteDir().filePath(info.fileName() + QStringLiteral(".link"));
        QFile::remove(part);
        try {
            writeServerLink(part, conninfo);
        } catch (const EDBEngineError& error) {
            throw RegistryError(ToolText::tr("cannot move %1: %2").arg(file, error.message()));
        }
        // Whoever could open the registry's file opens the link that takes its place.
        QFile::setPermissions(part, QFile::permissions(file));
        std::error_code failed;
        std::filesystem::rename(QFile::encodeName(part).toStdString(),
                                QFile::encodeName(file).toStdString(), failed);
        if (failed) {
            QFile::remove(part);
            throw RegistryError(ToolText::tr("the registry is on the server, but the link could "
                                             "not take the place of %1: %2")
                                    .arg(file, QString::fromStdString(failed.message())));
        }
    } catch (const SQLite::Exception& e) {
        throw RegistryError(ToolText::tr("cannot move %1: %2").arg(file, engineText(e)));
    }
    return moved;
}

Moved moveToFile(const QString& file, const QString& password)
{
    const std::optional<ServerLink> link = serverLinkOf(file);
    if (!link)
        throw RegistryError(ToolText::tr("cannot move %1: it is no link to a server").arg(file));
    const QFileInfo info(file);
    Moved moved;
    // Made beside the file, so that it takes the file's place in one rename.
    QTemporaryFile part(
        info.absoluteDir().filePath(info.fileName() + QStringLiteral(".part-XXXXXX")));
    if (!part.open())
        throw RegistryError(ToolText::tr("cannot move %1: %2").arg(file, part.errorString()));
    // A temporary file is its owner's alone; the registry's file is opened by whoever could open
    // the link it replaces (a shared folder's group, say).
    part.setPermissions(QFile::permissions(file));
    part.close();
    try {
        PgConnection server(loginOf(*link, password));
        server.exec("SET lock_timeout = '2s'");
        server.exec("BEGIN ISOLATION LEVEL REPEATABLE READ");
        // Readers go on; no other client writes until the registry has left the server.
        server.exec("LOCK TABLE \"table\" IN EXCLUSIVE MODE");
        const Checksum remote = serverChecksum(server);
        {
            SQLite::Database copy(nativePath(part.fileName()), SQLite::OPEN_READWRITE);
            fillFromServer(server, copy);
            if (fileChecksum(copy) != remote) {
                throw RegistryError(ToolText::tr("cannot move %1: the records read do not match "
                                                 "the server's; nothing was moved")
                                        .arg(file));
            }
        }
        const QString movedName =
            QStringLiteral("table_moved_") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
        server.exec(QStringLiteral("ALTER TABLE \"table\" RENAME TO \"%1\"")
                        .arg(movedName)
                        .toUtf8()
                        .constData());
        server.exec("COMMIT");
        moved.records = remote.count;
    } catch (const PgError& error) {
        throw serverFailure(file, *link, error);
    } catch (const SQLite::Exception& e) {
        throw RegistryError(ToolText::tr("cannot move %1: %2").arg(file, engineText(e)));
    }
    std::error_code failed;
    std::filesystem::rename(QFile::encodeName(part.fileName()).toStdString(),
                            QFile::encodeName(file).toStdString(), failed);
    if (failed) {
        part.setAutoRemove(false);
        throw RegistryError(
            ToolText::tr("the registry left the server and is in %1, which could "
                         "not be renamed to %2: %3")
                .arg(part.fileName(), file, QString::fromStdString(failed.message())));
    }
    part.setAutoRemove(false);
    return moved;
}

} // namespace registry
