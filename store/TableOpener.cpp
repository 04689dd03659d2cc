#include "store/TableOpener.h"

#include <QFileInfo>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace {

// SQLite's heap, temporary storage included, stays below this; process-wide.
constexpr sqlite3_int64 HeapLimitBytes = sqlite3_int64{1} << 30;
// A statement is stopped when it takes this many checks, each after StepsPerCheck steps of
// the engine, without producing a row: a few seconds, far beyond what any statement of the
// program or the tool needs between two rows of a table.
constexpr int StepsPerCheck = 1000;
constexpr int ChecksWithoutRow = 100000;

// Checks since the last row or statement start on this thread. One thread runs one step at a
// time, so a step never inherits more than the tail of the step before it.
thread_local int t_checksWithoutRow = 0;

int checkProgress(void*)
{
    return ++t_checksWithoutRow > ChecksWithoutRow ? 1 : 0;
}

int noteRow(unsigned, void*, void*, void*)
{
    t_checksWithoutRow = 0;
    return 0;
}

[[noreturn]] void refuse(const char* reason, int code)
{
    throw SQLite::Exception(reason, code);
}

void configure(sqlite3* handle, int option, int value)
{
    const int configured = sqlite3_db_config(handle, option, value, static_cast<int*>(nullptr));
    if (configured != SQLITE_OK)
        throw SQLite::Exception(handle, configured);
}

} // namespace

SQLite::Database openTableFile(const QString& path, const QString& tableName)
{
    // A pipe would block the first read for ever; a device or folder is no table.
    const QFileInfo file(path);
    if (file.exists() && !file.isFile())
        refuse("not a table file: a folder, device or pipe, not a regular file", NotAFileCode);
    const QString resolved = file.exists() ? file.canonicalFilePath() : path;

    if (sqlite3_hard_heap_limit64(-1) == 0)
        sqlite3_hard_heap_limit64(HeapLimitBytes);
    // Never created; no mutex per call, since a connection is used by the thread that opened
    // it only; the resolved name is no symlink, and one put there since is refused.
    SQLite::Database db(resolved.toStdString(),
                        SQLite::OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                        TableBusyTimeoutMs);
    sqlite3* handle = db.getHandle();
    configure(handle, SQLITE_DBCONFIG_DEFENSIVE, 1);
    configure(handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0);
    configure(handle, SQLITE_DBCONFIG_ENABLE_VIEW, 0);
    sqlite3_progress_handler(handle, StepsPerCheck, checkProgress, nullptr);
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, noteRow, nullptr);
    db.exec("PRAGMA trusted_schema = OFF; PRAGMA synchronous = FULL; PRAGMA temp_store = MEMORY");

    // Reads the schema: a file that is no database, is damaged or is locked fails here. Only
    // then does the engine know whether the file is in WAL mode.
    {
        SQLite::Statement kind(db, "SELECT type FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE");
        kind.bind(1, tableName.toStdString());
        if (kind.executeStep() && kind.getColumn(0).getString() == "view") {
            throw SQLite::Exception(
                QStringLiteral("\"%1\" is a view, not a table").arg(tableName).toStdString(),
                NoTableCode);
        }
    }
    if (db.execAndGet("PRAGMA journal_mode").getString() == "wal") {
        // Offices keep tables in shared folders, where a write-ahead log does not work.
        if (sqlite3_db_readonly(handle, "main") == 1) {
            refuse("the file keeps a write-ahead log (WAL) and cannot be written to switch it "
                   "back to a rollback journal",
                   SQLITE_CANTOPEN);
        }
        // The switch needs the file to itself: a connection of another program that has it open
        // in WAL mode holds it for as long as it stays open, which no wait outlasts.
        bool switched = false;
        try {
            switched = db.execAndGet("PRAGMA journal_mode = DELETE").getString() == "delete";
        } catch (const SQLite::Exception& error) {
            const int code = error.getErrorCode() & 0xff;
            if (code != SQLITE_BUSY && code != SQLITE_LOCKED)
                throw;
        }
        if (!switched) {
            refuse("the file was switched to a write-ahead log (WAL) by another program while "
                   "other programs have it open; it goes back to a rollback journal once they "
                   "have closed it: close the other copies of Lorven and that program, then try "
                   "again",
                   ForeignWalCode);
        }
    }
    return db;
}

void leaveForeignWal(SQLite::Database& db) noexcept
{
    sqlite3* handle = db.getHandle();
    if (sqlite3_db_readonly(handle, "main") != 0)
        return;
    sqlite3_busy_timeout(handle, 0);
    sqlite3_stmt* mode = nullptr;
    if (sqlite3_prepare_v2(handle, "PRAGMA journal_mode", -1, &mode, nullptr) == SQLITE_OK &&
        sqlite3_step(mode) == SQLITE_ROW &&
        sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal") == 0) {
        sqlite3_finalize(mode);
        mode = nullptr;
        sqlite3_exec(handle, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(mode);
    sqlite3_busy_timeout(handle, TableBusyTimeoutMs);
}

QString engineText(const SQLite::Exception& error)
{
    if ((error.getErrorCode() & 0xff) == SQLITE_INTERRUPT) {
        return QStringLiteral("interrupted: the file asked for more work than any table needs "
                              "(a statement ran for millions of steps without a row)");
    }
    QString text = QString::fromUtf8(error.what());
    if (text.isEmpty())
        text = QString::asprintf("Engine error $%.4x", error.getErrorCode());
    return text;
}
