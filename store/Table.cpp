#include "store/Table.h"

#include "base/StoredText.h"
#include "store/ColumnCache.h"
#include "store/Exception.h"
#include "store/FailureText.h"
#include "store/RowidMark.h"
#include "store/ServerTable.h"
#include "store/TableEngine.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <string>

namespace {

// Records read together when a field read misses the cache: a listing that walks the table
// costs about one scan. Opening reads this many rowids; the rest wait for the first move.
constexpr qsizetype BlockSize = 256;
// A walk through the table, which misses the cache at the record after the cached ones, reads
// ahead in runs that double up to this many records: a listing costs a few dozen reads instead
// of one for every block, while a single record still costs one block.
constexpr qsizetype LongestRun = 64 * 1024;

} // namespace

// The table's run-time state. m_pos indexes m_rowids (-1: no current record); while a record
// is pending it still names the record that was current before. Until the table is listed,
// m_rowids holds only the first rowids, and the current record is among them: opening makes
// the first record current, and everything that moves elsewhere lists the table first.
//
// m_rowids is what position i means until the next count: only RecordCount (and opening)
// takes in other programs' commits, so a record deleted elsewhere keeps its position and
// fails when used, and records added elsewhere wait for the count. The file is checked once
// per user action (beginUserAction), before the first read or write that follows: cached
// values go when another program has committed, and the connection itself when the file was
// replaced or a failure of the file left it unfit.
class TTable::Impl
{
public:
    explicit Impl(TTable& table) : m_table(table) {}

    [[noreturn]] void fail(const QString& text, TableRefusal refusal) const
    {
        throw tableError(m_table.objectName(), text, refusal,
                         {QFileInfo(m_tableName).absoluteFilePath(), QString(), QString()});
    }
    void requireOpen() const
    {
        if (m_state == TDataSetState::dsInactive)
            fail(QStringLiteral("Cannot perform this operation on a closed dataset"),
                 TableRefusal::Closed);
    }
    void requireModifiable() const
    {
        if (m_file->readOnly())
            fail(QStringLiteral("Cannot modify a read-only dataset"),
                 dynamic_cast<const ServerTable*>(m_file.get()) ? TableRefusal::ServerReadOnly
                                                                : TableRefusal::ReadOnly);
    }
    bool pending() const
    {
        return m_state == TDataSetState::dsInsert || m_state == TDataSetState::dsEdit;
    }
    // CheckBrowseMode, answered here when nothing is pending (at every step of a listing).
    void checkBrowseMode()
    {
        requireOpen();
        if (pending())
            m_table.CheckBrowseMode();
    }
    qsizetype size() const { return static_cast<qsizetype>(m_rowids.size()); }

    void open();
    void close();
    void recount();
    void relist(qint64 version);
    // A listing walks every record through First, MoveBy and a field read: what each asks
    // first is answered here when nothing is left to do.
    void listAll()
    {
        if (!m_listed)
            listRest();
    }
    void listRest();
    void checkFile() const
    {
        if (m_checkDue || m_file->stale())
            checkFileNow();
    }
    void checkFileNow() const;
    void reopen() const;
    void keepRowidMark() const;
    void noteRead(qint64 rowid, int index, const QString& value) const;
    void noteWhole(qint64 rowid, const Row& values) const;
    void lostSight() const noexcept;
    bool readWhole(qint64 rowid) const;
    void noteUtf8Read(qint64 rowid, int index, QByteArrayView value) const;
    void noteReadsOf(qint64 rowid) const;
    void settleUtf8Read() const;
    ReadValues readOf(qint64 rowid) const;
    qint64 currentRowid() const { return m_rowids[static_cast<std::size_t>(m_pos)]; }
    void post();
    void dropPending();
    void added(qint64 rowid);
    void removed(qint64 rowid);
    void noteHighest()
    {
        if (!m_rowids.empty())
            m_highestRowid = std::max(m_highestRowid, m_rowids.back());
    }
    void cacheAroundCurrent(int index) const;
    void remember(qint64 rowid, const Row& values);
    bool isMemo(int index) const { return m_table.Fields[index].DataType() == TFieldType::ftMemo; }
    QString storedValue(int index) const;
    QByteArrayView storedUtf8(int index) const;
    template <typename Read> auto readSighted(Read&& read) const;
    template <typename Value>
    std::optional<Value> cached(int index,
                                std::optional<Value> (ColumnCache::*read)(qint64) const) const;
    // `value` as UTF-8, valid until the next conversion.
    QByteArrayView converted(const QString& value) const
    {
        m_utf8Value = value.toUtf8();
        return m_utf8Value;
    }

