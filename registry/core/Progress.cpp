#include "registry/core/Progress.h"

#include <algorithm>

namespace registry {

void Progress::advance(qint64 done, qint64 total)
{
    if (cancelled()) {
        throw Cancelled();
    }
    if (!m_report) {
        return;
    }
    // A report for every two hundredth of the total (every 1,000 units while it is unknown),
    // so a bar moves smoothly without a message for each of 100,000 records.
    const qint64 step = total > 0 ? std::max<qint64>(1, total / 200) : 1000;
    if (total != m_reportedTotal || done >= total || done - m_reportedDone >= step ||
        done < m_reportedDone) {
        m_reportedDone = done;
        m_reportedTotal = total;
        m_report(done, total);
    }
}

} // namespace registry
