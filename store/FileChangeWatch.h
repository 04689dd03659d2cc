#pragma once

#include <QFile>
#include <QString>
#include <memory>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

// Tells cheaply whether the database file has been committed to by anyone but its owner
// since the owner last synchronised with it.
//
// Reads SQLite's file change counter (header bytes 24-27, big-endian), which every committed
// write transaction moves on in rollback-journal mode, through a read-only mapping of the
// file's first 100 bytes: one memory read per check, no lock, no system call. Where the file
// cannot be mapped, or is in WAL mode (which leaves the counter alone), it asks the
// connection's PRAGMA data_version instead. A switch between the two reads as a change.
//
// Contract for the owner: take a stamp() before reading the file and sync() it after; inside
// its own write transaction (under SQLite's write lock) take a stamp(), compare it with
// seen() to learn whether others committed meanwhile, and after committing report
// ownCommit() only when they did not, so that the next check reloads when they did.
//
// Keeps a descriptor of its own on the file. Closing a descriptor drops the process's POSIX
// locks on that file, so destroy the watch only while no connection of this process holds a
// lock on it (the store never holds one between calls). The file must stay a database file:
// SQLite never shrinks it below its first page.
class FileChangeWatch
{
public:
    FileChangeWatch(const QString& path, SQLite::Database& db);
    ~FileChangeWatch();
    FileChangeWatch(const FileChangeWatch&) = delete;
    FileChangeWatch& operator=(const FileChangeWatch&) = delete;

    // The file's current state, only ever compared for equality. Throws SQLite::Exception
    // only when it has to ask the connection.
    quint64 stamp();
    quint64 seen() const { return m_seen; }
    bool changed() { return stamp() != m_seen; }
    // After reading, with the stamp taken before: the owner has seen the file as it was then.
    // When the file changed meanwhile the next check reports a change, since what was read may
    // be older; so does the rollback of what a writer that died left half-done, which takes the
    // counter back to a value that the next commit reaches again.
    void sync(quint64 before) { m_seen = stamp() == before ? before : Unsynced; }
    // `before` was taken inside our committed write transaction; `wrote` tells whether that
    // transaction changed anything (only then does the counter move on).
    void ownCommit(quint64 before, bool wrote);

private:
    QFile m_file;
    const uchar* m_header = nullptr;
    SQLite::Database& m_db;
    std::unique_ptr<SQLite::Statement> m_dataVersion; // prepared on first use
    static constexpr quint64 Unsynced = ~quint64{0};  // never a stamp
    quint64 m_seen = 0;
};