    TTable& m_table;
    QString m_tableName;
    // The file as the table name led to it at opening. The working directory is no help later:
    // it follows its folder when that is renamed, so a path built from it again would lead to
    // the old file after the folder was renamed or swapped for another.
    QString m_path;
    mutable std::unique_ptr<TableEngine> m_file; // set exactly while the table is open
    TDataSetState m_state = TDataSetState::dsInactive;
    std::vector<qint64> m_rowids; // ascending: the table order
    bool m_listed = false;        // m_rowids holds every rowid, not only the first ones
    // The largest rowid the table has listed or stored: a new record goes above it, so that a
    // rowid another program may still show is never reused.
    qint64 m_highestRowid = 0;
    qsizetype m_pos = -1;
    bool m_bof = false;
    bool m_eof = false;
    // Per field, values of records around those read last; memos stay out: they are read
    // when asked for.
    mutable std::vector<ColumnCache> m_cache;
    // Per field: the position after the records its cache was last filled with, and how many
    // that fill read; only a guess at where a walk goes next, never trusted for a value.
    mutable std::vector<std::pair<qsizetype, qsizetype>> m_lastFill;
    Row m_pending;
    qint64 m_pendingRowid = 0; // in edit mode: the record under change
    ReadValues m_pendingRead;  // in edit mode: what its save must still find stored
    bool m_modified = false;   // the changed mark
    // The data versions (TableEngine::dataVersion) m_rowids and m_cache were read at; -1 for
    // m_rowids read through a connection since replaced.
    mutable qint64 m_listedVersion = 0;
    mutable qint64 m_cachedVersion = 0;
    mutable bool m_checkDue = false; // a user action began since the file was checked
    mutable bool m_markDue = false;  // the file's rowid mark is to be raised to m_highestRowid
    // The values of one record as this program last read them through its fields, which is
    // what the user was shown: a save or delete of that record requires them still stored.
    mutable std::optional<qint64> m_readRowid;
    mutable ReadValues m_read;
    mutable bool m_readHeld = false; // m_read may hold a value: a listing's reads hold none
    // A read or move failed since a record was last read whole: what the user sees may not be
    // the current record, so a save or delete needs its every field read first.
    mutable bool m_sightLost = false;
    // A field of m_readRowid read as UTF-8 (a listing's way), kept as bytes and put into
    // m_read only when asked for, so that a listing converts no name; -1 for none.
    mutable int m_utf8ReadField = -1;
    mutable std::string m_utf8Read;
    mutable QByteArray m_utf8Value; // what converted() handed out last
};

void TTable::Impl::open()
{
    m_path = QFileInfo(m_tableName).absoluteFilePath();
    m_file = openTableEngine(m_path, m_table.objectName(), m_table.Fields);
    m_cache.assign(static_cast<std::size_t>(m_table.Fields.Count()), ColumnCache());
    try {
        // A table of any size opens at once; reading the first rowids reads the table's root
        // and first records, so a damaged file fails the opening. The version is taken first,
        // so that no commit made meanwhile goes unseen.
        m_listedVersion = m_cachedVersion = m_file->dataVersion();
        m_rowids = m_file->loadRowids(std::numeric_limits<qint64>::min(), BlockSize);
        m_listed = size() < BlockSize;
        noteHighest();
        m_pos = m_rowids.empty() ? -1 : 0;
        m_bof = true;
        m_eof = m_rowids.empty();
        m_state = TDataSetState::dsBrowse;
    } catch (...) {
        close();
        throw;
    }
}

