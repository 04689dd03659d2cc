#pragma once

#include "desk/Desk.h"
#include "store/ServerLink.h"

#include <QWidget>
#include <optional>

class QPushButton;
class TaskPanel;

// Where the registry lives, for the registry page: "в файле …" or "на сервере host:port, база
// …, пользователь …" (never a password: a link holds none).
QString whereTheRegistryLives(const QString& table, const std::optional<ServerLink>& link);

// The registry page's moves: «Перенести реестр на сервер…» asks for the server (Desk's
// askServer) and moves the registry there, «Вернуть реестр в файл» asks to confirm and moves
// it back; each runs off the interface thread, tells what was compared and what was kept, and
// tells the pages that the registry changed.
class ServerMovePanel : public QWidget
{
    Q_OBJECT

public:
    explicit ServerMovePanel(Desk& desk, QWidget* parent = nullptr);

    // Offers the move that fits the registry as it is now: none when there is no table file
    // (`there` false) or one is under way.
    void offer(bool there, bool onServer);

    TaskPanel& panel() { return *m_panel; }

private:
    void moveToServer();
    void moveToFile();
    void follow();

    Desk& m_desk;
    QPushButton* m_toServer;
    QPushButton* m_toFile;
    TaskPanel* m_panel;
    bool m_there = false;
    bool m_onServer = false;
    // What the user typed last, offered again after a failure (the password never).
    Desk::ServerLogin m_last;
};
