#include "RowCache.h"

#include <algorithm>

namespace {

bool rowidBelow(const RowCache::Entry& entry, qint64 rowid)
{
    return entry.rowid < rowid;
}

} // namespace

std::vector<RowCache::Entry>::iterator RowCache::lowerBound(qint64 rowid)
{
    return std::lower_bound(m_entries.begin(), m_entries.end(), rowid, rowidBelow);
}

const Row* RowCache::find(qint64 rowid) const
{
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), rowid, rowidBelow);
    return it != m_entries.end() && it->rowid == rowid ? &it->values : nullptr;
}

void RowCache::replace(std::vector<Entry> entries)
{
    m_entries = std::move(entries);
}

void RowCache::put(qint64 rowid, Row values)
{
    const auto it = lowerBound(rowid);
    if (it != m_entries.end() && it->rowid == rowid)
        it->values = std::move(values);
    else
        m_entries.insert(it, Entry{rowid, std::move(values)});
}

void RowCache::erase(qint64 rowid)
{
    const auto it = lowerBound(rowid);
    if (it != m_entries.end() && it->rowid == rowid)
        m_entries.erase(it);
}
