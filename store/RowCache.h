#pragma once

#include <QList>
#include <QString>
#include <vector>

// One record's values, in the order of the table's persistent fields.
using Row = QList<QString>;

// The values of recently read records, by rowid. Holds what its owner put in and knows
// nothing of the file; the owner drops it when the file has changed.
class RowCache
{
public:
    struct Entry
    {
        qint64 rowid;
        Row values;
    };

    const Row* find(qint64 rowid) const;
    void replace(std::vector<Entry> entries); // entries ascending by rowid
    void put(qint64 rowid, Row values);
    void erase(qint64 rowid);
    void clear() { m_entries.clear(); }

private:
    std::vector<Entry>::iterator lowerBound(qint64 rowid);
    std::vector<Entry> m_entries; // ascending by rowid
};
