#include "Table.h"

#include "ColumnCache.h"
#include "Exception.h"
#include "TableFile.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>

namespace {

// Records read together when a field read misses the cache: a listing that walks the table
// costs about one scan. Opening reads this many rowids; the rest wait for the first move.
constexpr qsizetype BlockSize = 256;

} // namespace

// The table's run-time state. m_pos indexes m_rowids (-1: no current record); while a record
// is pending it still names the record that was current before. Until the table is listed,
// m_rowids holds only the first rowids, and the current record is among them: opening makes
// the first record current, and everything that moves elsewhere lists the table first.
class TTable::Impl
{
public:
    explicit Impl(TTable& table) : m_table(table) {}

    [[noreturn]] void fail(const QString& text) const
    {
        throw componentError(m_table.objectName(), text);
    }
    void requireOpen() const
    {
        if (m_state == TDataSetState::dsInactive)
            fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
    }
    void requireModifiable() const
    {
        if (m_file->readOnly())
            fail(QStringLiteral("Cannot modify a read-only dataset"));
    }
    bool pending() const
    {
        return m_state == TDataSetState::dsInsert || m_state == TDataSetState::dsEdit;
    }
    qsizetype size() const { return static_cast<qsizetype>(m_rowids.size()); }

    void open();
    void close();
    void refreshIfChanged();
    void relist();
    void listAll()
    {
        if (!m_listed)
            relist();
    }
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

    TTable& m_table;
    QString m_tableName;
    std::unique_ptr<TableFile> m_file; // set exactly while the table is open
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
    Row m_pending;
    qint64 m_pendingRowid = 0; // in edit mode: the record under change
    bool m_modified = false;   // the changed mark
};

void TTable::Impl::open()
{
    const QString path = QFileInfo(m_tableName).absoluteFilePath();
    m_file = TableFile::open(path, m_table.objectName(), m_table.Fields);
    m_cache.assign(static_cast<std::size_t>(m_table.Fields.Count()), ColumnCache());
    try {
        // A table of any size opens at once; reading the first rowids reads the table's root
        // and first records, so a damaged file fails the opening.
        m_rowids = m_file->loadRowids(BlockSize);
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
    m_pos = -1;
    m_bof = m_eof = false;
    m_modified = false;
}

// Lists the table when another program has committed, or when it is not listed yet.
void TTable::Impl::refreshIfChanged()
{
    if (m_listed && !m_file->changedElsewhere())
        return;
    relist();
}

// Loads every rowid and finds the current record again: the same one if it is still there,
// else the one now at its place, else the previous one.
void TTable::Impl::relist()
{
    const bool hadCurrent = m_pos >= 0;
    const qint64 current = hadCurrent ? m_rowids[static_cast<std::size_t>(m_pos)] : 0;
    m_rowids = m_file->loadRowids();
    m_listed = true;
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

// Stores the pending record. On failure nothing changes: the record stays pending, same mode,
// changed mark set. Afterwards the stored record is current.
void TTable::Impl::post()
{
    const bool inserting = m_state == TDataSetState::dsInsert;
    qint64 rowid = m_pendingRowid;
    if (inserting)
        rowid = m_file->insert(m_pending, m_highestRowid);
    else
        m_file->update(rowid, m_pending);
    remember(rowid, m_pending);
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
    m_modified = false;
}

// Our own commits update the list directly; another program's commit made meanwhile still
// shows at the next check and reloads it.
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
// it held.
void TTable::Impl::cacheAroundCurrent(int index) const
{
    const qsizetype first = m_pos / BlockSize * BlockSize;
    const qsizetype last = std::min(first + BlockSize, size()) - 1;
    m_cache[static_cast<std::size_t>(index)] = m_file->readRange(
        m_rowids[static_cast<std::size_t>(first)], m_rowids[static_cast<std::size_t>(last)], index);
}

// Puts a record's values into the caches, its memos left out.
void TTable::Impl::remember(qint64 rowid, const Row& values)
{
    for (int i = 0; i < values.size(); ++i) {
        if (!isMemo(i))
            m_cache[static_cast<std::size_t>(i)].put(rowid, values[i]);
    }
}

// The stored value of a field of the current record; empty when there is no current record
// (or another program has deleted it since the last check). A memo is read from the file
// each time: one lookup by rowid, which a listing of names never makes.
QString TTable::Impl::storedValue(int index) const
{
    if (m_state == TDataSetState::dsInactive || m_pos < 0)
        return QString();
    const qint64 rowid = m_rowids[static_cast<std::size_t>(m_pos)];
    if (isMemo(index))
        return m_file->readValue(rowid, index).value_or(QString());
    const ColumnCache& cache = m_cache[static_cast<std::size_t>(index)];
    std::optional<QString> value = cache.value(rowid);
    if (!value) {
        cacheAroundCurrent(index);
        value = cache.value(rowid);
    }
    return value.value_or(QString());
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

void TTable::First()
{
    Impl& d = *m_impl;
    CheckBrowseMode();
    d.refreshIfChanged();
    d.m_pos = d.m_rowids.empty() ? -1 : 0;
    d.m_bof = true;
    d.m_eof = d.m_rowids.empty();
}

int TTable::MoveBy(int distance)
{
    Impl& d = *m_impl;
    CheckBrowseMode();
    d.refreshIfChanged();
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
    d.refreshIfChanged();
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
    // Another program may have changed or deleted the record since it was read; no lock is
    // taken: the commit finds out whether the record still exists.
    const qint64 rowid = d.m_rowids[static_cast<std::size_t>(d.m_pos)];
    std::optional<Row> stored = d.m_file->readRow(rowid);
    if (!stored)
        throw d.m_file->recordGone();
    d.remember(rowid, *stored);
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
        d.fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    d.listAll(); // the record that becomes current may lie past the first ones
    const qint64 rowid = d.m_state == TDataSetState::dsEdit
                             ? d.m_pendingRowid
                             : d.m_rowids[static_cast<std::size_t>(d.m_pos)];
    d.m_file->remove(rowid);
    d.dropPending();
    d.removed(rowid);
}

void TTable::Close()
{
    m_impl->close();
}

QString TTable::fieldValue(int index) const
{
    const Impl& d = *m_impl;
    return d.pending() ? d.m_pending[index] : d.storedValue(index);
}

void TTable::setFieldValue(int index, const QString& value)
{
    Impl& d = *m_impl;
    if (!d.pending())
        d.fail(QStringLiteral("Dataset not in edit or insert mode"));
    d.m_pending[index] = value;
    d.m_modified = true;
}
