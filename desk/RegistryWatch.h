#pragma once

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

class Desk;
class QWidget;

// Tells a page when the registry's file or its backups change on disk, whoever changed them:
// this desk, Lorven, the menu's backup or another machine. The folders are watched by the
// system, and looked at again every few seconds while the page is visible, as a network
// folder tells the system nothing of what other machines do. changed() comes only when what
// is there differs from what was seen last (the names, sizes and times of the table file and
// of the backups), so a page may read again whatever it shows on every changed().
class RegistryWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int kLookEveryMs = 2000;

    RegistryWatch(Desk& desk, QWidget& page);

    // Watches from now on; what is there now counts as seen. Later calls do nothing.
    void start();

signals:
    void changed();

private:
    QByteArray look() const;
    void watchPaths();
    void lookAgain();

    Desk& m_desk;
    QWidget& m_page;
    QFileSystemWatcher m_watcher;
    QTimer m_settle; // a copy being written raises many events: looked at once they settle
    QTimer m_every;
    QByteArray m_seen;
    bool m_started = false;
};
