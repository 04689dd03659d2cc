#pragma once

#include "store/PendingRecord.h"
#include "store/Table.h"

#include <QStringList>

// The records the reliability workloads write and the windows' sequences that write them.
// A workload names each record it writes uniquely; the six values follow from the name, so
// a record read back can be checked against its name alone.
//
// Each sequence runs every table call that may reach the file through `around` (a callable
// taking the call and returning its result), so that a caller can time the calls one by one.

// The six values of the record named `name`: the fixture's record with its notes padded by
// 0 to 50,000 characters, so that many commits span several pages.
QStringList workloadRecord(const QString& name);

// The six field writes: string fields through AsString, memo fields through Assign.
void writeFields(TTable& table, const QStringList& values);

// The six values of the current record.
QStringList currentRecord(const TTable& table);

struct Untimed
{
    template <typename Call> decltype(auto) operator()(Call&& call) const { return call(); }
};

// Add: Insert, the six writes, ApplyRange; a failure leaves nothing pending.
template <typename Around = Untimed>
void addRecord(TTable& table, const QStringList& values, Around&& around = {})
{
    PendingRecord pending(table);
    around([&] { table.Insert(); });
    writeFields(table, values);
    around([&] { pending.commit(); });
}

// Save over the current record: Active := True, Edit, the six writes, ApplyRange; a failure
// leaves nothing pending.
template <typename Around = Untimed>
void saveRecord(TTable& table, const QStringList& values, Around&& around = {})
{
    table.setActive(true);
    PendingRecord pending(table);
    around([&] { table.Edit(); });
    writeFields(table, values);
    around([&] { pending.commit(); });
}

// Moves to the first record named `name` the way the main window reaches a list position
// (First, then MoveBy(i)); false when no record has that name.
template <typename Around = Untimed>
bool moveToName(TTable& table, const QString& name, Around&& around = {})
{
    around([&] { table.First(); });
    const int count = around([&] { return table.RecordCount(); });
    for (int i = 0; i < count; ++i) {
        around([&] { table.First(); });
        around([&] { return table.MoveBy(i); });
        if (around([&] { return table.Fields[0].AsString(); }) == name)
            return true;
    }
    return false;
}

// Every record of the file read through a table of its own, as the main window lists them
// and shows each: the six values per record, in table order.
QList<QStringList> recordsThroughTable(const QString& path);

// The first 50 code points of `written`: what a string field keeps.
QString first50(const QString& written);

// Stores a record with these six values past the store, as another program would.
void storeElsewhere(const QString& path, const QStringList& values);

inline constexpr qsizetype LargeMemo = 10 * 1024 * 1024;

// A memo of `size` UTF-8 bytes, mostly two-byte Cyrillic letters, with CR LF line breaks
// and characters outside the BMP.
QString largeMemo(qsizetype size);

// The answer of PRAGMA integrity_check on the file, read past the store ("ok" when intact).
QString integrityCheck(const QString& path);

// A worker's report (see reliability_worker.cpp), split into lines and tab-separated fields.
struct WorkerLog
{
    explicit WorkerLog(const QByteArray& output);

    QList<QStringList> done;   // the operations whose commit returned: {"add", NAME}, ...
    QStringList inFlight;      // the operation begun last and not done, if any
    QList<QStringList> others; // every other line: ready, lock, report, error
};

// Applies an operation ({"add", NAME}, {"save", OLD, NEW} or {"delete", NAME}) to the
// names of a table in table order: an add lands last, a save keeps its place.
void applyOperation(QStringList& names, const QStringList& operation);
