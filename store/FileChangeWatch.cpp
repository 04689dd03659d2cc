#include "FileChangeWatch.h"

#include "StatementReset.h"

#include <SQLiteCpp/Database.h>

namespace {

constexpr qint64 HeaderSize = 100;
constexpr int CounterOffset = 24;
constexpr int WriteVersionOffset = 18;
constexpr uchar WalWriteVersion = 2;
// Stamps from PRAGMA data_version live above every 32-bit counter value.
constexpr quint64 DataVersionTag = quint64{1} << 32;

} // namespace

FileChangeWatch::FileChangeWatch(const QString& path, SQLite::Database& db) : m_file(path), m_db(db)
{
    if (m_file.open(QIODevice::ReadOnly) && m_file.size() >= HeaderSize)
        m_header = m_file.map(0, HeaderSize);
}

FileChangeWatch::~FileChangeWatch() = default;

quint64 FileChangeWatch::stamp()
{
    if (m_header) {
        // Another process rewrites these bytes at any time: read them afresh on every call.
        const volatile uchar* header = m_header;
        if (header[WriteVersionOffset] != WalWriteVersion) {
            return quint64{header[CounterOffset]} << 24 | quint64{header[CounterOffset + 1]} << 16 |
                   quint64{header[CounterOffset + 2]} << 8 | quint64{header[CounterOffset + 3]};
        }
    }
    if (!m_dataVersion)
        m_dataVersion = std::make_unique<SQLite::Statement>(m_db, "PRAGMA data_version");
    const StatementReset reset(*m_dataVersion);
    m_dataVersion->executeStep();
    const auto version = static_cast<quint64>(m_dataVersion->getColumn(0).getInt64());
    return DataVersionTag | (version & 0xFFFFFFFFu);
}

void FileChangeWatch::ownCommit(quint64 before, bool wrote)
{
    // data_version does not move for the connection's own commits; the counter does, by one.
    m_seen = (before < DataVersionTag && wrote) ? (before + 1) & 0xFFFFFFFFu : before;
}
