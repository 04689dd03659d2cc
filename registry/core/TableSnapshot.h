#pragma once

#include <QString>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <memory>

struct sqlite3;

namespace registry {

// The longest value, in bytes, a command reads or writes (SQLite's length limit on the
// tool's connections): far beyond any record the program keeps, and short enough that no
// value can make a command run or grow without bound.
inline constexpr int kLongestValueBytes = 16 * 1024 * 1024;

// Opens an existing table file the way the program does (the store's openTableFile): a regular
// file only, never created, nothing the file's schema carries run, the engine's short busy
// wait, bounded work. Values are capped at kLongestValueBytes, and an organization table with
// a generated column is refused, naming it: the program binds stored columns only, and a
// computed one could cost any amount of work per row. Throws RegistryError naming the file.
// Every command opens its table files through this function or TableSnapshot.
std::unique_ptr<SQLite::Database> openTable(const QString& path);

// As openTable, but a lock another program holds (a commit on its way to the disk) is waited
// out for up to kLockWaitMs in all, not only for the engine's short wait.
std::unique_ptr<SQLite::Database> openTableWaiting(const QString& path);

// Pages per step of a copy in steps: a few milliseconds of copying, the longest a save waits
// for a command that reads the table.
inline constexpr int kPagesPerStep = 256;

// How long, in all, a copy or an opening waits for other programs' commits before it gives up.
inline constexpr int kLockWaitMs = 10000;

// Copies every page of `from` into `to` so that the copy is one committed state. With
// `inSteps`, a few pages at a time, each step under a short read lock, so that another
// program's commit waits for one step at most (a commit between steps makes the copy start
// again; after many restarts it is made in one step); otherwise in one step. Retries while
// another program holds a lock, for up to kLockWaitMs. `what` heads a failure's message.
void copyDatabase(sqlite3* to, sqlite3* from, const QString& what, bool inSteps);

// A private copy of a table file, taken with SQLite's backup API in short steps and opened as
// openTable opens the file itself. Commands that read for long (show, export, pdf, check, and
// find when the file changes under it) read the copy, so that Lorven's saves never wait for
// them longer than a step of the copy.
// The copy lives in a folder of its own in the temporary folder, removed with this object.
class TableSnapshot
{
public:
    explicit TableSnapshot(const QString& path);
    ~TableSnapshot();
    TableSnapshot(const TableSnapshot&) = delete;
    TableSnapshot& operator=(const TableSnapshot&) = delete;

    SQLite::Database& db() { return *m_db; }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<SQLite::Database> m_db;
};

} // namespace registry
