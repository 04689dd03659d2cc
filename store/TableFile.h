#pragma once

#include "ColumnCache.h"
#include "Exception.h"
#include "FileChangeWatch.h"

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

// An open table file: one SQLite connection, the persistent fields bound to the SQL table's
// columns, and the statements the table needs, all addressed by rowid. Knows nothing of
// modes or positions.
//
// Every failure of the engine leaves as EDBEngineError (SQLite's text, then "File: <path>");
// a field that does not bind leaves as EDatabaseError under the owner's name. Every write is
// one IMMEDIATE transaction, rolled back on any failure. No statement stays active and no
// lock is held between calls.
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

    // Whether anyone else has committed to the file since loadRowids() or our last commit.
    bool changedElsewhere();
    // The first `limit` rowids in ascending order, every one for a negative limit;
    // synchronises the change check with what it read.
    std::vector<qint64> loadRowids(qsizetype limit = -1);
    // One column of the records with rowids from `first` to `last`: reading a listing's names
    // reads no other column.
    ColumnCache readRange(qint64 first, qint64 last, int column);
    std::optional<Row> readRow(qint64 rowid);
    // One column of one record; nothing when the record does not exist.
    std::optional<QString> readValue(qint64 rowid, int column);

    // Stores a new record above every existing rowid and above `seen`; returns its rowid.
    qint64 insert(const Row& values, qint64 seen);
    // Overwrites a stored record; fails with recordGone() when it no longer exists.
    void update(qint64 rowid, const Row& values);
    // Deletes a record; one that no longer exists counts as deleted.
    void remove(qint64 rowid);

    // The error for a record that another program deleted.
    EDBEngineError recordGone() const;

private:
    TableFile(const QString& path, const QString& owner, const TFields& fields);
    template <typename Work> auto guarded(Work&& work);
    template <typename Work> auto inWriteTransaction(Work&& work);

    QString m_path;
    SQLite::Database m_db;
    FileChangeWatch m_watch;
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
};
