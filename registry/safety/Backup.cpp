#include "registry/safety/Backup.h"

#include "registry/core/Organization.h"
#include "registry/core/Progress.h"
#include "registry/core/Registry.h"
#include "registry/core/TableSnapshot.h"
#include "registry/core/ToolText.h"
#include "registry/safety/Check.h"
#include "store/TableOpener.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <sqlite3.h>
#include <tuple>

namespace registry {

namespace {

constexpr const char* kStampFormat = "yyyy-MM-dd_HH-mm-ss";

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

// Copies the file's bytes as one more of its backups in the default folder.
QString keepCopy(const QString& file)
{
    const QString folder = defaultBackupFolder(file);
    if (!QDir().mkpath(folder)) {
        throw RegistryError(ToolText::tr("cannot make the folder %1").arg(folder));
    }
    const QString path = freshBackupPath(file, folder);
    if (!QFile::copy(file, path)) {
        QFile::remove(path);
        throw RegistryError(ToolText::tr("cannot keep %1 as %2").arg(file, path));
    }
    return path;
}

} // namespace

QString defaultBackupFolder(const QString& file)
{
    return QFileInfo(file).absoluteDir().filePath(QStringLiteral("backups"));
}

BackedUp backup(const QString& file, const QString& folder, int keep, Progress* progress)
{
    advance(progress, 0, 0);
    const std::unique_ptr<SQLite::Database> source = openTableWaiting(file);
    if (!QDir().mkpath(folder)) {
        throw RegistryError(ToolText::tr("cannot make the folder %1").arg(folder));
    }
    // Written under a name of its own, claimed exclusively so that two backups at once never
    // share it, and renamed only once whole and checked.
    QString path;
    QString partial;
    for (int tries = 0;; ++tries) {
        path = freshBackupPath(file, folder);
        partial = path + QStringLiteral(".part");
        QFile claim(partial);
        if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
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
        copyDatabase(copy.getHandle(), source->getHandle(),
                     ToolText::tr("cannot back up %1").arg(file), true);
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

    Restored restored;
    std::unique_ptr<SQLite::Database> target;
    bool made = false;
    auto removeMade = qScopeGuard([&] {
        if (made) {
            target.reset();
            QFile::remove(file);
        }
    });
    if (QFileInfo::exists(file)) {
        if (!QFileInfo(file).isFile()) {
            throw RegistryError(
                ToolText::tr("cannot restore %1: it is not a regular file").arg(file));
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
        restored.replacedKeptAs = keepCopy(file);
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
    }
    copyDatabase(target->getHandle(), source->getHandle(),
                 ToolText::tr("cannot restore %1").arg(file), false);
    removeMade.dismiss();
    return restored;
}

} // namespace registry
