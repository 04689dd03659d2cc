#include "desk/ServerDialog.h"

#include "desk/TaskPanel.h"
#include "registry/server/ServerLogin.h"
#include "ui/kit/EventEntry.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ServerDialog::ServerDialog(const Desk::ServerLogin& suggested, QWidget* parent)
    : QDialog(parent), m_host(new QLineEdit(suggested.address.host, this)),
      m_port(new QLineEdit(suggested.address.port, this)),
      m_database(new QLineEdit(suggested.address.database, this)),
      m_user(new QLineEdit(suggested.address.user, this)),
      m_password(new QLineEdit(suggested.password, this)),
      m_keepPassword(new QCheckBox(QStringLiteral("Со&хранить пароль в файле паролей"), this)),
      m_move(nullptr)
{
    setWindowTitle(QStringLiteral("Перенести реестр на сервер"));
    m_host->setObjectName(QStringLiteral("host"));
    m_port->setObjectName(QStringLiteral("port"));
    m_database->setObjectName(QStringLiteral("database"));
    m_user->setObjectName(QStringLiteral("user"));
    m_password->setObjectName(QStringLiteral("password"));
    m_keepPassword->setObjectName(QStringLiteral("keepPassword"));
    m_port->setValidator(new QIntValidator(1, 65535, m_port));
    m_password->setEchoMode(QLineEdit::Password);
    m_keepPassword->setChecked(suggested.keepPassword);

    QLabel* about = plainLabel(this);
    about->setText(QStringLiteral(
        "Записи реестра будут скопированы на сервер PostgreSQL и сверены с файлом; только после "
        "этого файл реестра станет ссылкой на сервер, а сам реестр сохранится резервной копией. "
        "База данных на сервере должна быть создана заранее и пуста."));
    QLabel* passwordNote = plainLabel(this);
    passwordNote->setText(
        QStringLiteral("Пароль нужен, если сервер его спрашивает. В ссылке он не хранится: без "
                       "сохранения он служит только этому переносу, и Lorven сможет соединяться "
                       "с сервером, только если пароль записан в файл паролей %1 (или сервер "
                       "пускает без пароля).")
            .arg(QDir::toNativeSeparators(registry::passwordFilePath())));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Сервер:"), m_host);
    form->addRow(QStringLiteral("&Порт:"), m_port);
    form->addRow(QStringLiteral("&База данных:"), m_database);
    form->addRow(QStringLiteral("По&льзователь:"), m_user);
    form->addRow(QStringLiteral("Пар&оль:"), m_password);
    form->addRow(QString(), m_keepPassword);

    auto* buttons = new QDialogButtonBox(this);
    m_move = buttons->addButton(QStringLiteral("П&еренести"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("О&тмена"), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(about);
    layout->addLayout(form);
    layout->addWidget(passwordNote);
    layout->addWidget(buttons);

    kit::connectEvent(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    kit::connectEvent(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QLineEdit* edit : {m_database, m_user, m_password}) {
        kit::connectEvent(edit, &QLineEdit::textChanged, this, &ServerDialog::follow);
    }
    follow();
}

Desk::ServerLogin ServerDialog::login() const
{
    Desk::ServerLogin login;
    login.address = {m_host->text().trimmed(), m_port->text().trimmed(),
                     m_database->text().trimmed(), m_user->text().trimmed()};
    login.password = m_password->text();
    login.keepPassword = m_keepPassword->isChecked() && !login.password.isEmpty();
    return login;
}

void ServerDialog::follow()
{
    m_move->setEnabled(!m_database->text().trimmed().isEmpty() &&
                       !m_user->text().trimmed().isEmpty());
    // Nothing to keep without a password.
    m_keepPassword->setEnabled(!m_password->text().isEmpty());
}
