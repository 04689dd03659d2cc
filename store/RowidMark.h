#pragma once

#include <QString>
#include <SQLiteCpp/Database.h>

// The rowid high-water mark a table file keeps in its header (PRAGMA user_version): no
// program of ours hands out a rowid at or below it, so that a rowid that one copy deleted is
// never given to another record by another copy, whose user may still see the deleted one
// listed. Every add and delete raises it, and so does a restore (registry/safety/Backup) and a
// running copy that finds an older file put in place of the one it read: it is never lowered. A
// file without a mark (0: made before the mark existed, or by another program) falls back to its
// largest stored rowid. The header holds a 32-bit number: rowids beyond 2^31 - 1 are protected by
// the in-memory bookkeeping of each running copy only.
//
// Lives inside one write transaction on the table file: made after the transaction began,
// stored before it commits.
class RowidMark
{
public:
    // Reads the mark and the largest stored rowid of `table` (quoted as SQL needs it), and
    // takes `seen`, a rowid the caller knows was handed out, into the mark.
    RowidMark(SQLite::Database& db, const QString& quotedTable, qint64 seen = 0);
    RowidMark(const RowidMark&) = delete;
    RowidMark& operator=(const RowidMark&) = delete;

    // The rowid for the next new record: above every stored rowid and above the mark. Fails
    // (SQLITE_FULL) when the largest rowid is taken.
    qint64 take();
    // What the header keeps of a mark: it holds 32 bits.
    static qint64 storable(qint64 mark);
    // The largest rowid stored, taken or seen so far, unclamped.
    qint64 highest() const { return m_highest; }
    // Writes the mark: every rowid stored or taken so far lies at or below it. Never lowers
    // it.
    void store();

private:
    SQLite::Database& m_db;
    qint64 m_stored = 0;  // the mark as the file held it
    qint64 m_highest = 0; // the largest rowid stored, taken or seen
};
