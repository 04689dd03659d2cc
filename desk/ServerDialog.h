#pragma once

#include "desk/Desk.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// Asks where to move the registry: the server's host and port, the database, the user and,
// when the server wants one, the password, with the user's consent to keep it in libpq's
// password file (off until the user ticks it). «Перенести» stays disabled until the
// database and the user are given.
class ServerDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ServerDialog(const Desk::ServerLogin& suggested, QWidget* parent = nullptr);

    Desk::ServerLogin login() const;

private:
    void follow();

    QLineEdit* m_host;
    QLineEdit* m_port;
    QLineEdit* m_database;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QCheckBox* m_keepPassword;
    QPushButton* m_move;
};
