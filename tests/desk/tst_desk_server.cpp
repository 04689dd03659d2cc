// The registry page's moves onto a PostgreSQL server and back: the server asked through the
// real dialog, typed into, the password kept in libpq's password file only with the user's
// consent, the move run and told, where the registry lives said; a server that is down told
// with what to do; a registry moved back leaves its database free for the next move; the
// import and backups pages at work on the registry there. The server is the suites' own
// (tests/support/PgServer), checked with psql.

#include "desk/BackupsPage.h"
#include "desk/CheckPage.h"
#include "desk/ImportPage.h"
#include "desk/RegistryPage.h"
#include "desk/ServerDialog.h"
#include "desk/TaskPanel.h"
#include "registry/server/ServerRegistry.h"
#include "tests/desk/DeskFixture.h"
#include "tests/support/BoxAnswers.h"
#include "tests/support/PgServer.h"
#include "tests/support/ToolFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <sys/stat.h>

using toolfixture::Row;

namespace {

QString labelText(QWidget& page, const char* name)
{
    auto* label = page.findChild<QLabel*>(QString::fromLatin1(name));
    if (!label) {
        qFatal("no label '%s'", name);
    }
    return label->text();
}

QPushButton& button(QWidget& widget, const QString& text)
{
    for (auto* found : widget.findChildren<QPushButton*>()) {
        if (found->text().remove(u'&') == text) {
            return *found;
        }
    }
    qFatal("no button '%s'", qPrintable(text));
}

RegistryPage& registryPage(DeskFixture& fixture)
{
    fixture.window().showTask(QStringLiteral("Найти"));
    return fixture.page<RegistryPage>(QStringLiteral("Реестр"));
}

// The value of `keyword` in a connection string of plain words.
QString conninfoValue(const QString& conninfo, const QString& keyword)
{
    for (const QString& part : conninfo.split(u' ')) {
        if (part.startsWith(keyword + u'=')) {
            return part.mid(keyword.size() + 1);
        }
    }
    return {};
}

// Types `text` into the dialog's edit named `name` in place of what it holds.
void retype(QWidget& dialog, const char* name, const QString& text)
{
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
    if (!edit) {
        qFatal("no edit '%s'", name);
    }
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

int modeOf(const QString& path)
{
    struct stat status
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0
               ? static_cast<int>(status.st_mode & 07777)
               : -1;
}

const QList<Row> kRows{
    {QStringLiteral("ОАО «Вектор»"),
     QStringLiteral("Москва"),
     QStringLiteral("ИНН 7701\r\nКПП 1"),
     QStringLiteral("+7 495 123-45-67"),
     {},
     {}},
    {QStringLiteral("<b>Ромашка</b>"), QStringLiteral("Тула"), {}, {}, {}, QStringLiteral("a\tb")},
    {QStringLiteral("ИП Петров"), {}, {}, {}, QStringLiteral("8 800"), {}},
};

} // namespace

class TestDeskServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void movesToTheServer_data();
    void movesToTheServer();
    void movesBackToTheFile_data();
    void movesBackToTheFile();
    void aServerThatIsDownIsToldWithWhatToDo_data();
    void aServerThatIsDownIsToldWithWhatToDo();
    void importsAndRestoresOnTheServer();
    void checkSaysWhatTheServerLacks();

private:
    // Answers the desk's question for a server through the real dialog, as a user types it:
    // the server's socket folder, its database and user from `conninfo`, the password, and the
    // consent to keep it ticked by a key when `keep`. Records whether the consent was ticked
    // before the user touched it.
    void answerServer(DeskFixture& fixture, const QString& conninfo, const QString& password,
                      bool keep);

    QTemporaryDir m_user; // the user's home while the suite runs
    std::unique_ptr<PgServer> m_server;
    bool m_consentOffered = false;
};

void TestDeskServer::initTestCase()
{
    QVERIFY(m_user.isValid());
    qputenv("HOME", m_user.filePath(QStringLiteral("home")).toLocal8Bit());
    QVERIFY(QDir().mkpath(m_user.filePath(QStringLiteral("home"))));
    m_server = std::make_unique<PgServer>();
    QVERIFY2(m_server->failure().isEmpty(), qPrintable(m_server->failure()));
}

