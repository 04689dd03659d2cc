#include "store/ColumnCache.h"

#include "base/StoredText.h"

#include <algorithm>

std::optional<qsizetype> ColumnCache::indexOf(qint64 rowid) const
{
    const qsizetype next = m_lastFound + 1;
    if (next > 0 && next < static_cast<qsizetype>(m_rowids.size()) &&
        m_rowids[static_cast<std::size_t>(next)] == rowid)
        return m_lastFound = next;
    const auto at = std::lower_bound(m_rowids.begin(), m_rowids.end(), rowid);
    if (at == m_rowids.end() || *at != rowid)
        return std::nullopt;
    return m_lastFound = at - m_rowids.begin();
}

void ColumnCache::append(qint64 rowid, QByteArrayView value)
{
    m_rowids.push_back(rowid);
    m_bytes.append(value.data(), static_cast<std::size_t>(value.size()));
    m_ends.push_back(static_cast<qsizetype>(m_bytes.size()));
}

void ColumnCache::put(qint64 rowid, const QString& value)
{
    erase(rowid);
    const qsizetype index =
        std::lower_bound(m_rowids.begin(), m_rowids.end(), rowid) - m_rowids.begin();
    const QByteArray bytes = value.toUtf8();
    m_bytes.insert(static_cast<std::size_t>(start(index)), bytes.constData(),
                   static_cast<std::size_t>(bytes.size()));
    for (auto end = m_ends.begin() + index; end != m_ends.end(); ++end)
        *end += bytes.size();
    m_ends.insert(m_ends.begin() + index, start(index) + bytes.size());
    m_rowids.insert(m_rowids.begin() + index, rowid);
}

void ColumnCache::erase(qint64 rowid)
{
    const std::optional<qsizetype> index = indexOf(rowid);
    if (!index)
        return;
    const qsizetype first = start(*index);
    const qsizetype length = m_ends[*index] - first;
    m_bytes.erase(static_cast<std::size_t>(first), static_cast<std::size_t>(length));
    m_ends.erase(m_ends.begin() + *index);
    for (auto end = m_ends.begin() + *index; end != m_ends.end(); ++end)
        *end -= length;
    m_rowids.erase(m_rowids.begin() + *index);
}

void ColumnCache::clear()
{
    m_rowids.clear();
    m_ends.clear();
    m_bytes.clear(); // keeps the allocation
    m_lastFound = -1;
}

std::optional<QString> ColumnCache::value(qint64 rowid) const
{
    const std::optional<QByteArrayView> bytes = utf8(rowid);
    if (!bytes)
        return std::nullopt;
    return storedText(*bytes);
}

std::optional<QByteArrayView> ColumnCache::searchedUtf8(qint64 rowid) const
{
    const std::optional<qsizetype> index = indexOf(rowid);
    if (!index)
        return std::nullopt;
    return bytesAt(*index);
}
