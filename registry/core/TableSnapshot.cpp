#include "registry/core/TableSnapshot.h"

#include "registry/core/Organization.h"
#include "registry/core/Registry.h"
#include "registry/core/ToolText.h"
#include "registry/server/ServerRegistry.h"
#include "store/TableOpener.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace registry {

namespace {

constexpr int kRetryMs = 20;
// A copy restarted by this many commits is made in one step instead.
constexpr int kRestartsAllowed = 8;
// The page cache of each connection while a snapshot is copied, in pages.
constexpr const char* kCopyCacheSize = "PRAGMA cache_size = 64";

[[noreturn]] void cannotOpen(const QString& path, const SQLite::Exception& e)
{
    throw RegistryError(ToolText::tr("cannot open %1: %2").arg(path, engineText(e)));
}

// The program binds its fields to stored columns; a generated one is computed at every read.
void refuseGeneratedColumns(SQLite::Database& db, const QString& path)
{
    SQLite::Statement columns(db, "SELECT name, hidden FROM pragma_table_xinfo(?1)");
    columns.bind(1, kTableName.toStdString());
    while (columns.executeStep()) {
        if (columns.getColumn(1).getInt() != 0) {
            throw RegistryError(ToolText::tr("cannot open %1: its column %2 is generated or "
                                             "hidden, not stored; Lorven reads stored columns "
                                             "only")
                                    .arg(path, QString::fromUtf8(columns.getColumn(0).getText())));
        }
    }
}

std::unique_ptr<SQLite::Database> opened(const QString& path, const QString& fileName)
{
    auto db = std::make_unique<SQLite::Database>(openTableFile(fileName, kTableName));
    sqlite3_limit(db->getHandle(), SQLITE_LIMIT_LENGTH, kLongestValueBytes);
    refuseGeneratedColumns(*db, path);
    return db;
}

// A lock another program holds for a moment; not a file left in WAL mode under programs that
// keep it open, which waiting does not change.
bool isLocked(int code)
{
    return code != ForeignWalCode &&
           ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED);
}

} // namespace

std::unique_ptr<SQLite::Database> openTable(const QString& path)
{
    try {
        return opened(path, path);
    } catch (const SQLite::Exception& e) {
        cannotOpen(path, e);
    }
}

std::unique_ptr<SQLite::Database> openTableWaiting(const QString& path)
{
    const QDeadlineTimer deadline(kLockWaitMs);
    for (;;) {
        try {
            return opened(path, path);
        } catch (const SQLite::Exception& e) {
            if (!isLocked(e.getErrorCode()) || deadline.hasExpired()) {
                cannotOpen(path, e);
            }
        }
        QThread::msleep(kRetryMs);
    }
}

void copyDatabase(sqlite3* to, sqlite3* from, const QString& what, bool inSteps)
{
    sqlite3_backup* copy = sqlite3_backup_init(to, "main", from, "main");
    if (!copy) {
        throw RegistryError(
            QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(to))));
    }
    const QDeadlineTimer deadline(kLockWaitMs);
    int stepped = SQLITE_OK;
    int lastRemaining = -1;
    int restarts = 0;
    for (;;) {
        const bool oneStep = !inSteps || restarts >= kRestartsAllowed;
        stepped = sqlite3_backup_step(copy, oneStep ? -1 : kPagesPerStep);
        if (stepped == SQLITE_OK) {
            // More pages remaining than the step before left: a commit made it start again.
            const int remaining = sqlite3_backup_remaining(copy);
            if (lastRemaining >= 0 && remaining > lastRemaining - kPagesPerStep) {
                ++restarts;
            }
            lastRemaining = remaining;
            continue;
        }
        if (!isLocked(stepped) || deadline.hasExpired()) {
            break;
        }
        QThread::msleep(kRetryMs);
    }
    sqlite3_backup_finish(copy);
    if (isLocked(stepped)) {
        throw RegistryError(ToolText::tr("%1: another program holds a lock on the table; try "
                                         "again when it is done")
                                .arg(what));
    }
    if (stepped != SQLITE_DONE) {
        throw RegistryError(
            QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errstr(stepped))));
    }
}

TableSnapshot::TableSnapshot(const QString& path)
    : m_folder(QDir::temp().filePath(QStringLiteral("lorven-table-XXXXXX")))
{
    if (!m_folder.isValid()) {
        throw RegistryError(ToolText::tr("cannot read %1: no temporary folder for its copy "
                                         "(%2)")
                                .arg(path, m_folder.errorString()));
    }
    const QString copyPath = m_folder.filePath(QStringLiteral("snapshot.db"));
    if (const std::optional<ServerLink> link = serverLinkOf(path)) {
        try {
            SQLite::Database copy(nativePath(copyPath),
                                  SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            copy.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
            copyServerRegistry(*link, path, copy);
        } catch (const SQLite::Exception& e) {
            throw RegistryError(ToolText::tr("cannot read %1: its copy in %2 failed: %3")
                                    .arg(path, m_folder.path(), engineText(e)));
        }
    } else {
        const std::unique_ptr<SQLite::Database> source = openTableWaiting(path);
        try {
            // Every page passes once through both connections, so their caches only cost the
            // memory they take: a few pages each, not the engine's default of megabytes, which
            // would make the copy take notably longer.
            source->exec(kCopyCacheSize);
            // The copy is private and thrown away: its writes need no journal and no sync.
            SQLite::Database copy(nativePath(copyPath),
                                  SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            copy.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
            copy.exec(kCopyCacheSize);
            copyDatabase(copy.getHandle(), source->getHandle(),
                         ToolText::tr("cannot read %1").arg(path), true);
        } catch (const SQLite::Exception& e) {
            throw RegistryError(ToolText::tr("cannot read %1: its copy in %2 failed: %3")
                                    .arg(path, m_folder.path(), engineText(e)));
        }
    }
    try {
        m_db = opened(path, copyPath);
        // No other program knows the copy: its lock, once taken, is kept, so that reads by
        // rowid, one statement each, do not lock, unlock and look for a journal every time.
        m_db->exec("PRAGMA locking_mode = EXCLUSIVE");
    } catch (const SQLite::Exception& e) {
        cannotOpen(path, e);
    }
}

TableSnapshot::~TableSnapshot()
{
    m_db.reset(); // closed before its folder goes
}

} // namespace registry