void TestDeskServer::init()
{
    // Each case its own password file, missing until a case makes it.
    static int passwordFiles = 0;
    qputenv("PGPASSFILE",
            m_user.filePath(QStringLiteral("pgpass-%1").arg(++passwordFiles)).toLocal8Bit());
}

void TestDeskServer::answerServer(DeskFixture& fixture, const QString& conninfo,
                                  const QString& password, bool keep)
{
    fixture.askServer = [this, conninfo, password, keep](QWidget* parent,
                                                         Desk::ServerLogin& login) {
        ServerDialog dialog(login, parent);
        dialog.show();
        auto* consent = dialog.findChild<QCheckBox*>(QStringLiteral("keepPassword"));
        m_consentOffered = consent->isChecked();
        retype(dialog, "host", conninfoValue(conninfo, QStringLiteral("host")));
        retype(dialog, "database", conninfoValue(conninfo, QStringLiteral("dbname")));
        retype(dialog, "user", conninfoValue(conninfo, QStringLiteral("user")));
        retype(dialog, "password", password);
        if (keep) {
            consent->setFocus();
            QTest::keyClick(consent, Qt::Key_Space);
        }
        QTest::mouseClick(&button(dialog, QStringLiteral("Перенести")), Qt::LeftButton);
        if (dialog.result() != QDialog::Accepted) {
            return false;
        }
        login = dialog.login();
        return true;
    };
}

void TestDeskServer::movesToTheServer_data()
{
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QByteArray>("before"); // the password file before; null: none
    QTest::addColumn<QByteArray>("after");  // and after, %1 standing for the socket's folder
    const QByteArray others = "# office\n*:*:*:*:other\n";
    QTest::newRow("kept in a new file")
        << true << QByteArray() << QByteArray("%1:5432:registry%2:lorven:p\\:a\\\\ss\n");
    // The line for this server goes first, its older one is dropped, every other line stays.
    QTest::newRow("kept among others")
        << true << QByteArray(others + "%1:5432:registry%2:lorven:old\n")
        << QByteArray("%1:5432:registry%2:lorven:p\\:a\\\\ss\n" + others);
    QTest::newRow("for this move only") << false << others << others;
    QTest::newRow("no file made") << false << QByteArray() << QByteArray();
}

void TestDeskServer::movesToTheServer()
{
    QFETCH(bool, keep);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    DeskFixture fixture;
    toolfixture::writeTable(fixture.tablePath(), kRows);
    const QString conninfo = m_server->freshDatabase();
    const QString host = conninfoValue(conninfo, QStringLiteral("host"));
    const QByteArray database = conninfoValue(conninfo, QStringLiteral("dbname")).mid(8).toUtf8();
    const QString passwords = registry::passwordFilePath();
    const auto filled = [&](QByteArray text) {
        return text.replace("%1", QFile::encodeName(host)).replace("%2", database);
    };
    if (!before.isNull()) {
        toolfixture::writeFile(passwords, filled(before));
        QVERIFY(QFile::setPermissions(passwords, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ReadOther));
    }
    RegistryPage& page = registryPage(fixture);
    QCOMPARE(labelText(page, "location"),
             QStringLiteral("в файле ") + QDir::toNativeSeparators(fixture.tablePath()));
    QVERIFY(!button(page, QStringLiteral("Вернуть реестр в файл")).isEnabled());

    answerServer(fixture, conninfo, QStringLiteral("p:a\\ss"), keep);
    QTest::mouseClick(&button(page, QStringLiteral("Перенести реестр на сервер…")), Qt::LeftButton);
    QVERIFY(!m_consentOffered);
    auto& panel = *page.findChild<TaskPanel*>();
    QVERIFY(DeskFixture::waitFor(panel));
    QVERIFY2(panel.succeeded(), qPrintable(panel.message()));

    QCOMPARE(m_server->psql(conninfo, QStringLiteral("SELECT count(*) FROM \"table\"")),
             QStringLiteral("3"));
    const QStringList backups =
        QDir(fixture.path(QStringLiteral("registry/backups"))).entryList({QStringLiteral("*.db")});
    QCOMPARE(backups.size(), 1);
    QCOMPARE(
        toolfixture::readRows(fixture.path(QStringLiteral("registry/backups/")) + backups.front()),
        kRows);
    QVERIFY2(panel.message().contains(QStringLiteral("записей 3")) &&
                 panel.message().contains(QStringLiteral("контрольная сумма")) &&
                 panel.message().contains(backups.front()),
             qPrintable(panel.message()));
    // The password is in no link, and in the password file only with consent.
    const std::optional<ServerLink> link = registry::serverLinkOf(fixture.tablePath());
    QVERIFY(link);
    for (const auto& [keyword, value] : link->parameters) {
        QVERIFY2(keyword != u"password" && !value.contains(QStringLiteral("p:a")),
                 qPrintable(keyword));
    }
    if (after.isNull()) {
        QVERIFY(!QFileInfo::exists(passwords));
    } else {
        QCOMPARE(toolfixture::readFile(passwords), filled(after));
        QCOMPARE(modeOf(passwords), keep ? 0600 : 0604);
    }
    QTRY_COMPARE(labelText(page, "location"),
                 QStringLiteral("на сервере %1:5432, база registry%2, пользователь lorven")
                     .arg(host, QString::fromUtf8(database)));
    QVERIFY(!button(page, QStringLiteral("Перенести реестр на сервер…")).isEnabled());
    QVERIFY(button(page, QStringLiteral("Вернуть реестр в файл")).isEnabled());
}

