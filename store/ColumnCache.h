#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <string>
#include <vector>

// The values of one column for recently read records, by rowid. Keeps them as the file's
// UTF-8 in one buffer and converts a value only when it is read, so that filling it costs no
// allocation per value. Holds what its owner put in and knows nothing of the file; the owner
// drops it when the file has changed.
class ColumnCache
{
public:
    // Adds a record above every cached rowid.
    void append(qint64 rowid, QByteArrayView value);
    // Adds or replaces a record.
    void put(qint64 rowid, const QString& value);
    void erase(qint64 rowid);
    // Drops every record, keeping the room they took for the next ones.
    void clear();

    // The value of a cached record; nothing when the record is not cached.
    std::optional<QString> value(qint64 rowid) const;
    // The same as the file's UTF-8, valid until the cache changes. A listing asks for the
    // record after the one found last: that one is found here without a call.
    std::optional<QByteArrayView> utf8(qint64 rowid) const
    {
        const auto next = static_cast<std::size_t>(m_lastFound + 1);
        if (m_lastFound >= 0 && next < m_rowids.size() && m_rowids[next] == rowid) {
            m_lastFound = static_cast<qsizetype>(next);
            return bytesAt(m_lastFound);
        }
        return searchedUtf8(rowid);
    }

private:
    std::optional<qsizetype> indexOf(qint64 rowid) const;
    std::optional<QByteArrayView> searchedUtf8(qint64 rowid) const;
    QByteArrayView bytesAt(qsizetype index) const
    {
        const qsizetype first = start(index);
        return QByteArrayView(m_bytes.data() + first,
                              m_ends[static_cast<std::size_t>(index)] - first);
    }
    qsizetype start(qsizetype index) const { return index == 0 ? 0 : m_ends[index - 1]; }

    std::vector<qint64> m_rowids;  // ascending
    std::vector<qsizetype> m_ends; // per record: where its bytes end in m_bytes
    std::string m_bytes;
    // Where the last lookup found its record: a listing asks for the next one.
    mutable qsizetype m_lastFound = -1;
};
