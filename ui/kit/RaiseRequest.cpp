#include "ui/kit/RaiseRequest.h"

#include "base/FolderKeyedFile.h"
#include "ui/kit/EventEntry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace kit {

namespace {

const QByteArray kRequest = QByteArrayLiteral("raise\n");
const QByteArray kForward = QByteArrayLiteral("forward\n");
const QByteArray kBehind = QByteArrayLiteral("behind\n");
// The longest line either side reads; anything longer is no request or answer of ours.
constexpr qint64 kLongestLine = 64;
// How long the copy waits for the window system to make its window active before it answers
// that it could not.
constexpr std::chrono::milliseconds kActivation{750};
// How long a connection to a local socket may take to be accepted: at once, unless the copy
// that listens is flooded.
constexpr std::chrono::milliseconds kProbe{500};
// How long a connection that asks nothing is kept.
constexpr std::chrono::milliseconds kIdleConnection{5000};

// The line that has arrived on socket; empty while none has.
QByteArray lineOn(QLocalSocket& socket)
{
    return socket.canReadLine() ? socket.readLine(kLongestLine + 1) : QByteArray();
}

// Whether something accepts connections under name now; a name that a copy which was killed
// left behind refuses them.
bool isListenedOn(const QString& name)
{
    QLocalSocket probe;
    probe.connectToServer(name);
    const bool listened = probe.waitForConnected(static_cast<int>(kProbe.count()));
    probe.abort();
    return listened;
}

} // namespace

QString raiseListenerName(const QString& folder)
{
    // Outside the user's own runtime folder, the socket's own permissions keep other users out.
    return base::folderKeyedFile(folder, QStringLiteral("lorven-window-"));
}

RaiseListener::RaiseListener(QWidget& window, const QString& folder, QObject* parent)
    : QObject(parent), m_window(window), m_server(new QLocalServer(this))
{
    const QString name = raiseListenerName(folder);
    // Listening for the user alone makes the socket elsewhere and moves it into place, over
    // whatever had the name: a copy that listens there keeps it.
    if (isListenedOn(name)) {
        return;
    }
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server->listen(name)) {
        connectEvent(m_server, &QLocalServer::newConnection, this, &RaiseListener::take);
    }
}

RaiseListener::~RaiseListener() = default; // the server closes, removing its name

bool RaiseListener::isListening() const
{
    return m_server->isListening();
}

void RaiseListener::take()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connectEvent(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connectEvent(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        connectEvent(idle, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        idle->start(kIdleConnection);
        read(socket);
    }
}

void RaiseListener::read(QLocalSocket* socket)
{
    if (socket->property("asked").toBool()) {
        return; // one request per connection
    }
    const QByteArray line = lineOn(*socket);
    if (line.isEmpty()) {
        if (socket->bytesAvailable() > kLongestLine) {
            socket->abort();
        }
        return;
    }
    if (line != kRequest) {
        socket->abort();
        return;
    }
    socket->setProperty("asked", true);
    comeForward();
    // Activation is the window system's to grant, and comes later: answered once a window of
    // the program is active, or when none has become so in time.
    auto* wait = new QTimer(socket);
    wait->setInterval(20);
    const auto started = std::make_shared<QElapsedTimer>();
    started->start();
    const auto answer = [socket, wait, started] {
        const bool active = QApplication::activeWindow() != nullptr;
        if (!active && !started->hasExpired(kActivation.count())) {
            return;
        }
        wait->stop();
        socket->write(active ? kForward : kBehind);
        socket->disconnectFromServer(); // once the answer is written
    };
    connectEvent(wait, &QTimer::timeout, socket, answer);
    wait->start();
    answer();
}

void RaiseListener::comeForward()
{
    // As the user would bring it back: a minimized window restored to the state it had, and
    // nothing changed of one that is not.
    if (m_window.isMinimized()) {
        m_window.setWindowState(m_window.windowState() & ~Qt::WindowMinimized);
    }
    m_window.raise();
    m_window.activateWindow();
    // A dialog or a message box open over the window is what the user must answer first.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != &m_window) {
        modal->raise();
        modal->activateWindow();
    }
}

RaiseOutcome askToRaise(const QString& folder, std::chrono::milliseconds patience,
                        bool waitForListener)
{
    const QString name = raiseListenerName(folder);
    QLocalSocket socket;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QTimer again;
    again.setSingleShot(true);
    bool done = false;
    RaiseOutcome outcome = RaiseOutcome::Silent;
    const auto finish = [&](RaiseOutcome reached) {
        if (!done) {
            done = true;
            outcome = reached;
            loop.quit();
        }
    };
    connectEvent(&socket, &QLocalSocket::connected, &loop, [&] { socket.write(kRequest); });
    connectEvent(&socket, &QLocalSocket::readyRead, &loop, [&] {
        const QByteArray line = lineOn(socket);
        if (line == kForward) {
            finish(RaiseOutcome::Forward);
        } else if (line == kBehind) {
            finish(RaiseOutcome::Behind);
        } else if (!line.isEmpty() || socket.bytesAvailable() > kLongestLine) {
            finish(RaiseOutcome::Silent);
        }
    });
    connectEvent(&socket, &QLocalSocket::errorOccurred, &loop,
                 [&](QLocalSocket::LocalSocketError error) {
                     const bool notYet = error == QLocalSocket::ServerNotFoundError ||
                                         error == QLocalSocket::ConnectionRefusedError;
                     if (waitForListener && notYet) {
                         again.start(std::chrono::milliseconds(100));
                     } else {
                         finish(RaiseOutcome::Silent);
                     }
                 });
    connectEvent(&again, &QTimer::timeout, &loop, [&] { socket.connectToServer(name); });
    connectEvent(&deadline, &QTimer::timeout, &loop, [&] { finish(RaiseOutcome::Silent); });
    deadline.start(patience);
    socket.connectToServer(name);
    if (!done) {
        loop.exec();
    }
    socket.abort();
    return outcome;
}

void removeStaleRaiseListener(const QString& folder)
{
    QLocalServer::removeServer(raiseListenerName(folder));
}

} // namespace kit
