#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

// One record's values, in the order of the table's persistent fields.
using Row = QList<QString>;

// The values of recently read records, by rowid. Keeps them as the file's UTF-8 in one
// buffer and converts a value only when it is read, so that filling it costs no allocation
// per value. Holds what its owner put in and knows nothing of the file; the owner drops it
// when the file has changed.
class RowCache
{
public:
    explicit RowCache(int columns = 0) : m_columns(columns) {}

    // Adds a record above every cached rowid; `cells` holds one value per column.
    void append(qint64 rowid, const QByteArrayView* cells);
    // Adds or replaces a record.
    void put(qint64 rowid, const Row& values);
    void erase(qint64 rowid);
    void clear();

    // The value of a cached record's column; nothing when the record is not cached.
    std::optional<QString> value(qint64 rowid, int column) const;

private:
    std::optional<qsizetype> indexOf(qint64 rowid) const;
    qsizetype cellStart(qsizetype cell) const { return cell == 0 ? 0 : m_ends[cell - 1]; }

    int m_columns;
    std::vector<qint64> m_rowids;  // ascending
    std::vector<qsizetype> m_ends; // per record and column: where its bytes end in m_bytes
    QByteArray m_bytes;
};