void TTable::Impl::close()
{
    m_state = TDataSetState::dsInactive;
    m_file.reset();
    m_rowids.clear();
    m_listed = false;
    m_cache.clear();
    m_pending.clear();
    m_pendingRead.clear();
    m_readRowid.reset();
    m_read.clear();
    m_sightLost = false;
    m_utf8ReadField = -1;
    m_checkDue = false;
    m_markDue = false;
    m_pos = -1;
    m_bof = m_eof = false;
    m_modified = false;
}

// The count: takes in what other programs committed since the table was listed, or, when
// nothing was, reads the rowids the opening left for later.
void TTable::Impl::recount()
{
    checkFile();
    const qint64 version = m_file->dataVersion();
    if (version != m_listedVersion)
        relist(version);
    else
        listAll();
}

// Loads every rowid (the data version `version` taken before) and finds the current record
// again: the same one if it is still there, else the one now at its place, else the previous
// one.
void TTable::Impl::relist(qint64 version)
{
    const bool hadCurrent = m_pos >= 0;
    const qint64 current = hadCurrent ? currentRowid() : 0;
    m_rowids = m_file->loadRowids(std::numeric_limits<qint64>::min());
    m_listed = true;
    m_listedVersion = m_cachedVersion = version;
    m_checkDue = false;
    noteHighest();
    for (ColumnCache& column : m_cache)
        column.clear();
    if (m_rowids.empty()) {
        m_pos = -1;
        m_bof = m_eof = true;
    } else if (!hadCurrent) {
        m_pos = 0;
        m_bof = true;
        m_eof = false;
    } else {
        const auto at = std::lower_bound(m_rowids.begin(), m_rowids.end(), current);
        m_pos = std::min<qsizetype>(at - m_rowids.begin(), size() - 1);
        if (at == m_rowids.end() || *at != current)
            m_bof = m_eof = false;
    }
}

// Reads the rowids that the opening left for later, after those it read: the positions
// already known stay as they are.
void TTable::Impl::listRest()
{
    try {
        checkFile();
        const qint64 last = m_rowids.back(); // an unlisted table holds a whole first block
        if (last < std::numeric_limits<qint64>::max()) {
            const std::vector<qint64> rest = m_file->loadRowids(last + 1);
            m_rowids.insert(m_rowids.end(), rest.begin(), rest.end());
        }
    } catch (...) {
        lostSight();
        throw;
    }
    m_listed = true;
    noteHighest();
}

// Once per user action, before the file is first read or written: drops the cached values
// when another program has committed since they were read, and opens the file again when it
// was replaced or a failure of the file left the connection unfit. Positions stay.
void TTable::Impl::checkFileNow() const
{
    if (m_file->stale()) {
        try {
            reopen();
        } catch (const EDBEngineError&) {
            // For as long as the path the table opened leads to no file, say so.
            if (m_file->moved())
                throw m_file->fileReplaced();
            throw;
        }
        return;
    }
    if (!m_checkDue)
        return;
    const qint64 version = m_file->dataVersion();
    m_checkDue = false;
    if (m_file->replaced(version)) {
        try {
            reopen();
        } catch (const EDBEngineError&) {
            // Not there, or not a table yet: the next action tries again.
            m_file->markStale();
            if (m_file->moved())
                throw m_file->fileReplaced();
            throw;
        }
        return;
    }
    if (version == m_cachedVersion) {
        if (m_markDue)
            keepRowidMark();
        return;
    }
    for (ColumnCache& column : m_cache)
        column.clear();
    m_cachedVersion = version;
    keepRowidMark();
}

