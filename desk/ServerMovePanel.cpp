#include "desk/ServerMovePanel.h"

#include "desk/TaskPanel.h"
#include "registry/core/Progress.h"
#include "registry/server/ServerRegistry.h"
#include "ui/kit/EventEntry.h"
#include "ui/kit/MessageBoxes.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString recordsText(qint64 count)
{
    return QLocale(QLocale::Russian, QLocale::Russia).toString(count);
}

// What to do about a failed move, by what failed.
QString advice(registry::MoveTrouble trouble, bool back)
{
    using registry::MoveTrouble;
    switch (trouble) {
    case MoveTrouble::Unreachable:
        return QStringLiteral("Нет связи с сервером или сервер не пустил этого пользователя. "
                              "Проверьте, что сервер PostgreSQL запущен и доступен с этого "
                              "компьютера, что сервер, порт, база данных и пользователь указаны "
                              "верно и что вход этому пользователю разрешён, затем повторите.");
    case MoveTrouble::PasswordMissing:
        return back ? QStringLiteral("Сервер спрашивает пароль, а в файле паролей %1 его нет. "
                                     "Запишите его туда и повторите.")
                          .arg(QDir::toNativeSeparators(registry::passwordFilePath()))
                    : QStringLiteral("Сервер спрашивает пароль, а он не указан и не записан в "
                                     "файле паролей. Повторите перенос и введите пароль.");
    case MoveTrouble::PasswordRefused:
        return QStringLiteral("Сервер не принял вход с этим паролем. Проверьте пароль и имя "
                              "пользователя и повторите.");
    case MoveTrouble::RegistryThere:
        return QStringLiteral("В этой базе данных на сервере уже есть реестр. Укажите другую, "
                              "пустую базу данных.");
    case MoveTrouble::NotAllowed:
        return QStringLiteral("Этому пользователю не разрешено создавать или менять таблицы в "
                              "этой базе данных. Попросите администратора сервера дать ему такое "
                              "право или укажите другого пользователя.");
    case MoveTrouble::Locked:
        return QStringLiteral("Другая программа сейчас работает с реестром на сервере. Повторите "
                              "через несколько секунд.");
    case MoveTrouble::Lost:
        return QStringLiteral("Связь с сервером потеряна во время переноса. Проверьте сеть и "
                              "повторите.");
    case MoveTrouble::DiskFull:
        return QStringLiteral("На сервере не хватает места. Попросите администратора сервера "
                              "освободить место и повторите.");
    case MoveTrouble::Other:
        break;
    }
    return QStringLiteral("Повторите; если ошибка не пройдёт, сообщите её текст администратору "
                          "сервера.");
}

} // namespace

QString whereTheRegistryLives(const QString& table, const std::optional<ServerLink>& link)
{
    if (!link) {
        return QStringLiteral("в файле %1").arg(QDir::toNativeSeparators(table));
    }
    QString host;
    QString port;
    QString database;
    QString user;
    for (const auto& [keyword, value] : link->parameters) {
        if (keyword == u"host" || (keyword == u"hostaddr" && host.isEmpty())) {
            host = value;
        } else if (keyword == u"port") {
            port = value;
        } else if (keyword == u"dbname") {
            database = value;
        } else if (keyword == u"user") {
            user = value;
        }
    }
    QString said = QStringLiteral("на сервере %1")
                       .arg(host.isEmpty() ? QStringLiteral("этого компьютера") : host);
    if (!port.isEmpty()) {
        said += u':' + port;
    }
    if (!database.isEmpty()) {
        said += QStringLiteral(", база %1").arg(database);
    }
    if (!user.isEmpty()) {
        said += QStringLiteral(", пользователь %1").arg(user);
    }
    return said;
}

ServerMovePanel::ServerMovePanel(Desk& desk, QWidget* parent)
    : QWidget(parent), m_desk(desk),
      m_toServer(new QPushButton(QStringLiteral("Перенест&и реестр на сервер…"), this)),
      m_toFile(new QPushButton(QStringLiteral("Вернуть реестр в фай&л"), this)),
      m_panel(new TaskPanel(desk, this))
{
    m_last.address.host = QStringLiteral("localhost");
    m_last.address.port = QStringLiteral("5432");
    m_last.address.user = qEnvironmentVariable("USER");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_toServer);
    buttons->addWidget(m_toFile);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(m_panel);

    kit::connectEvent(m_toServer, &QPushButton::clicked, this, &ServerMovePanel::moveToServer);
    kit::connectEvent(m_toFile, &QPushButton::clicked, this, &ServerMovePanel::moveToFile);
    kit::connectEvent(m_panel, &TaskPanel::runningChanged, this, &ServerMovePanel::follow);
    kit::connectEvent(m_panel, &TaskPanel::finished, this, [this](bool succeeded) {
        if (succeeded) {
            emit m_desk.registryChanged(); // the pages read it where it is now
        }
    });
    follow();
}

