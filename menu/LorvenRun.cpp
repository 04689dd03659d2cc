#include "menu/LorvenRun.h"

#include "base/FolderKeyedFile.h"

#include <QDir>

namespace menu {

namespace {

// The lock's file: one per folder, however the folder is spelt.
QString lockPath(const QString& folder)
{
    return base::folderKeyedFile(folder, QStringLiteral("lorven-running-"),
                                 QStringLiteral(".lock"));
}

} // namespace

LorvenRun::LorvenRun(const QString& folder) : m_lock(lockPath(folder))
{
    // Held for as long as Lorven runs, which may be days: never judged stale by its age, only
    // by its holder having gone.
    m_lock.setStaleLockTime(0);
}

LorvenRun::~LorvenRun() = default;

bool LorvenRun::take()
{
    // A look by another program holds the lock for an instant; it is waited out. A lock that
    // cannot be made at all (no runtime folder to write in) tells nothing: Lorven starts.
    return m_lock.tryLock(500) || m_lock.error() != QLockFile::LockFailedError;
}

bool LorvenRun::runsIn(const QString& folder)
{
    LorvenRun look(folder);
    if (!look.m_lock.tryLock(0)) {
        return look.m_lock.error() == QLockFile::LockFailedError;
    }
    look.m_lock.unlock();
    return false;
}

QString lorvenAlreadyOpen(const QString& folder)
{
    return QStringLiteral("Lorven уже открыт с реестром в папке «%1».\n\n"
                          "Второй Lorven на том же реестре не запускается: перейдите в окно "
                          "открытого Lorven, например через панель задач.")
        .arg(QDir::toNativeSeparators(folder));
}

} // namespace menu
