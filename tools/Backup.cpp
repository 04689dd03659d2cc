#include "Backup.h"

#include "Check.h"
#include "Organization.h"
#include "TableOpen.h"
#include "TableOpener.h"
#include "TableTool.h"
#include "ToolText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <sqlite3.h>
#include <tuple>

namespace tabletool {

namespace {

// How long a copy waits, in all, for other programs' commits to finish before it gives up.
constexpr int kBusyWaitMs = 10000;
constexpr int kRetryMs = 20;

QString sqliteText(sqlite3* handle)
{
    return QString::fromUtf8(sqlite3_errmsg(handle));
}

// Copies every page of `from` into `to` in one step, under one read lock on `from`, so the
// copy is one committed state. Retries while another program holds a lock.
void copyDatabase(sqlite3* to, sqlite3* from, const QString& what)
{
    sqlite3_backup* copy = sqlite3_backup_init(to, "main", from, "main");
    if (!copy) {
        throw TableToolError(QStringLiteral("%1: %2").arg(what, sqliteText(to)));
    }
    int stepped = SQLITE_OK;
    for (int waited = 0;; waited += kRetryMs) {
        stepped = sqlite3_backup_step(copy, -1);
        if ((stepped != SQLITE_BUSY && stepped != SQLITE_LOCKED) || waited >= kBusyWaitMs) {
            break;
        }
        QThread::msleep(kRetryMs);
    }
    sqlite3_backup_finish(copy);
    if (stepped == SQLITE_BUSY || stepped == SQLITE_LOCKED) {
        throw TableToolError(ToolText::tr("%1: another program holds a lock on the table; try "
                                          "again when it is done")
                                 .arg(what));
    }
    if (stepped != SQLITE_DONE) {
        throw TableToolError(
            QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errstr(stepped))));
    }
}

// <name>-yyyy-MM-dd_HH-mm-ss[-n].db: the backups of the file named <name>.db, oldest first.
QStringList backupsOf(const QString& file, const QString& folder)
{
    const QRegularExpression pattern(
        QStringLiteral(R"(^%1-(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)(?:-(\d+))?\.db$)")
            .arg(QRegularExpression::escape(QFileInfo(file).completeBaseName())));
    struct Found
    {
        QString name;
        QString stamp;
        int counter;
    };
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
    QStringList names;
    for (const Found& backupFound : found) {
        names << backupFound.name;
    }
    return names;
}

// A name no backup has yet, nor one being written: the time to the second, then a counter
// for more in that second.
QString freshBackupPath(const QString& file, const QString& folder)
{
    const QString stem =
        QFileInfo(file).completeBaseName() + u'-' +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    QString path = QDir(folder).filePath(stem + QStringLiteral(".db"));
    for (int counter = 2;
         QFileInfo::exists(path) || QFileInfo::exists(path + QStringLiteral(".part")); ++counter) {
        path = QDir(folder).filePath(stem + QStringLiteral("-%1.db").arg(counter));
    }
    return path;
}

// The reason a file cannot serve as the registry, or an empty list.
QStringList unfitness(SQLite::Database& db)
{
    try {
        QStringList findings = integrityFindings(db);
        return findings << formatFindings(db);
    } catch (const SQLite::Exception& e) {
        return {QString::fromUtf8(e.what())};
    }
}

// Copies the file's bytes as one more of its backups in the default folder.
QString keepCopy(const QString& file)
{
    const QString folder = defaultBackupFolder(file);
    if (!QDir().mkpath(folder)) {
        throw TableToolError(ToolText::tr("cannot make the folder %1").arg(folder));
    }
    const QString path = freshBackupPath(file, folder);
    if (!QFile::copy(file, path)) {
        QFile::remove(path);
        throw TableToolError(ToolText::tr("cannot keep %1 as %2").arg(file, path));
    }
    return path;
}

} // namespace

QString defaultBackupFolder(const QString& file)
{
    return QFileInfo(file).absoluteDir().filePath(QStringLiteral("backups"));
}

QString backup(const QString& file, const QString& folder, int keep)
{
    const std::unique_ptr<SQLite::Database> source = openTable(file);
    if (!QDir().mkpath(folder)) {
        throw TableToolError(ToolText::tr("cannot make the folder %1").arg(folder));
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
            throw TableToolError(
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
                     ToolText::tr("cannot back up %1").arg(file));
        const QStringList damage = integrityFindings(copy);
        if (!damage.isEmpty()) {
            throw TableToolError(ToolText::tr("cannot back up %1: the table file is damaged "
                                              "(%2)")
                                     .arg(file, damage.constFirst()));
        }
    }
    if (!QFile::rename(partial, path)) {
        throw TableToolError(ToolText::tr("cannot name the backup %1").arg(path));
    }
    removePartial.dismiss();

    if (keep > 0) {
        const QStringList backups = backupsOf(file, folder);
        for (qsizetype i = 0; i + keep < backups.size(); ++i) {
            QFile::remove(QDir(folder).filePath(backups[i]));
        }
    }
    return path;
}

Restored restore(const QString& backupFile, const QString& file)
{
    if (QFileInfo::exists(file) &&
        QFileInfo(backupFile).canonicalFilePath() == QFileInfo(file).canonicalFilePath()) {
        throw TableToolError(ToolText::tr("cannot restore %1 onto itself").arg(file));
    }
    std::unique_ptr<SQLite::Database> source;
    try {
        source = std::make_unique<SQLite::Database>(openTableFile(backupFile, kTableName));
    } catch (const SQLite::Exception& e) {
        throw TableToolError(ToolText::tr("cannot restore from %1: it is no sound table file (%2)")
                                 .arg(backupFile, engineText(e)));
    }
    if (const QStringList unfit = unfitness(*source); !unfit.isEmpty()) {
        throw TableToolError(ToolText::tr("cannot restore from %1: it is no sound table file "
                                          "(%2)")
                                 .arg(backupFile, unfit.join(QStringLiteral("; "))));
    }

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
            throw TableToolError(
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
                throw TableToolError(ToolText::tr("cannot restore %1: another program holds "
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
                throw TableToolError(
                    ToolText::tr("cannot restore %1: it cannot be written").arg(file));
            }
            target = openTable(file);
        }
    } else {
        // Never created by the program, but a lost registry may be restored in its place.
        QFile empty(file);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            throw TableToolError(
                ToolText::tr("cannot create %1: %2").arg(file, empty.errorString()));
        }
        empty.close();
        made = true;
        target = openTable(file);
    }
    copyDatabase(target->getHandle(), source->getHandle(),
                 ToolText::tr("cannot restore %1").arg(file));
    removeMade.dismiss();
    return restored;
}

} // namespace tabletool