void ServerMovePanel::offer(bool there, bool onServer)
{
    m_there = there;
    m_onServer = onServer;
    follow();
}

void ServerMovePanel::follow()
{
    const bool idle = !m_panel->isRunning();
    m_toServer->setEnabled(idle && m_there && !m_onServer);
    m_toFile->setEnabled(idle && m_there && m_onServer);
}

void ServerMovePanel::moveToServer()
{
    if (m_panel->isRunning()) {
        return;
    }
    Desk::ServerLogin login = m_last;
    if (!m_desk.seams().askServer(this, login)) {
        return;
    }
    m_last = login;
    m_last.password.clear();
    m_last.keepPassword = false;
    const QString table = m_desk.tablePath();
    m_panel->start(
        QStringLiteral("Перенос реестра на сервер…"),
        [table, login](registry::Progress&) {
            registry::Moved moved;
            try {
                moved = registry::moveToServer(table, registry::conninfoOf(login.address),
                                               login.password);
            } catch (const registry::ServerMoveError& error) {
                throw registry::RegistryError(
                    QStringLiteral("%1\n%2 Файл реестра не изменён.")
                        .arg(QString::fromUtf8(error.what()), advice(error.trouble(), false)));
            }
            QString message =
                QStringLiteral("Реестр перенесён на сервер: записей %1; их число и контрольная "
                               "сумма на сервере совпали с файлом. Файл реестра теперь ссылка на "
                               "сервер, а прежний файл сохранён как резервная копия %2.")
                    .arg(recordsText(moved.records), QDir::toNativeSeparators(moved.keptAs));
            if (login.keepPassword) {
                try {
                    registry::rememberPassword(login.address, login.password);
                    message += QStringLiteral("\nПароль сохранён в файле паролей %1; читать его "
                                              "можете только вы.")
                                   .arg(QDir::toNativeSeparators(registry::passwordFilePath()));
                } catch (const registry::RegistryError& error) {
                    message += QStringLiteral("\nНо пароль сохранить не удалось: %1. Пока его нет "
                                              "в файле паролей, Lorven не соединится с сервером: "
                                              "проверьте права на файл и его папку и запишите "
                                              "пароль туда.")
                                   .arg(QString::fromUtf8(error.what()));
                }
            } else if (!login.password.isEmpty()) {
                message += QStringLiteral("\nПароль нигде не сохранён. Если сервер спрашивает "
                                          "его, Lorven соединится с сервером, только когда "
                                          "пароль будет записан в файл паролей %1.")
                               .arg(QDir::toNativeSeparators(registry::passwordFilePath()));
            }
            return TaskPanel::Outcome{message, {}};
        },
        TaskPanel::Stop::NotOffered);
}

void ServerMovePanel::moveToFile()
{
    if (m_panel->isRunning()) {
        return;
    }
    const QString table = m_desk.tablePath();
    QString where;
    try {
        where = whereTheRegistryLives(table, registry::serverLinkOf(table));
    } catch (const registry::RegistryError& error) {
        kit::tell(this, QStringLiteral("Вернуть реестр в файл"), QString::fromUtf8(error.what()),
                  kit::Tone::Warning);
        return;
    }
    if (!kit::confirm(this, QStringLiteral("Вернуть реестр в файл"),
                      QStringLiteral("Перенести реестр, который хранится %1, обратно в файл %2?\n\n"
                                     "Записи будут прочитаны с сервера и сверены; таблица на "
                                     "сервере будет переименована, и другие ссылки на неё "
                                     "перестанут работать.")
                          .arg(where, QDir::toNativeSeparators(table)))) {
        return;
    }
    m_panel->start(
        QStringLiteral("Перенос реестра с сервера в файл…"),
        [table](registry::Progress&) {
            registry::Moved moved;
            try {
                moved = registry::moveToFile(table);
            } catch (const registry::ServerMoveError& error) {
                throw registry::RegistryError(
                    QStringLiteral("%1\n%2 Реестр остался на сервере.")
                        .arg(QString::fromUtf8(error.what()), advice(error.trouble(), true)));
            }
            return TaskPanel::Outcome{
                QStringLiteral("Реестр возвращён в файл %1: записей %2; их число и контрольная "
                               "сумма совпали с сервером. Таблица на сервере переименована, "
                               "другие ссылки на неё больше не работают.")
                    .arg(QDir::toNativeSeparators(table), recordsText(moved.records)),
                {}};
        },
        TaskPanel::Stop::NotOffered);
}
