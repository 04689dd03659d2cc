#include "registry/safety/Backup.h"

#include "registry/core/Organization.h"
#include "registry/core/Progress.h"
#include "registry/core/Registry.h"
#include "registry/core/TableSnapshot.h"
#include "registry/core/ToolText.h"
#include "registry/safety/Check.h"
#include "registry/server/ServerRegistry.h"
#include "store/RowidMark.h"
#include "store/TableOpener.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <sys/file.h>
#include <tuple>
#include <unistd.h>

namespace registry {

namespace {

constexpr const char* kStampFormat = "yyyy-MM-dd_HH-mm-ss";

const QString kQuotedTable = QStringLiteral("\"table\"");

struct Found
{
    QString name;
    QString stamp;
    int counter;
};

// <name>-yyyy-MM-dd_HH-mm-ss[-n].db: the backups of the file named <name>.db, oldest first.
std::vector<Found> backupsOf(const QString& file, const QString& folder)
{
    const QRegularExpression pattern(
        QStringLiteral(R"(^%1-(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)(?:-(\d+))?\.db$)")
            .arg(QRegularExpression::escape(QFileInfo(file).completeBaseName())));
    std::vector<Found> found;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch()) {
            found.push_back({name, match.captured(1), match.captured(2).toInt()});
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.stamp, a.counter) < std::tie(b.stamp, b.counter);
    });
    return found;
}

// A name no backup has yet, nor one being written: the time to the second, then a counter
// for more in that second.
QString freshBackupPath(const QString& file, const QString& folder)
{
    const QString stem = QFileInfo(file).completeBaseName() + u'-' +
                         QDateTime::currentDateTime().toString(QLatin1String(kStampFormat));
    QString path = QDir(folder).filePath(stem + QStringLiteral(".db"));
    for (int counter = 2;
         QFileInfo::exists(path) || QFileInfo::exists(path + QStringLiteral(".part")); ++counter) {
        path = QDir(folder).filePath(stem + QStringLiteral("-%1.db").arg(counter));
    }
    return path;
}

// Removes what killed backups of `file` left in `folder`: partial copies (<backup>.part) that
// no backup holds, and the journals beside them. A backup at work holds an advisory lock
// (flock, which the engine's own locks of the file leave alone) on its partial copy from its
// claim until its rename; a kill lets go of it.
void clearLeftovers(const QString& file, const QString& folder)
{
    const QRegularExpression pattern(
        QStringLiteral(R"(^%1-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(?:-\d+)?\.db\.part$)")
            .arg(QRegularExpression::escape(QFileInfo(file).completeBaseName())));
    const QDir dir(folder);
    const QString journal = QStringLiteral("-journal");
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        const bool isJournal = name.endsWith(journal);
        const QString part = isJournal ? name.chopped(journal.size()) : name;
        if (!pattern.match(part).hasMatch()) {
            continue;
        }
        if (isJournal) {
            // A journal without its copy: the copy went after its backup was killed.
            if (!dir.exists(part)) {
                QFile::remove(dir.filePath(name));
            }
            continue;
        }
        QFile left(dir.filePath(part));
        if (left.open(QIODevice::ReadOnly) && ::flock(left.handle(), LOCK_EX | LOCK_NB) == 0) {
            QFile::remove(dir.filePath(part + journal));
            QFile::remove(dir.filePath(part));
        }
    }
}

// The reasons the file at path, open as db, cannot serve as the registry: the engine's
// integrity check, the columns, what the program says on opening it, and an organization
// added to a private copy of it as the program adds one (a table whose constraints refuse
// every record would take no new organization). An empty list when it can.
QStringList unfitness(const QString& path, SQLite::Database& db)
{
    QStringList findings;
    try {
        findings << integrityFindings(db) << formatFindings(db);
    } catch (const SQLite::Exception& e) {
        return {QString::fromUtf8(e.what())};
    }
    if (findings.isEmpty()) {
        findings << openingFindings(path);
    }
    if (!findings.isEmpty()) {
        return findings;
    }
    try {
        TableSnapshot copy(path);
        try {
            copy.db().exec("INSERT INTO \"table\" (Name, Adress, Rek, Tel1, Tel2, Prim) "
                           "VALUES ('-', '-', '-', '-', '-', '-')");
        } catch (const SQLite::Exception& e) {
            return {
                ToolText::tr("Lorven could not add an organization to it: %1").arg(engineText(e))};
        }
    } catch (const RegistryError& e) {
        return {QString::fromUtf8(e.what())};
    }
    return {};
}