// Another program's commit, or a file put in place of this one, may have brought back a lower
// rowid mark (a backup restored or copied over the file): the highest rowid this copy has seen
// goes back into the file, so that no other copy hands out a rowid this one still lists. A file
// that cannot be written at once is tried again at the next action.
void TTable::Impl::keepRowidMark() const
{
    m_markDue = false;
    if (m_file->readOnly())
        return;
    try {
        if (m_file->rowidMark() < RowidMark::storable(m_highestRowid))
            m_markDue = !m_file->keepRowidMark(m_highestRowid);
    } catch (const EDBEngineError&) {
        m_markDue = true; // the action's own read meets the failure, if it lasts
    }
}

// A new connection in place of one that may hold pages of another file: every cached value
// goes, and the next count lists the file anew. Until then positions keep naming the rowids
// they named, now read from the new file; a save or delete still requires what the user was
// shown. Fails, keeping the old connection marked unfit, when the file cannot be opened.
void TTable::Impl::reopen() const
{
    std::unique_ptr<TableEngine> file =
        openTableEngine(m_path, m_table.objectName(), m_table.Fields);
    m_file = std::move(file);
    for (ColumnCache& column : m_cache)
        column.clear();
    m_cachedVersion = m_file->dataVersion();
    m_listedVersion = -1;
    m_checkDue = false;
    keepRowidMark();
}

void TTable::Impl::noteRead(qint64 rowid, int index, const QString& value) const
{
    noteReadsOf(rowid);
    m_read[static_cast<std::size_t>(index)] = value;
    m_readHeld = true;
    if (m_sightLost && readWhole(rowid))
        m_sightLost = false;
}

void TTable::Impl::noteWhole(qint64 rowid, const Row& values) const
{
    m_utf8ReadField = -1;
    m_readRowid = rowid;
    m_read.assign(values.begin(), values.end());
    m_readHeld = true;
    m_sightLost = false;
}

// A read or move failed: the values last read may belong to another record than the current
// one, and the user may be shown neither.
void TTable::Impl::lostSight() const noexcept
{
    m_sightLost = true;
    m_utf8ReadField = -1;
    m_readRowid.reset();
    m_read.clear();
}

bool TTable::Impl::readWhole(qint64 rowid) const
{
    if (m_readRowid != rowid)
        return false;
    for (std::size_t field = 0; field < m_read.size(); ++field) {
        if (!m_read[field] && static_cast<int>(field) != m_utf8ReadField)
            return false;
    }
    return true;
}

void TTable::Impl::noteUtf8Read(qint64 rowid, int index, QByteArrayView value) const
{
    noteReadsOf(rowid);
    m_utf8ReadField = index;
    m_utf8Read.assign(value.data(), static_cast<std::size_t>(value.size()));
    if (m_sightLost && readWhole(rowid))
        m_sightLost = false;
}

// Makes m_read the reads of `rowid`, dropping those of any other record (a listing drops
// each name's read unconverted).
void TTable::Impl::noteReadsOf(qint64 rowid) const
{
    if (m_readRowid == rowid) {
        settleUtf8Read();
        return;
    }
    m_utf8ReadField = -1;
    m_readRowid = rowid;
    const auto fields = static_cast<std::size_t>(m_table.Fields.Count());
    if (m_read.size() != fields) {
        m_read.assign(fields, std::nullopt);
    } else if (m_readHeld) {
        for (std::optional<QString>& value : m_read)
            value.reset();
    }
    m_readHeld = false;
}

void TTable::Impl::settleUtf8Read() const
{
    if (m_utf8ReadField < 0)
        return;
    m_read[static_cast<std::size_t>(m_utf8ReadField)] =
        storedText(QByteArrayView(m_utf8Read.data(), static_cast<qsizetype>(m_utf8Read.size())));
    m_readHeld = true;
    m_utf8ReadField = -1;
}

// What this program last read of the record `rowid`; nothing for fields it has not read.
ReadValues TTable::Impl::readOf(qint64 rowid) const
{
    settleUtf8Read();
    if (m_readRowid == rowid)
        return m_read;
    return ReadValues(static_cast<std::size_t>(m_table.Fields.Count()));
}

