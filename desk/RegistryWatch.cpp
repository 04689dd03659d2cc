#include "desk/RegistryWatch.h"

#include "desk/Desk.h"
#include "registry/safety/Backup.h"
#include "ui/kit/EventEntry.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace {

void describe(QDataStream& out, const QFileInfo& file)
{
    out << file.fileName() << file.exists() << file.size()
        << file.lastModified().toMSecsSinceEpoch();
}

} // namespace

RegistryWatch::RegistryWatch(Desk& desk, QWidget& page) : QObject(&page), m_desk(desk), m_page(page)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(200);
    kit::connectEvent(&m_settle, &QTimer::timeout, this, &RegistryWatch::lookAgain);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle,
            qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
    m_every.setInterval(kLookEveryMs);
    kit::connectEvent(&m_every, &QTimer::timeout, this, [this] {
        if (m_page.isVisible()) {
            lookAgain();
        }
    });
    // Another registry chosen: its page reads it anyway, and its paths are watched instead.
    kit::connectEvent(&m_desk, &Desk::registryChanged, this, [this] {
        if (m_started) {
            watchPaths();
            m_seen = look();
        }
    });
}

void RegistryWatch::start()
{
    if (std::exchange(m_started, true)) {
        return;
    }
    watchPaths();
    m_seen = look();
    m_every.start();
}

QByteArray RegistryWatch::look() const
{
    const QString table = m_desk.tablePath();
    QByteArray seen;
    QDataStream out(&seen, QIODevice::WriteOnly);
    describe(out, QFileInfo(table));
    const QDir backups(registry::defaultBackupFolder(table));
    for (const QFileInfo& file :
         backups.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        describe(out, file);
    }
    return seen;
}

// A file replaced or a folder made since drops out of the system's watch or was never in it.
void RegistryWatch::watchPaths()
{
    const QString table = m_desk.tablePath();
    QStringList paths{QFileInfo(table).absolutePath(), table, registry::defaultBackupFolder(table)};
    paths.removeIf([](const QString& path) { return !QFileInfo::exists(path); });
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    QStringList gone;
    for (const QString& path : watched) {
        if (!paths.contains(path)) {
            gone << path;
        }
    }
    if (!gone.isEmpty()) {
        m_watcher.removePaths(gone);
    }
    paths.removeIf([&](const QString& path) { return watched.contains(path); });
    if (!paths.isEmpty()) {
        m_watcher.addPaths(paths);
    }
}

void RegistryWatch::lookAgain()
{
    watchPaths();
    QByteArray now = look();
    if (now != m_seen) {
        m_seen = std::move(now);
        emit changed();
    }
}