// The rowid mark (store/RowidMark) a table file's header holds, read from its bytes: a file the
// engine cannot read, or one another connection has locked, still tells it. 0 for none.
qint64 headerMark(QFile& file)
{
    constexpr qsizetype kHeaderBytes = 100;
    constexpr qsizetype kMarkOffset = 60; // PRAGMA user_version, big-endian
    if (!file.isOpen() || !file.seek(0)) {
        return 0;
    }
    const QByteArray header = file.read(kHeaderBytes);
    if (header.size() < kHeaderBytes ||
        !header.startsWith(QByteArrayView("SQLite format 3\0", 16))) {
        return 0;
    }
    return std::max<qint64>(0, qFromBigEndian<qint32>(header.constData() + kMarkOffset));
}

// The highest rowid mark among the file's backups in its default folder: each was the
// registry's once, and a restore may put back an older one.
qint64 backupsMark(const QString& file)
{
    qint64 mark = 0;
    for (const BackupFile& backup : listBackups(file, defaultBackupFolder(file))) {
        QFile copy(backup.path);
        if (copy.open(QIODevice::ReadOnly)) {
            mark = std::max(mark, headerMark(copy));
        }
    }
    return mark;
}

// Copies the bytes of `held`, the file `file` open for reading, as one more of its backups in
// the default folder, on disk when it returns. Read through a descriptor opened before any lock
// was taken: closing another one on the file would drop the engine's locks on it.
QString keepCopy(QFile& held, const QString& file)
{
    const QString folder = defaultBackupFolder(file);
    if (!QDir().mkpath(folder)) {
        throw RegistryError(ToolText::tr("cannot make the folder %1").arg(folder));
    }
    const QString path = freshBackupPath(file, folder);
    QFile kept(path);
    const auto cannotKeep = [&](const QString& reason) {
        return RegistryError(ToolText::tr("cannot keep %1 as %2: %3").arg(file, path, reason));
    };
    if (!kept.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        throw cannotKeep(kept.errorString());
    }
    auto removeKept = qScopeGuard([&] {
        kept.close();
        QFile::remove(path);
    });
    if (!held.seek(0)) {
        throw cannotKeep(held.errorString());
    }
    for (;;) {
        const QByteArray block = held.read(1 << 20);
        if (block.isEmpty()) {
            if (held.error() != QFileDevice::NoError) {
                throw cannotKeep(held.errorString());
            }
            break;
        }
        // Written by hand: the system's reason of a short write is what the user must hear.
        for (qsizetype done = 0; done < block.size();) {
            const ssize_t wrote = ::write(kept.handle(), block.constData() + done,
                                          static_cast<std::size_t>(block.size() - done));
            if (wrote < 0 && errno == EINTR) {
                continue;
            }
            if (wrote <= 0) {
                throw cannotKeep(QString::fromLocal8Bit(std::strerror(wrote < 0 ? errno : ENOSPC)));
            }
            done += wrote;
        }
    }
    if (::fsync(kept.handle()) != 0) {
        throw cannotKeep(QString::fromLocal8Bit(std::strerror(errno)));
    }
    kept.close();
    removeKept.dismiss();
    return path;
}

// SQLite's text for a copy into `to` that failed with `code`, and the system's reason: a full
// disk, or the error of the write or read that failed.
QString copyFailure(sqlite3* to, int code)
{
    QString text = QString::fromUtf8(sqlite3_errstr(code));
    int system = sqlite3_system_errno(to);
    if (system == 0 && (code & 0xff) == SQLITE_FULL) {
        system = ENOSPC; // the engine's word for the system's "no space left"
    }
    if (system != 0) {
        text += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(system)));
    }
    return text;
}