// Stores the pending record. On failure nothing changes: the record stays pending, same mode,
// changed mark set. Afterwards the stored record is current.
void TTable::Impl::post()
{
    const bool inserting = m_state == TDataSetState::dsInsert;
    checkFile();
    qint64 rowid = m_pendingRowid;
    Row stored;
    if (inserting) {
        StoredRecord record = m_file->insert(m_pending, m_highestRowid);
        rowid = record.rowid;
        stored = std::move(record.values);
    } else {
        stored = m_file->update(rowid, m_pending, m_pendingRead);
    }
    remember(rowid, stored);
    // The program now knows the record as stored: its next save or delete builds on that.
    noteWhole(rowid, stored);
    dropPending();
    if (inserting)
        added(rowid);
    m_pos = std::lower_bound(m_rowids.begin(), m_rowids.end(), rowid) - m_rowids.begin();
    m_bof = m_eof = false;
}

void TTable::Impl::dropPending()
{
    m_state = TDataSetState::dsBrowse;
    m_pending = Row(); // clear() may allocate, and Cancel() must not throw
    m_pendingRead = ReadValues();
    m_modified = false;
}

// Our own commits update the list directly (they leave the data version alone); another
// program's commit made meanwhile still shows at the next count.
void TTable::Impl::added(qint64 rowid)
{
    m_rowids.insert(std::lower_bound(m_rowids.begin(), m_rowids.end(), rowid), rowid);
    noteHighest();
}

// Takes a deleted record out of the list; the record that followed it becomes current, or,
// when it was the last, the one before it.
void TTable::Impl::removed(qint64 rowid)
{
    for (ColumnCache& column : m_cache)
        column.erase(rowid);
    const auto at = std::lower_bound(m_rowids.begin(), m_rowids.end(), rowid);
    if (at != m_rowids.end() && *at == rowid) {
        const qsizetype index = at - m_rowids.begin();
        m_rowids.erase(at);
        if (m_pos > index)
            --m_pos;
    }
    m_pos = std::min(m_pos, size() - 1);
    m_bof = m_eof = m_rowids.empty();
}

// Reads field `index` of the records around the current one into its cache, replacing what
// it held; of the current one and those after it when the walk reached it from the last fill.
void TTable::Impl::cacheAroundCurrent(int index) const
{
    if (m_lastFill.size() != m_cache.size())
        m_lastFill.assign(m_cache.size(), {-1, 0});
    auto& [end, length] = m_lastFill[static_cast<std::size_t>(index)];
    qsizetype first = m_pos / BlockSize * BlockSize;
    qsizetype count = BlockSize;
    if (m_pos == end) {
        first = m_pos;
        count = std::min(length * 2, LongestRun);
    }
    const qsizetype last = std::min(first + count, size()) - 1;
    end = -1; // until the read below succeeds
    m_file->readRange(std::span(m_rowids).subspan(static_cast<std::size_t>(first),
                                                  static_cast<std::size_t>(last - first + 1)),
                      m_listedVersion, index, m_cache[static_cast<std::size_t>(index)]);
    end = last + 1;
    length = count;
}

// Puts a record's values into the caches, its memos left out.
void TTable::Impl::remember(qint64 rowid, const Row& values)
{
    for (int i = 0; i < values.size(); ++i) {
        if (!isMemo(i))
            m_cache[static_cast<std::size_t>(i)].put(rowid, values[i]);
    }
}

// A value of the current record, read after the file's check; fails when another program has
// deleted the record. Any failure loses sight of the record: what the view shows may no longer
// be it.
template <typename Read> auto TTable::Impl::readSighted(Read&& read) const
{
    try {
        checkFile();
        auto value = read();
        if (!value)
            throw m_file->recordGone();
        return *std::move(value);
    } catch (...) {
        lostSight();
        throw;
    }
}

