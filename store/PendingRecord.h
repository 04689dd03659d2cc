#pragma once

#include "store/Table.h"

// Scope of one add or save: the record begun by Insert or Edit is either committed by
// commit() or, when the scope is left by a failure (a field write or the commit itself
// throwing), dropped again, so a failed command never leaves a record pending that a
// later command would store or delete by mistake.
class PendingRecord
{
public:
    explicit PendingRecord(TTable& table) : m_table(table) {}
    PendingRecord(const PendingRecord&) = delete;
    PendingRecord& operator=(const PendingRecord&) = delete;
    ~PendingRecord()
    {
        if (!m_committed)
            m_table.Cancel();
    }

    void commit()
    {
        m_table.ApplyRange();
        m_committed = true;
    }

private:
    TTable& m_table;
    bool m_committed = false;
};