void TestDeskServer::movesBackToTheFile_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("confirmed") << QStringLiteral("Yes");
    QTest::newRow("declined") << QStringLiteral("No");
}

void TestDeskServer::movesBackToTheFile()
{
    QFETCH(QString, answer);
    DeskFixture fixture;
    toolfixture::writeTable(fixture.tablePath(), kRows);
    const QString conninfo = m_server->freshDatabase();
    QCOMPARE(toolfixture::runTool(
                 {QStringLiteral("move-to-server"), QStringLiteral("table.db"), conninfo},
                 fixture.path(QStringLiteral("registry")))
                 .exitCode,
             0);
    // Another client changes a record meanwhile.
    m_server->psql(conninfo, QStringLiteral("UPDATE \"table\" SET Adress = 'psql' WHERE id = 3"));
    RegistryPage& page = registryPage(fixture);
    QVERIFY(labelText(page, "location").startsWith(QStringLiteral("на сервере ")));

    BoxAnswers boxes({answer});
    QTest::mouseClick(&button(page, QStringLiteral("Вернуть реестр в файл")), Qt::LeftButton);
    QVERIFY(boxes.allAnswered());
    QVERIFY2(boxes.texts.front().contains(QDir::toNativeSeparators(fixture.tablePath())),
             qPrintable(boxes.texts.front()));
    auto& panel = *page.findChild<TaskPanel*>();
    if (answer == u"No") {
        QVERIFY(!panel.isRunning());
        QVERIFY(registry::serverLinkOf(fixture.tablePath()));
        QCOMPARE(m_server->psql(conninfo, QStringLiteral("SELECT count(*) FROM \"table\"")),
                 QStringLiteral("3"));
        return;
    }
    QVERIFY(DeskFixture::waitFor(panel));
    QVERIFY2(panel.succeeded(), qPrintable(panel.message()));
    QVERIFY2(panel.message().contains(QStringLiteral("записей 3")) &&
                 panel.message().contains(QStringLiteral("контрольная сумма")),
             qPrintable(panel.message()));
    QList<Row> expected = kRows;
    expected[2][1] = QStringLiteral("psql");
    QCOMPARE(toolfixture::readRows(fixture.tablePath()), expected);
    QTRY_COMPARE(labelText(page, "location"),
                 QStringLiteral("в файле ") + QDir::toNativeSeparators(fixture.tablePath()));

    // The database that held it takes the registry again.
    answerServer(fixture, conninfo, QString(), false);
    QTest::mouseClick(&button(page, QStringLiteral("Перенести реестр на сервер…")), Qt::LeftButton);
    QVERIFY(DeskFixture::waitFor(panel));
    QVERIFY2(panel.succeeded(), qPrintable(panel.message()));
    QCOMPARE(m_server->psql(conninfo, QStringLiteral("SELECT Adress FROM \"table\" WHERE id = 3")),
             QStringLiteral("psql"));
}

