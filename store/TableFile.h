#pragma once

#include "ColumnCache.h"
#include "Exception.h"

#include <QList>
#include <QString>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <vector>

class TFields;

// One record's values, in the order of the table's persistent fields.
using Row = QList<QString>;

// What the program last read of one record, by field position: a checked write compares the
// fields it holds with the stored record and leaves the others alone.
using ReadValues = std::vector<std::optional<QString>>;

// A record as the file holds it right after a write: its rowid and its values read back.
struct StoredRecord
{
    qint64 rowid;
    Row values;
};

// An open table file: one SQLite connection, the persistent fields bound to the SQL table's
// columns, and the statements the table needs, all addressed by rowid. Knows nothing of
// modes or positions.
//
// Every failure of the engine leaves as EDBEngineError (SQLite's text, then "File: <path>");
// a field that does not bind leaves as EDatabaseError under the owner's name. Every write is
// one IMMEDIATE transaction, rolled back on any failure. No statement stays active and no
// lock is held between calls. Other programs' commits are learnt from the engine itself
// (dataVersion), never from a mapping of the file.
class TableFile
{
public:
    // Opens `path` (absolute) for reading and writing, never creating it; SQLite falls back to
    // reading only when the file cannot be written. The SQL table is named after the file's
    // base name. `owner` names the table component in messages.
    static std::unique_ptr<TableFile> open(const QString& path, const QString& owner,
                                           const TFields& fields);
    ~TableFile();
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;

    bool readOnly() const { return m_readOnly; }

    // A number that moves on whenever another connection has committed to the file since
    // this one last asked, and never for this connection's own commits (PRAGMA data_version:
    // one short read transaction, so it holds on a network folder too). Fails with an
    // EDBEngineError once the file has been deleted, renamed or replaced under the program.
    qint64 dataVersion();
    // Rowids from `from` on in ascending order, at most `limit` of them (every one for a
    // negative limit).
    std::vector<qint64> loadRowids(qint64 from, qsizetype limit = -1);
    // One column of the records with rowids from `first` to `last` into `values`, replacing
    // what it held (its room is used again): reading a listing's names reads no other column.
    void readRange(qint64 first, qint64 last, int column, ColumnCache& values);
    std::optional<Row> readRow(qint64 rowid);
    // One column of one record; nothing when the record does not exist.
    std::optional<QString> readValue(qint64 rowid, int column);

    // Stores a new record above every existing rowid and above `seen`; returns it as stored.
    StoredRecord insert(const Row& values, qint64 seen);
    // Checked writes: each is one transaction under the write lock that first reads the
    // record and compares it with `read`, the values the program last read of it. When the
    // record is gone it fails with recordGone(), when a compared field differs with
    // recordChanged(); either way it writes nothing. So another program's change is never
    // overwritten or deleted unseen, not even on a rowid that a third program reused.
    //
    // Overwrites a stored record; returns its values as stored.
    Row update(qint64 rowid, const Row& values, const ReadValues& read);
    void remove(qint64 rowid, const ReadValues& read);

    // The errors for a record that another program deleted or changed.
    EDBEngineError recordGone() const;
    EDBEngineError recordChanged() const;

private:
    TableFile(const QString& path, const QString& owner, const TFields& fields);
    template <typename Work> auto guarded(Work&& work);
    template <typename Work> auto inWriteTransaction(Work&& work);
    void requireUnchanged(qint64 rowid, const ReadValues& read);
    void requireInPlace() const;

    QString m_path;
    SQLite::Database m_db;
    bool m_readOnly = false;
    int m_columnCount = 0;
    // Declared after the connection: statements must be finalised before it closes.
    std::optional<SQLite::Statement> m_selectRowids;
    // The block read is the listing's hot path: it steps the statement itself, since
    // SQLiteCpp's Column copies a shared pointer for every value it reads.
    struct Finalize
    {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    std::vector<std::unique_ptr<sqlite3_stmt, Finalize>> m_selectRange; // per bound column
    std::optional<SQLite::Statement> m_selectRow;
    std::vector<std::unique_ptr<SQLite::Statement>> m_selectValue; // per bound column
    std::optional<SQLite::Statement> m_insert;
    std::optional<SQLite::Statement> m_update;
    std::optional<SQLite::Statement> m_delete;
    std::optional<SQLite::Statement> m_dataVersion; // prepared on first use
};
