#include "store/RowidMark.h"

#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <limits>
#include <sqlite3.h>

namespace {

// The header's field is a signed 32-bit number.
constexpr qint64 MarkLimit = std::numeric_limits<qint32>::max();

} // namespace

RowidMark::RowidMark(SQLite::Database& db, const QString& quotedTable, qint64 seen) : m_db(db)
{
    m_stored = m_db.execAndGet("PRAGMA user_version").getInt64();
    SQLite::Statement largest(
        m_db,
        QStringLiteral("SELECT ifnull(max(rowid), 0) FROM %1").arg(quotedTable).toStdString());
    largest.executeStep();
    m_highest = std::max({m_stored, seen, static_cast<qint64>(largest.getColumn(0).getInt64())});
}

qint64 RowidMark::take()
{
    if (m_highest == std::numeric_limits<qint64>::max())
        throw SQLite::Exception("database or disk is full: no rowid is left", SQLITE_FULL);
    return ++m_highest;
}

qint64 RowidMark::storable(qint64 mark)
{
    return std::clamp<qint64>(mark, 0, MarkLimit);
}

void RowidMark::store()
{
    const qint64 mark = storable(m_highest);
    if (mark <= m_stored)
        return;
    // A pragma takes no parameters; the number is ours, never text from the file or the user.
    m_db.exec(QStringLiteral("PRAGMA user_version = %1").arg(mark).toStdString());
    m_stored = mark;
}