// A string field of the current record from its column cache, which a miss fills around the
// current record.
template <typename Value>
std::optional<Value>
TTable::Impl::cached(int index, std::optional<Value> (ColumnCache::*read)(qint64) const) const
{
    const ColumnCache& cache = m_cache[static_cast<std::size_t>(index)];
    std::optional<Value> value = (cache.*read)(currentRowid());
    if (!value) {
        cacheAroundCurrent(index);
        value = (cache.*read)(currentRowid());
    }
    return value;
}

// The stored value of a field of the current record; empty when there is no current record.
// A memo is read from the file each time: one lookup by rowid, which a listing of names never
// makes. Fails when another program has deleted the record.
QString TTable::Impl::storedValue(int index) const
{
    if (m_state == TDataSetState::dsInactive || m_pos < 0)
        return QString();
    const qint64 rowid = currentRowid();
    const QString value = readSighted([&] {
        return isMemo(index) ? m_file->readValue(rowid, index) : cached(index, &ColumnCache::value);
    });
    noteRead(rowid, index, value);
    return value;
}

// The same as the file's UTF-8, noted as read like storedValue; a memo, and a string field with
// no current record, are converted.
QByteArrayView TTable::Impl::storedUtf8(int index) const
{
    if (isMemo(index) || m_state == TDataSetState::dsInactive || m_pos < 0)
        return converted(storedValue(index));
    const qint64 rowid = currentRowid();
    const QByteArrayView value = readSighted([&] { return cached(index, &ColumnCache::utf8); });
    noteUtf8Read(rowid, index, value);
    return value;
}

TTable::TTable(QObject* owner) : QObject(owner), m_impl(std::make_unique<Impl>(*this)) {}

TTable::~TTable()
{
    Close();
}

void TTable::setTableName(const QString& name)
{
    m_impl->m_tableName = name;
    m_impl->m_highestRowid = 0;
}

const QString& TTable::TableName() const
{
    return m_impl->m_tableName;
}

bool TTable::Active() const
{
    return m_impl->m_state != TDataSetState::dsInactive;
}

void TTable::setActive(bool active)
{
    if (!active)
        Close();
    else if (!Active())
        m_impl->open();
}

TDataSetState TTable::State() const
{
    return m_impl->m_state;
}

bool TTable::CanModify() const
{
    return Active() && !m_impl->m_file->readOnly();
}

bool TTable::Bof() const
{
    return m_impl->m_bof;
}

bool TTable::Eof() const
{
    return m_impl->m_eof;
}

void TTable::beginUserAction() noexcept
{
    m_impl->m_checkDue = true;
}

void TTable::First()
{
    Impl& d = *m_impl;
    d.checkBrowseMode();
    d.listAll();
    d.m_pos = d.m_rowids.empty() ? -1 : 0;
    d.m_bof = true;
    d.m_eof = d.m_rowids.empty();
}

int TTable::MoveBy(int distance)
{
    Impl& d = *m_impl;
    d.checkBrowseMode();
    d.listAll();
    const qint64 wanted = distance; // -INT_MIN does not fit an int
    if (wanted > 0 && !d.m_eof) {
        d.m_bof = d.m_eof = false;
        const qint64 steps = std::min<qint64>(wanted, d.m_pos < 0 ? 0 : d.size() - 1 - d.m_pos);
        d.m_pos += steps;
        d.m_eof = steps < wanted;
        return static_cast<int>(steps);
    }
    if (wanted < 0 && !d.m_bof) {
        d.m_bof = d.m_eof = false;
        const qint64 steps = std::min<qint64>(-wanted, std::max<qsizetype>(d.m_pos, 0));
        d.m_pos -= steps;
        d.m_bof = steps < -wanted;
        return static_cast<int>(-steps);
    }
    return 0;
}

int TTable::RecordCount()
{
    Impl& d = *m_impl;
    d.requireOpen();
    d.recount();
    return d.size() <= std::numeric_limits<int>::max() ? static_cast<int>(d.size()) : -1;
}