void TestDeskServer::aServerThatIsDownIsToldWithWhatToDo_data()
{
    QTest::addColumn<bool>("back");
    QTest::newRow("there") << false;
    QTest::newRow("back") << true;
}

void TestDeskServer::aServerThatIsDownIsToldWithWhatToDo()
{
    QFETCH(bool, back);
    DeskFixture fixture;
    toolfixture::writeTable(fixture.tablePath(), kRows);
    const QString conninfo = m_server->freshDatabase();
    if (back) {
        QCOMPARE(toolfixture::runTool(
                     {QStringLiteral("move-to-server"), QStringLiteral("table.db"), conninfo},
                     fixture.path(QStringLiteral("registry")))
                     .exitCode,
                 0);
    }
    RegistryPage& page = registryPage(fixture);
    QVERIFY(m_server->stop());
    // Started again whatever the case finds, for the cases after it.
    const std::shared_ptr<void> restart(nullptr, [this](void*) { m_server->start(); });

    BoxAnswers boxes(back ? QStringList{QStringLiteral("Yes")} : QStringList());
    answerServer(fixture, conninfo, QString(), false);
    QTest::mouseClick(&button(page, back ? QStringLiteral("Вернуть реестр в файл")
                                         : QStringLiteral("Перенести реестр на сервер…")),
                      Qt::LeftButton);
    auto& panel = *page.findChild<TaskPanel*>();
    QVERIFY(DeskFixture::waitFor(panel));
    QVERIFY(!panel.succeeded());
    const QString told = panel.message();
    QVERIFY2(told.contains(QStringLiteral("Нет связи с сервером")) &&
                 told.contains(QStringLiteral("сервер PostgreSQL запущен")) &&
                 told.contains(back ? QStringLiteral("Реестр остался на сервере")
                                    : QStringLiteral("Файл реестра не изменён")),
             qPrintable(told));
    // Where the registry was, it stays.
    if (back) {
        QVERIFY(registry::serverLinkOf(fixture.tablePath()));
    } else {
        QCOMPARE(toolfixture::readRows(fixture.tablePath()), kRows);
    }
}

