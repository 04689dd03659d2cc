#pragma once

#include "store/Exception.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class ColumnCache;
class TFields;

// One record's values, in the order of the table's persistent fields.
using Row = QList<QString>;

// What the program last read of one record, by field position: a checked write compares the
// fields it holds with the stored record and leaves the others alone.
using ReadValues = std::vector<std::optional<QString>>;

// A record as the engine holds it right after a write: its rowid and its values read back.
struct StoredRecord
{
    qint64 rowid;
    Row values;
};

// Where the organization table lives, as the table sees it: the persistent fields bound to
// the stored table's columns, and its records addressed by rowid (a server's id). Knows
// nothing of modes or positions. Two engines: a table file (TableFile) and a registry on a
// PostgreSQL server that a table file links to (ServerTable).
//
// Every failure of the engine leaves as EDBEngineError (the engine's text, then context
// lines); a field that does not bind leaves as EDatabaseError under the owner's name. Every
// write is one transaction, rolled back on any failure. No lock is held between calls.
class TableEngine
{
public:
    virtual ~TableEngine() = default;

    virtual bool readOnly() const = 0;

    // A number that moves on whenever another connection has committed since this one last
    // asked, and never for this connection's own commits. One short round trip.
    virtual qint64 dataVersion() = 0;
    // Whether the file at the path is no longer the one this connection has read (`version`
    // just taken from dataVersion). Never for a server.
    virtual bool replaced(qint64 version) = 0;
    // The rowid mark the engine keeps: no add hands out a rowid at or below it.
    virtual qint64 rowidMark() = 0;
    // Raises the mark to `seen` where it is lower, without waiting for a lock held elsewhere;
    // false when such a lock kept it out, so that it is worth trying again. Any other failure
    // gives up quietly: the next add stores the mark all the same.
    virtual bool keepRowidMark(qint64 seen) = 0;
    // Whether the file was deleted, renamed or replaced by a rename since it was opened.
    virtual bool moved() const = 0;
    // Whether a failure (a damaged or vanished file, a lost server) has left this connection
    // unfit for use: the table then opens the engine again.
    virtual bool stale() const = 0;
    virtual void markStale() = 0;

    // Rowids from `from` on in ascending order, at most `limit` of them (every one for a
    // negative limit).
    virtual std::vector<qint64> loadRowids(qint64 from, qsizetype limit = -1) = 0;
    // One column of the records `rowids` names into `values`, replacing what it held: reading
    // a listing's names reads no other column. `rowids` is a run of the table's rowids in
    // table order, every one between its first and its last, as listed at data version
    // `listedVersion` (dataVersion; -1 for a version not known); the records read are those
    // stored from its first rowid to its last, whatever the listing says.
    virtual void readRange(std::span<const qint64> rowids, qint64 listedVersion, int column,
                           ColumnCache& values) = 0;
    virtual std::optional<Row> readRow(qint64 rowid) = 0;
    // One column of one record; nothing when the record does not exist.
    virtual std::optional<QString> readValue(qint64 rowid, int column) = 0;

    // Stores a new record above every rowid the table has held and above `seen`; returns it
    // as stored.
    virtual StoredRecord insert(const Row& values, qint64 seen) = 0;
    // Checked writes: each first finds the record still holding `read`, the values the
    // program last read of it. When the record is gone it fails with recordGone(), when a
    // compared field differs with recordChanged(); either way it writes nothing.
    //
    // Overwrites a stored record; returns its values as stored.
    virtual Row update(qint64 rowid, const Row& values, const ReadValues& read) = 0;
    // Deletes a record; a record already gone counts as deleted. With `wholeRead`, a record
    // still there is deleted only when `read` holds every field (else recordNotRead()). No
    // later add hands its rowid out again.
    virtual void remove(qint64 rowid, const ReadValues& read, bool wholeRead) = 0;

    // The errors for a record that another program deleted or changed, for one whose values
    // could not be read, and for a file replaced under the program.
    virtual EDBEngineError recordGone() const = 0;
    virtual EDBEngineError recordChanged() const = 0;
    virtual EDBEngineError recordNotRead() const = 0;
    virtual EDBEngineError fileReplaced() const = 0;
};

// Opens the organization table that the table file `path` (absolute) holds, or the server
// registry it links to (see ServerLink.h). `owner` names the table component in messages.
std::unique_ptr<TableEngine> openTableEngine(const QString& path, const QString& owner,
                                             const TFields& fields);
