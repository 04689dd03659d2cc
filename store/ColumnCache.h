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
    // The same as the file's UTF-8, valid until the cache changes.
    std::optional<QByteArrayView> utf8(qint64 rowid) const;

private:
    std::optional<qsizetype> indexOf(qint64 rowid) const;
    qsizetype start(qsizetype index) const { return index == 0 ? 0 : m_ends[index - 1]; }

    std::vector<qint64> m_rowids;  // ascending
    std::vector<qsizetype> m_ends; // per record: where its bytes end in m_bytes
    std::string m_bytes;
    // Where the last lookup found its record: a listing asks for the next one.
    mutable qsizetype m_lastFound = -1;
};
