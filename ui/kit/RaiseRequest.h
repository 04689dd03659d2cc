#pragma once

#include <QObject>
#include <QString>
#include <chrono>

class QLocalServer;
class QLocalSocket;
class QWidget;

// How another start of a program brings the window of the copy that runs on a folder to the
// front, rather than running a second copy beside it. The copy that runs listens on a local
// socket in the user's own runtime folder, open to that user alone, named by a hash of the
// folder's canonical path: no character of the path reaches the name, and every spelling of
// the folder finds the same copy. A request is one line, and so is the answer, which says
// whether one of the copy's windows is active once it was brought forward.
namespace kit {

// The local socket's name for folder (a path: QLocalServer and QLocalSocket take it as it is).
QString raiseListenerName(const QString& folder);

// Listens, for as long as it lives, for requests to bring window to the front: restored when
// minimized (its other state kept), raised and activated, and a modal window open above it
// after it; nothing else of it changes. Where another copy listens on the folder already, or
// no socket can be made, it does not listen, and says nothing; the name that a copy which ended
// abnormally left behind is taken over.
class RaiseListener : public QObject
{
public:
    RaiseListener(QWidget& window, const QString& folder, QObject* parent = nullptr);
    ~RaiseListener() override;
    RaiseListener(const RaiseListener&) = delete;
    RaiseListener& operator=(const RaiseListener&) = delete;

    bool isListening() const;

private:
    void take();
    void read(QLocalSocket* socket);
    void comeForward();

    QWidget& m_window;
    QLocalServer* m_server;
};

enum class RaiseOutcome
{
    Forward, // a copy's window came forward and is the active one
    Behind,  // a copy answered, but none of its windows could be made active
    Silent,  // nothing listens on the folder, or what listens did not answer in time
};

// Asks the copy that runs on folder to bring its window forward, and waits up to `patience` for
// its answer, running a local event loop meanwhile. Unless `waitForListener`, a name that
// nothing listens on is Silent at once; with it, the name is tried again until then, for a copy
// that is still starting.
RaiseOutcome askToRaise(const QString& folder, std::chrono::milliseconds patience,
                        bool waitForListener);

// Removes the name that a copy which ended abnormally left behind, where the system would keep
// it (a listener takes such a name over on Unix). Only for a caller that knows that no copy
// runs on folder: it removes a live copy's name as well.
void removeStaleRaiseListener(const QString& folder);

} // namespace kit