// Copies `stage` over the table file `to`, whose bytes `held` reads, as one commit that carries
// a rowid mark no lower than the file's own: the mark is read from the file while the copy holds
// its lock, so a record another program added a moment before counts too; when that mark is
// higher than the one staged, the copy is rolled back, the stage's mark raised and the copy made
// again. Retries while another program holds a lock, for up to kLockWaitMs.
void copyKeepingMark(sqlite3* to, QFile& held, SQLite::Database& stage, qint64 mark,
                     const QString& what)
{
    const auto raise = [&](qint64 atLeast) {
        SQLite::Transaction transaction(stage);
        RowidMark(stage, kQuotedTable, atLeast).store();
        transaction.commit();
    };
    raise(mark);
    const QDeadlineTimer deadline(kLockWaitMs);
    for (;;) {
        sqlite3_backup* copy = sqlite3_backup_init(to, "main", stage.getHandle(), "main");
        if (!copy) {
            throw RegistryError(
                QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(to))));
        }
        // One page takes the file's lock and writes nothing to it yet.
        int stepped = sqlite3_backup_step(copy, 1);
        qint64 found = 0;
        if (stepped == SQLITE_OK) {
            found = headerMark(held);
            if (found <= mark) {
                stepped = sqlite3_backup_step(copy, -1);
            }
        }
        sqlite3_backup_finish(copy);
        if (stepped == SQLITE_DONE) {
            return;
        }
        if (stepped == SQLITE_OK) { // rolled back: the file holds a higher mark
            mark = found;
            raise(mark);
            continue;
        }
        const int code = stepped & 0xff;
        if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || deadline.hasExpired()) {
            if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
                throw RegistryError(ToolText::tr("%1: another program holds a lock on the table; "
                                                 "try again when it is done")
                                        .arg(what));
            }
            throw RegistryError(QStringLiteral("%1: %2").arg(what, copyFailure(to, stepped)));
        }
        QThread::msleep(20);
    }
}

} // namespace

QString defaultBackupFolder(const QString& file)
{
    return QFileInfo(file).absoluteDir().filePath(QStringLiteral("backups"));
}

BackedUp backup(const QString& file, const QString& folder, int keep, Progress* progress)
{
    advance(progress, 0, 0);
    // A backup of a registry on a server is an ordinary table file: its records, copied from
    // one committed state.
    const std::optional<ServerLink> link = serverLinkIfReadable(file);
    const std::unique_ptr<SQLite::Database> source = link ? nullptr : openTableWaiting(file);
    if (!QDir().mkpath(folder)) {
        throw RegistryError(ToolText::tr("cannot make the folder %1").arg(folder));
    }
    clearLeftovers(file, folder);
    // Written under a name of its own, claimed exclusively so that two backups at once never
    // share it, held (see clearLeftovers) until it is renamed, and renamed only once whole and
    // checked. The claim is declared before the copy's connection: its descriptor closes after
    // the engine's.
    QString path;
    QString partial;
    QFile claim;
    for (int tries = 0;; ++tries) {
        path = freshBackupPath(file, folder);
        partial = path + QStringLiteral(".part");
        claim.setFileName(partial);
        if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            ::flock(claim.handle(), LOCK_EX | LOCK_NB);
            break;
        }
        if (tries == 10) {
            throw RegistryError(
                ToolText::tr("cannot write %1: %2").arg(partial, claim.errorString()));
        }
    }
    auto removePartial = qScopeGuard([&] {
        QFile::remove(partial);
        QFile::remove(partial + QStringLiteral("-journal"));
    });
    {
        SQLite::Database copy(nativePath(partial), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        if (link) {
            copyServerRegistry(*link, file, copy);
        } else {
            copyDatabase(copy.getHandle(), source->getHandle(),
                         ToolText::tr("cannot back up %1").arg(file), true);
        }
        const QStringList damage = integrityFindings(copy);
        if (!damage.isEmpty()) {
            throw RegistryError(ToolText::tr("cannot back up %1: the table file is damaged "
                                             "(%2)")
                                    .arg(file, damage.constFirst()));
        }
    }
    // The last moment a cancel leaves nothing: the partial copy goes with the guard.
    advance(progress, 1, 1);
    if (!QFile::rename(partial, path)) {
        throw RegistryError(ToolText::tr("cannot name the backup %1").arg(path));
    }
    removePartial.dismiss();

    // Dated by their names, which the clock gave: a name from a later time than the new one's
    // (or from no real time) would sort after it for ever and make it the first deleted.
    BackedUp made{path, {}};
    const QString newest = QFileInfo(path).fileName();
    const QString now = QDateTime::currentDateTime().toString(QLatin1String(kStampFormat));
    std::vector<Found> rotated;
    for (const Found& found : backupsOf(file, folder)) {
        if (found.name == newest) {
            continue;
        }
        if (found.stamp > now ||
            !QDateTime::fromString(found.stamp, QLatin1String(kStampFormat)).isValid()) {
            made.undated << found.name;
        } else {
            rotated.push_back(found);
        }
    }
    if (keep > 0) {
        for (qsizetype i = 0; i + keep < static_cast<qsizetype>(rotated.size()) + 1; ++i) {
            QFile::remove(QDir(folder).filePath(rotated[static_cast<std::size_t>(i)].name));
        }
    }
    return made;
}

