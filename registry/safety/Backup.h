#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Backing the table file up while copies of the program work on it, and putting a backup
// back. Failures throw RegistryError with a message fit for the user.
namespace registry {

class Progress;

inline constexpr int kDefaultBackupsKept = 30;

// The folder backups of `file` go to unless told otherwise: "backups" beside it.
QString defaultBackupFolder(const QString& file);

struct BackedUp
{
    QString path;        // the new backup
    QStringList undated; // backups named from a later time than now, or from no real time
};

// Copies `file` with SQLite's online backup, so the copy is one consistent state even while
// other programs write, into `folder` (made when missing) as <name>-<date>_<time>.db, checks
// the copy, then deletes the oldest of the file's backups there beyond the last `keep`, the
// new one included (a `keep` of 0 deletes none). The new backup is never deleted, nor one whose
// name does not date it sensibly (a wrong clock once made it, or someone named it): those are
// kept, left out of the count and returned. No partial copy is left behind, also when progress
// is cancelled before the copy is named; what a killed backup of the file left there (its
// partial copy and journal) is removed first.
BackedUp backup(const QString& file, const QString& folder, int keep, Progress* progress = nullptr);

struct BackupFile
{
    QString path;
    QDateTime made; // the time its name gives; invalid when the name gives no real time
};

// The backups of `file` in `folder` as backup() names them, newest first.
QList<BackupFile> listBackups(const QString& file, const QString& folder);

// How many organizations the table file at path holds, read through the opener without writing
// anything. Throws RegistryError naming the file when it cannot be read.
qint64 organizationCount(const QString& path);

struct Restored
{
    QString replacedKeptAs; // the backup of the replaced file; empty when there was none
};

// Checks `backupFile` (the engine's integrity check and the program's columns), keeps the
// current `file` as a backup in its default folder, then writes the backup's content into
// `file` under the engine's exclusive lock, so programs that have it open see the change at
// their next read. The restored file's rowid mark (store/RowidMark) is the highest of the
// backup's, the replaced file's and those of the file's backups in its default folder: no
// rowid handed out since the backup was made is handed out again. The backup file is never
// written. Refuses, changing nothing, when the backup is unfit or another program
// holds a lock on the table, or when progress is cancelled while the backup is checked.
Restored restore(const QString& backupFile, const QString& file, Progress* progress = nullptr);

} // namespace registry