// On a registry moved to the server, the import page loads a file, the row that is a firm the
// server holds listed and skipped, a backup kept first; the backups page puts that backup back,
// weighing it by the server's count, and no id handed out is handed out again.
void TestDeskServer::importsAndRestoresOnTheServer()
{
    DeskFixture fixture;
    toolfixture::writeTable(fixture.tablePath(), kRows);
    const QString conninfo = m_server->freshDatabase();
    QCOMPARE(registry::moveToServer(fixture.tablePath(), conninfo).records, 3);
    const QString backups = fixture.path(QStringLiteral("registry/backups"));
    const auto backupFiles = [&] { return QDir(backups).entryList({"*.db"}, QDir::Files); };
    const QStringList movedKept = backupFiles();

    toolfixture::writeFile(fixture.path(QStringLiteral("in.csv")),
                           "Name;Tel1\r\nВектор-2;8 (495) 123-45-67\r\nООО Новая;\r\n");
    auto& importPage = fixture.page<ImportPage>(QStringLiteral("Загрузить из таблицы"));
    auto* panel = importPage.findChild<TaskPanel*>();
    auto* load = importPage.findChild<QPushButton*>(QStringLiteral("load"));
    auto* duplicates = importPage.findChild<QListWidget*>(QStringLiteral("duplicates"));
    QVERIFY(panel && load && duplicates);
    fixture.chosenFiles << fixture.path(QStringLiteral("in.csv"));
    QVERIFY(DeskFixture::click(*importPage.findChild<QPushButton*>(QStringLiteral("chooseFile"))));
    QVERIFY(DeskFixture::waitFor(*panel));
    QVERIFY(DeskFixture::click(*load)); // lists the rows the registry holds, writes nothing
    QVERIFY(DeskFixture::waitFor(*panel));
    QVERIFY2(panel->succeeded(), qPrintable(panel->message()));
    QCOMPARE(duplicates->count(), 1);
    QVERIFY2(duplicates->item(0)->text().startsWith(QStringLiteral("Строка 2: «Вектор-2»")),
             qPrintable(duplicates->item(0)->text()));
    QVERIFY(DeskFixture::click(*load));
    QVERIFY(DeskFixture::waitFor(*panel));
    QVERIFY2(panel->succeeded(), qPrintable(panel->message()));
    QVERIFY2(panel->message().startsWith(QStringLiteral(
                 "Добавлено записей: 1. Пропущено строк, которые уже есть в реестре: 1.")),
             qPrintable(panel->message()));
    QCOMPARE(m_server->psql(conninfo, "SELECT count(*), max(id), (SELECT Name FROM \"table\" "
                                      "WHERE id = 4) FROM \"table\""),
             QStringLiteral("4|4|ООО Новая"));
    // The backup before the load is an ordinary table file of the server's records.
    QStringList beforeImport = backupFiles();
    for (const QString& name : movedKept) {
        beforeImport.removeOne(name);
    }
    QCOMPARE(beforeImport.size(), 1);
    QCOMPARE(toolfixture::readRows(backups + u'/' + beforeImport.front()), kRows);

    auto& backupsPage = fixture.page<BackupsPage>(QStringLiteral("Резервные копии"));
    QTreeWidget& list = *backupsPage.list();
    QTRY_COMPARE(list.topLevelItemCount(), 2);
    int row = 0;
    while (
        !list.topLevelItem(row)->data(0, Qt::UserRole).toString().endsWith(beforeImport.front())) {
        QVERIFY(++row < list.topLevelItemCount());
    }
    const QRect rect = list.visualItemRect(list.topLevelItem(row));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
    BoxAnswers boxes({QStringLiteral("Yes")});
    QVERIFY(DeskFixture::click(button(backupsPage, QStringLiteral("Восстановить…"))));
    QVERIFY(boxes.allAnswered());
    QVERIFY2(boxes.texts.constFirst().contains(
                 QStringLiteral("В реестре сейчас 4 записи, после восстановления будет 3 записи")),
             qPrintable(boxes.texts.constFirst()));
    QVERIFY(DeskFixture::waitFor(*backupsPage.panel()));
    QVERIFY2(backupsPage.panel()->succeeded(), qPrintable(backupsPage.panel()->message()));
    QCOMPARE(m_server->psql(conninfo, "SELECT count(*), max(id) FROM \"table\""),
             QStringLiteral("3|3"));
    QCOMPARE(m_server->psql(conninfo, "SELECT nextval('lorven_ids')"), QStringLiteral("5"));
    QStringList replaced = backupFiles();
    for (const QString& name : movedKept + beforeImport) {
        replaced.removeOne(name);
    }
    QCOMPARE(replaced.size(), 1);
    QCOMPARE(toolfixture::readRows(backups + u'/' + replaced.front()).size(), 4);
}

// A trigger dropped on the server: the check page says so, with advice for the server's
// administrator, since a backup holds the records only.
void TestDeskServer::checkSaysWhatTheServerLacks()
{
    DeskFixture fixture;
    toolfixture::writeTable(fixture.tablePath(), kRows);
    const QString conninfo = m_server->freshDatabase();
    QCOMPARE(registry::moveToServer(fixture.tablePath(), conninfo).records, 3);
    QCOMPARE(m_server->psql(conninfo, "DROP TRIGGER lorven_changed ON \"table\""), QString());
    auto& page = fixture.page<CheckPage>(QStringLiteral("Проверить"));
    QVERIFY(DeskFixture::click(button(page, QStringLiteral("Проверить"))));
    QVERIFY(DeskFixture::waitFor(*page.panel()));
    QVERIFY2(page.panel()->succeeded(), qPrintable(page.panel()->message()));
    QTreeWidget& list = *page.findings();
    QVERIFY(list.topLevelItemCount() > 0); // the demo rows' requisites follow
    QVERIFY2(list.topLevelItem(0)->text(0).contains(QStringLiteral("lorven_changed")),
             qPrintable(list.topLevelItem(0)->text(0)));
    QVERIFY2(list.topLevelItem(0)->text(1).contains(QStringLiteral("администратора сервера")),
             qPrintable(list.topLevelItem(0)->text(1)));
}

QTEST_MAIN(TestDeskServer)
#include "tst_desk_server.moc"