void TTable::Insert()
{
    Impl& d = *m_impl;
    CheckBrowseMode();
    d.requireModifiable();
    d.listAll(); // the new record takes its place after every other
    d.m_pending = Row(Fields.Count());
    d.m_modified = false;
    d.m_state = TDataSetState::dsInsert;
}

void TTable::Edit()
{
    Impl& d = *m_impl;
    d.requireOpen();
    if (d.pending())
        return;
    if (d.m_pos < 0) {
        Insert();
        return;
    }
    d.requireModifiable();
    d.checkFile();
    // Another program may have changed or deleted the record since it was read; no lock is
    // taken: the commit finds out whether the record is still as this program read it.
    const qint64 rowid = d.currentRowid();
    if (d.m_sightLost && !d.readWhole(rowid))
        throw d.m_file->recordNotRead();
    std::optional<Row> stored = d.m_file->readRow(rowid);
    if (!stored)
        throw d.m_file->recordGone();
    d.remember(rowid, *stored);
    // The save requires what the user was shown; fields never read, what is stored now.
    ReadValues read = d.readOf(rowid);
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (!read[i])
            read[i] = stored->at(static_cast<qsizetype>(i));
    }
    d.m_pendingRead = std::move(read);
    d.m_pending = std::move(*stored);
    d.m_pendingRowid = rowid;
    d.m_modified = false;
    d.m_state = TDataSetState::dsEdit;
}

void TTable::ApplyRange()
{
    CheckBrowseMode();
}

void TTable::CheckBrowseMode()
{
    Impl& d = *m_impl;
    d.requireOpen();
    if (!d.pending())
        return;
    if (d.m_modified)
        d.post();
    else
        d.dropPending();
}

void TTable::Cancel() noexcept
{
    if (m_impl->pending())
        m_impl->dropPending();
}

void TTable::Delete()
{
    Impl& d = *m_impl;
    d.requireOpen();
    if (d.m_state == TDataSetState::dsInsert) {
        d.dropPending();
        return;
    }
    if (d.m_state == TDataSetState::dsBrowse && d.m_pos < 0)
        d.fail(QStringLiteral("Cannot perform this operation on an empty dataset"),
               TableRefusal::Empty);
    // Refused as Insert and Edit refuse, so that a file that can only be read says the same
    // whichever command met it.
    d.requireModifiable();
    d.listAll(); // the record that becomes current may lie past the first ones
    d.checkFile();
    const bool editing = d.m_state == TDataSetState::dsEdit;
    const qint64 rowid = editing ? d.m_pendingRowid : d.currentRowid();
    // Edit has read the whole record already.
    d.m_file->remove(rowid, editing ? d.m_pendingRead : d.readOf(rowid), !editing && d.m_sightLost);
    d.dropPending();
    d.removed(rowid);
}

void TTable::Close()
{
    m_impl->close();
}

void TTable::requireRecordShown() const
{
    const Impl& d = *m_impl;
    if (d.m_state == TDataSetState::dsBrowse && d.m_pos >= 0 && d.m_sightLost &&
        !d.readWhole(d.currentRowid()))
        throw d.m_file->recordNotRead();
}

QString TTable::fieldValue(int index) const
{
    const Impl& d = *m_impl;
    return d.pending() ? d.m_pending[index] : d.storedValue(index);
}

QByteArrayView TTable::fieldUtf8(int index) const
{
    const Impl& d = *m_impl;
    return d.pending() ? d.converted(d.m_pending[index]) : d.storedUtf8(index);
}

void TTable::setFieldValue(int index, const QString& value)
{
    Impl& d = *m_impl;
    if (!d.pending())
        d.fail(QStringLiteral("Dataset not in edit or insert mode"), TableRefusal::NotEditing);
    d.m_pending[index] = value;
    d.m_modified = true;
}

bool TTable::heldAsRead(int index, const QString& text) const
{
    const Impl& d = *m_impl;
    if (d.m_state != TDataSetState::dsEdit)
        return false;
    const std::optional<QString>& read = d.m_pendingRead.at(static_cast<std::size_t>(index));
    return read && *read == text;
}