QList<BackupFile> listBackups(const QString& file, const QString& folder)
{
    QList<BackupFile> listed;
    const std::vector<Found> found = backupsOf(file, folder);
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        listed << BackupFile{QDir(folder).filePath(it->name),
                             QDateTime::fromString(it->stamp, QLatin1String(kStampFormat))};
    }
    return listed;
}

qint64 organizationCount(const QString& path)
{
    if (const std::optional<ServerLink> link = serverLinkIfReadable(path)) {
        return serverRecordCount(*link, path);
    }
    const std::unique_ptr<SQLite::Database> db = openTable(path);
    try {
        db->exec("PRAGMA query_only = ON");
        return db->execAndGet("SELECT count(*) FROM \"table\"").getInt64();
    } catch (const SQLite::Exception& e) {
        throw RegistryError(ToolText::tr("cannot read %1: %2").arg(path, engineText(e)));
    }
}

Restored restore(const QString& backupFile, const QString& file, Progress* progress)
{
    advance(progress, 0, 0);
    if (QFileInfo::exists(file) &&
        QFileInfo(backupFile).canonicalFilePath() == QFileInfo(file).canonicalFilePath()) {
        throw RegistryError(ToolText::tr("cannot restore %1 onto itself").arg(file));
    }
    std::unique_ptr<SQLite::Database> source;
    try {
        source = std::make_unique<SQLite::Database>(openTableFile(backupFile, kTableName));
    } catch (const SQLite::Exception& e) {
        throw RegistryError(ToolText::tr("cannot restore from %1: it is no sound table file (%2)")
                                .arg(backupFile, engineText(e)));
    }
    if (const QStringList unfit = unfitness(backupFile, *source); !unfit.isEmpty()) {
        throw RegistryError(ToolText::tr("cannot restore from %1: it is no sound table file "
                                         "(%2)")
                                .arg(backupFile, unfit.join(QStringLiteral("; "))));
    }
    // The backup's checks took the time; from here on the table is written, past cancelling.
    advance(progress, 1, 1);

    // The backup file itself is never written: its content goes through a private copy whose
    // rowid mark can be raised. A restore must not lower the mark below any this registry has
    // held, or a rowid a running copy still shows would be handed out again.
    const QTemporaryDir stageFolder;
    if (!stageFolder.isValid()) {
        throw RegistryError(ToolText::tr("cannot make the folder %1").arg(QDir::tempPath()));
    }
    SQLite::Database stage(nativePath(stageFolder.filePath(QStringLiteral("stage.db"))),
                           SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    copyDatabase(stage.getHandle(), source->getHandle(),
                 ToolText::tr("cannot restore %1").arg(file), false);
    source.reset();

    Restored restored;
    if (const std::optional<ServerLink> link = serverLinkIfReadable(file)) {
        // The link stays; the records on the server are replaced, the replaced ones kept as an
        // ordinary table file among the file's backups, made in the same server transaction.
        const QString folder = defaultBackupFolder(file);
        if (!QDir().mkpath(folder)) {
            throw RegistryError(ToolText::tr("cannot make the folder %1").arg(folder));
        }
        restored.replacedKeptAs = freshBackupPath(file, folder);
        QFile claim(restored.replacedKeptAs);
        if (!claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            throw RegistryError(ToolText::tr("cannot write %1: %2")
                                    .arg(restored.replacedKeptAs, claim.errorString()));
        }
        claim.close();
        // A copy once whole is a backup of the registry as it was, whatever came after: only
        // one the failure left without its records goes.
        bool whole = false;
        auto removeKept = qScopeGuard([&] {
            if (!whole) {
                QFile::remove(restored.replacedKeptAs);
                QFile::remove(restored.replacedKeptAs + QStringLiteral("-journal"));
            }
        });
        try {
            const qint64 mark =
                std::max(backupsMark(file), RowidMark(stage, kQuotedTable).highest());
            SQLite::Database kept(nativePath(restored.replacedKeptAs), SQLite::OPEN_READWRITE);
            try {
                replaceServerRegistry(*link, file, stage, mark, kept);
            } catch (const RegistryError&) {
                whole = kept.tableExists(kTableName.toStdString());
                throw;
            }
        } catch (const SQLite::Exception& e) {
            throw RegistryError(ToolText::tr("cannot restore %1: %2").arg(file, engineText(e)));
        }
        whole = true;
        return restored;
    }
    qint64 mark = backupsMark(file);
    // Opened before the engine locks the file and closed after it let go: the bytes of the
    // replaced file and its mark are read through it.
    QFile held(file);
    std::unique_ptr<SQLite::Database> target;
    bool made = false;
    auto removeMade = qScopeGuard([&] {
        if (made) {
            target.reset();
            held.close();
            QFile::remove(file);
        }
    });
    if (QFileInfo::exists(file)) {
        if (!QFileInfo(file).isFile()) {
            throw RegistryError(
                ToolText::tr("cannot restore %1: it is not a regular file").arg(file));
        }
        if (!held.open(QIODevice::ReadOnly)) {
            throw RegistryError(ToolText::tr("cannot read %1: %2").arg(file, held.errorString()));
        }
        // Under the exclusive lock nobody else writes, so the replaced file is kept exactly as
        // it was, damaged or not, byte for byte. A lock held elsewhere refuses the restore
        // before anything is written.
        bool readable = true;
        try {
            target = std::make_unique<SQLite::Database>(openTableFile(file, kTableName));
            target->exec("BEGIN EXCLUSIVE");
        } catch (const SQLite::Exception& e) {
            const int code = e.getErrorCode() & 0xff;
            if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
                throw RegistryError(ToolText::tr("cannot restore %1: another program holds "
                                                 "the table (%2); nothing was changed")
                                        .arg(file, engineText(e)));
            }
            readable = false; // no database the engine can read: nobody can work on it
        }
        mark = std::max(mark, headerMark(held));
        if (readable) {
            try {
                mark = std::max(mark, RowidMark(*target, kQuotedTable).highest());
            } catch (const SQLite::Exception&) {
                // No organization table to read: the header's mark stands.
            }
        }
        restored.replacedKeptAs = keepCopy(held, file);
        if (readable) {
            target->exec("COMMIT");
        } else {
            // The engine takes an empty file for an empty database to copy into.
            target.reset();
            if (!QFile::resize(file, 0)) {
                throw RegistryError(
                    ToolText::tr("cannot restore %1: it cannot be written").arg(file));
            }
            target = openTable(file);
        }
    } else {
        // Never created by the program, but a lost registry may be restored in its place.
        QFile empty(file);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            throw RegistryError(
                ToolText::tr("cannot create %1: %2").arg(file, empty.errorString()));
        }
        empty.close();
        made = true;
        target = openTable(file);
        if (!held.open(QIODevice::ReadOnly)) {
            throw RegistryError(ToolText::tr("cannot read %1: %2").arg(file, held.errorString()));
        }
    }
    copyKeepingMark(target->getHandle(), held, stage, mark,
                    ToolText::tr("cannot restore %1").arg(file));
    target.reset(); // before the descriptor that read the file closes
    held.close();
    removeMade.dismiss();
    return restored;
}

} // namespace registry
