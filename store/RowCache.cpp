#include "RowCache.h"

#include <algorithm>

std::optional<qsizetype> RowCache::indexOf(qint64 rowid) const
{
    const auto at = std::lower_bound(m_rowids.begin(), m_rowids.end(), rowid);
    if (at == m_rowids.end() || *at != rowid)
        return std::nullopt;
    return at - m_rowids.begin();
}

void RowCache::append(qint64 rowid, const QByteArrayView* cells)
{
    m_rowids.push_back(rowid);
    for (int column = 0; column < m_columns; ++column) {
        m_bytes.append(cells[column]);
        m_ends.push_back(m_bytes.size());
    }
}

void RowCache::put(qint64 rowid, const Row& values)
{
    erase(rowid);
    const qsizetype index =
        std::lower_bound(m_rowids.begin(), m_rowids.end(), rowid) - m_rowids.begin();
    const qsizetype firstCell = index * m_columns;
    const qsizetype start = cellStart(firstCell);
    QByteArray bytes;
    std::vector<qsizetype> ends;
    for (int column = 0; column < m_columns; ++column) {
        bytes.append(values[column].toUtf8());
        ends.push_back(start + bytes.size());
    }
    m_bytes.insert(start, bytes);
    for (auto end = m_ends.begin() + firstCell; end != m_ends.end(); ++end)
        *end += bytes.size();
    m_ends.insert(m_ends.begin() + firstCell, ends.begin(), ends.end());
    m_rowids.insert(m_rowids.begin() + index, rowid);
}

void RowCache::erase(qint64 rowid)
{
    const std::optional<qsizetype> index = indexOf(rowid);
    if (!index)
        return;
    const qsizetype firstCell = *index * m_columns;
    const qsizetype start = cellStart(firstCell);
    const qsizetype length = cellStart(firstCell + m_columns) - start;
    m_bytes.remove(start, length);
    m_ends.erase(m_ends.begin() + firstCell, m_ends.begin() + firstCell + m_columns);
    for (auto end = m_ends.begin() + firstCell; end != m_ends.end(); ++end)
        *end -= length;
    m_rowids.erase(m_rowids.begin() + *index);
}

void RowCache::clear()
{
    m_rowids.clear();
    m_ends.clear();
    m_bytes.clear();
}

std::optional<QString> RowCache::value(qint64 rowid, int column) const
{
    const std::optional<qsizetype> index = indexOf(rowid);
    if (!index)
        return std::nullopt;
    const qsizetype cell = *index * m_columns + column;
    const qsizetype start = cellStart(cell);
    return QString::fromUtf8(m_bytes.constData() + start, m_ends[cell] - start);
}
