#pragma once

#include "store/ColumnCache.h"
#include "store/TableEngine.h"

#include <QList>
#include <QString>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <utility>
#include <vector>

// An open table file: one SQLite connection, the persistent fields bound to the SQL table's
// columns, and the statements the table needs, all addressed by rowid. Knows nothing of
// modes or positions.
//
// Every failure of the engine leaves as EDBEngineError (SQLite's text, then "File: <path>");
// a field that does not bind leaves as EDatabaseError under the owner's name. Every write is
// one IMMEDIATE transaction, rolled back on any failure. No statement stays active and no
// lock is held between calls. Other programs' commits are learnt from the engine itself
// (dataVersion), never from a mapping of the file.
class TableFile final : public TableEngine
{
public:
    // Opens `path` (absolute) for reading and writing, never creating it; SQLite falls back to
    // reading only when the file cannot be written. The SQL table is named after the file's
    // base name. `owner` names the table component in messages.
    static std::unique_ptr<TableFile> open(const QString& path, const QString& owner,
                                           const TFields& fields);
    ~TableFile() override;
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;

    bool readOnly() const override { return m_readOnly; }

    // A number that moves on whenever another connection has committed to the file since
    // this one last asked, and never for this connection's own commits (PRAGMA data_version:
    // one short read transaction, so it holds on a network folder too).
    qint64 dataVersion() override;
    // Whether the file at the path is no longer the one this connection has read: deleted,
    // renamed or replaced by a rename, or copied over in place. A copy in place keeps the
    // inode and may keep the engine's change counter too, so the engine would go on with the
    // pages it cached and write them back; it shows in the file's size or modification time
    // changing while no commit (`version`, just taken from dataVersion) came in. Our own
    // commits are accounted for. One file-system look-up.
    bool replaced(qint64 version) override;
    qint64 rowidMark() override;
    bool keepRowidMark(qint64 seen) override;
    // Whether the file was deleted, renamed or replaced by a rename since it was opened.
    bool moved() const override;
    // Whether a failure of the file itself (damaged, unreadable, gone, its schema lost) has
    // left this connection unfit for use: the table then opens the file again.
    bool stale() const override { return m_stale; }
    void markStale() override { m_stale = true; }
    // Rowids from `from` on in ascending order, at most `limit` of them (every one for a
    // negative limit).
    std::vector<qint64> loadRowids(qint64 from, qsizetype limit = -1) override;
    // One column of the records `rowids` names into `values`, replacing what it held (its room
    // is used again): reading a listing's names reads no other column. While the file holds
    // what was listed (the data version inside the read's own transaction still
    // `listedVersion`), the engine is asked for as many values as the listing names, from its
    // first rowid on, and the listing names them: so it reads no rowid for each record, which
    // costs a listing a tenth of its time. Otherwise each value is read with its rowid.
    void readRange(std::span<const qint64> rowids, qint64 listedVersion, int column,
                   ColumnCache& values) override;
    std::optional<Row> readRow(qint64 rowid) override;
    // One column of one record; nothing when the record does not exist.
    std::optional<QString> readValue(qint64 rowid, int column) override;

    // Stores a new record above every existing rowid, the file's rowid mark and `seen`, and
    // raises the mark to it; returns it as stored.
    StoredRecord insert(const Row& values, qint64 seen) override;
    // Checked writes: each is one transaction under the write lock that first reads the
    // record and compares it with `read`, the values the program last read of it. When the
    // record is gone it fails with recordGone(), when a compared field differs with
    // recordChanged(); either way it writes nothing. So another program's change is never
    // overwritten or deleted unseen, not even on a rowid that a third program reused.
    //
    // Overwrites a stored record; returns its values as stored.
    Row update(qint64 rowid, const Row& values, const ReadValues& read) override;
    // Deletes a record; a record already gone counts as deleted. With `wholeRead`, a record
    // still there is deleted only when `read` holds every field (else recordNotRead()). Raises
    // the file's rowid mark to the largest rowid, so that no copy hands the rowid out again.
    void remove(qint64 rowid, const ReadValues& read, bool wholeRead) override;

    // The errors for a record that another program deleted or changed, for one whose values
    // could not be read, and for a file replaced under the program.
    EDBEngineError recordGone() const override;
    EDBEngineError recordChanged() const override;
    EDBEngineError recordNotRead() const override;
    EDBEngineError fileReplaced() const override;

private:
    TableFile(const QString& path, const QString& owner, const TFields& fields);
    template <typename Work> auto guarded(Work&& work);
    template <typename Work> auto inWriteTransaction(Work&& work);
    void requireUnchanged(const std::optional<Row>& stored, const ReadValues& read) const;
    qint64 readDataVersion();
    bool readListedRange(std::span<const qint64> rowids, qint64 listedVersion, int column,
                         ColumnCache& values);
    void readKeyedRange(qint64 first, qint64 last, int column, ColumnCache& values);
    // The file's size and modification time, as a copy over it changes them.
    std::pair<qint64, qint64> stamp() const;

    QString m_path;
    SQLite::Database m_db;
    QString m_table; // quoted
    bool m_readOnly = false;
    bool m_stale = false;
    int m_columnCount = 0;
    std::pair<qint64, qint64> m_stamp; // as of m_stampVersion, our own commits included
    qint64 m_stampVersion = -1;
    // Declared after the connection: statements must be finalised before it closes.
    std::optional<SQLite::Statement> m_selectRowids;
    // The block read is the listing's hot path: it steps the statement itself, since
    // SQLiteCpp's Column copies a shared pointer for every value it reads.
    struct Finalize
    {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    std::vector<std::unique_ptr<sqlite3_stmt, Finalize>> m_selectRange;  // per bound column
    std::vector<std::unique_ptr<sqlite3_stmt, Finalize>> m_selectListed; // the values alone
    std::optional<SQLite::Statement> m_selectRow;
    std::vector<std::unique_ptr<SQLite::Statement>> m_selectValue; // per bound column
    std::optional<SQLite::Statement> m_insert;
    std::optional<SQLite::Statement> m_update;
    std::optional<SQLite::Statement> m_delete;
    std::optional<SQLite::Statement> m_dataVersion; // prepared on first use
};
