#include "store/PgConnection.h"
#include "store/ServerLink.h"
#include "store/ServerTable.h"
#include "store/Unit2.h"
#include "tests/support/PgServer.h"
#include "tests/support/ToolFixture.h"
#include "tests/support/UiFixture.h"
#include "ui/kit/DatePicker.h"
#include "ui/kit/Label.h"
#include "ui/kit/ListBox.h"
#include "ui/kit/MessageBoxes.h"
#include "ui/kit/RaiseRequest.h"
#include "ui/kit/StatusBar.h"
#include "ui/main/Unit1.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <memory>

using uifixture::pressOpenBase;
using uifixture::WorkingDirectory;

namespace {

// What start-up had left when the loop ran or the last-chance report came.
struct Observed
{
    bool mainWindowVisible = false;
    bool anyWindowVisible = false;
    bool dataModuleExists = false;
    bool tableOpen = false;
    QString status;
    QDate date;
    int listed = -1;
    QString countLabel;
    QString numberLabel;
};

Observed observe()
{
    Observed seen;
    for (const QWidget* window : QApplication::topLevelWidgets())
        seen.anyWindowVisible = seen.anyWindowVisible || window->isVisible();
    seen.dataModuleExists = DataModule2 != nullptr;
    seen.tableOpen = DataModule2 && DataModule2->Table1->Active();
    if (Form1) {
        seen.mainWindowVisible = Form1->isVisible();
        seen.status = Form1->StatusBar1->panelText();
        seen.date = Form1->DateTimePicker1->date();
        seen.listed = Form1->ListBox1->count();
        seen.countLabel = Form1->Label1->caption();
        seen.numberLabel = Form1->Label4->caption();
    }
    return seen;
}

// The report's text with the code's location made "<address>".
QString withoutAddress(const QString& report)
{
    static const QRegularExpression address(QStringLiteral("(?<= at )[0-9A-F]{8}(?=\\.\\r\\n)"));
    return QString(report).replace(address, QStringLiteral("<address>"));
}

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

    // A server that wants a password, made at the first case that needs it, with one registry.
    std::unique_ptr<PgServer> m_passwordServer;
    QString m_conninfo;
    static constexpr char kPassword[] = "s3cret:pass";

    // Starts the server and makes its registry of two firms, once; returns why it failed.
    QString startPasswordServer()
    {
        if (m_passwordServer)
            return m_passwordServer->failure();
        m_passwordServer = std::make_unique<PgServer>(QString::fromLatin1(kPassword));
        if (!m_passwordServer->failure().isEmpty())
            return m_passwordServer->failure();
        m_conninfo = m_passwordServer->freshDatabase();
        auto parameters = parseServerLink(m_conninfo).parameters;
        parameters.emplace_back(QStringLiteral("password"), QString::fromLatin1(kPassword));
        PgConnection connection(parameters);
        ServerTable::createSchema(connection, QStringLiteral("table"));
        connection.exec(R"(INSERT INTO "table" (Name) VALUES ('Alpha'), ('Beta'))");
        return QString();
    }

    // libpq's password file as a clerk writes it (host:port:database:user:password, a colon in
    // the password escaped), readable by its owner only unless othersRead; none for no password.
    static bool writePasswordFile(const QString& path, const QString& password, bool othersRead)
    {
        if (password.isEmpty())
            return true;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("*:*:*:lorven:" + password.toUtf8().replace(":", "\\:") + "\n");
        file.close();
        return file.setPermissions(
            QFileDevice::ReadOwner | QFileDevice::WriteOwner |
            (othersRead ? QFileDevice::ReadOther : QFileDevice::Permissions()));
    }

private slots:
    void cleanup() { kit::setLastChanceSink({}); }

    void title_data()
    {
        QTest::addColumn<QString>("programFile");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "/usr/bin/lorven"
                               << "lorven";
        QTest::newRow("capitals, extension") << "C:/PROG/LORVEN.EXE"
                                             << "Lorven";
        QTest::newRow("cut at the first dot") << "/opt/my.prog.exe"
                                              << "my";
        QTest::newRow("mixed case") << "Project1.exe"
                                    << "Project1";
    }

    void title()
    {
        QFETCH(QString, programFile);
        QFETCH(QString, title);
        QCOMPARE(Application::titleFor(programFile), title);
    }

    void normalStartShowsTheMainWindowAndClosingItEndsWithZero()
    {
        const TableFixture table({QStringLiteral("Alpha"), QStringLiteral("Beta")});
        WorkingDirectory cwd(table.dir());

        Observed running;
        int status = -1;
        {
            Application application;
            QCOMPARE(kit::applicationTitle(), QStringLiteral("tst_startup"));
            QTimer::singleShot(0, [&running] {
                running = observe();
                Form1->close(); // the window's close box
            });
            status = application.run();
            QVERIFY(Form1 && DataModule2); // owned until the application object goes
        }
        QCOMPARE(status, 0);
        QVERIFY(running.mainWindowVisible);
        QVERIFY(running.tableOpen);
        QCOMPARE(running.status, pressOpenBase);
        QCOMPARE(running.date, QDate::currentDate());
        QCOMPARE(running.listed, 0);
        QCOMPARE(running.countLabel, QString());
        QCOMPARE(running.numberLabel, QString());
        QVERIFY(!Form1);
        QVERIFY(!DataModule2);
    }

    // While the loop runs, another start on the working folder (the menu's launcher) brings
    // the main window back from the taskbar; once the window has closed, nothing answers.
    void anotherStartOnTheFolderBringsTheMainWindowForward()
    {
        using namespace std::chrono_literals;
        const TableFixture table({QStringLiteral("Alpha")});
        WorkingDirectory cwd(table.dir());
        kit::RaiseOutcome outcome = kit::RaiseOutcome::Silent;
        bool minimized = false;
        bool restored = false;
        bool active = false;
        {
            Application application;
            QTimer::singleShot(0, [&] {
                Form1->showMinimized();
                minimized = QTest::qWaitFor([] { return Form1->isMinimized(); });
                outcome = kit::askToRaise(table.dir(), 5s, false);
                restored = !Form1->isMinimized() && Form1->isVisible();
                active = QApplication::activeWindow() == Form1;
                Form1->close();
            });
            QCOMPARE(application.run(), 0);
        }
        QVERIFY(minimized);
        QCOMPARE(outcome, kit::RaiseOutcome::Forward);
        QVERIFY(restored);
        QVERIFY(active);
        QCOMPARE(kit::askToRaise(table.dir(), 5s, false), kit::RaiseOutcome::Silent);
    }

    void failedStartReportsAndEndsWithOne_data()
    {
        // Empty: no table file at all; "folder": a folder in its place; else the file's schema.
        QTest::addColumn<QByteArray>("schema");
        QTest::addColumn<bool>("russian"); // under a Russian locale, else C
        QTest::addColumn<QString>("kind");
        // As reported; %1 is the table file's path, %2 its folder's.
        QTest::addColumn<QString>("message");
        const QByteArray noPrim(
            R"(CREATE TABLE "table" (id INTEGER PRIMARY KEY, Name VARCHAR(50), )"
            R"(Adress VARCHAR(50), Rek TEXT, Tel1 VARCHAR(50), Tel2 VARCHAR(50)))");
        const QByteArray otherTable("CREATE TABLE other (id INTEGER PRIMARY KEY, Name TEXT)");
        const QString restore =
            QStringLiteral("восстановите его из резервной копии командой «lorven-table restore»");

        QTest::newRow("no table.db") << QByteArray() << false << "EDBEngineError"
                                     << "unable to open database file\nFile: %1.";
        QTest::newRow("no table.db, Russian")
            << QByteArray() << true << "EDBEngineError"
            << "в папке %2 нет файла table.db: запустите Lorven из меню или из папки реестра\n"
               "File: %1.";
        QTest::newRow("a folder in its place")
            << QByteArray("folder") << false << "EDBEngineError"
            << "not a table file: a folder, device or pipe, not a regular file\nFile: %1.";
        QTest::newRow("a folder in its place, Russian")
            << QByteArray("folder") << true << "EDBEngineError"
            << "в папке %2 на месте файла table.db лежит папка, устройство или канал, а не файл "
               "таблицы: уберите его и " +
                   restore + "\nFile: %1.";
        QTest::newRow("no organization table") << otherTable << false << "EDBEngineError"
                                               << "no such table: table\nFile: %1.";
        QTest::newRow("no organization table, Russian")
            << otherTable << true << "EDBEngineError"
            << "в файле table.db в папке %2 нет таблицы организаций: это не файл реестра или он "
               "испорчен; " +
                   restore + "\nFile: %1.";
        QTest::newRow("no Prim field") << noPrim << false << "EDatabaseError"
                                       << "Table1: Field 'Prim' not found.";
        QTest::newRow("no Prim field, Russian")
            << noPrim << true << "EDatabaseError"
            << "Table1: Field 'Prim' not found\nв таблице организаций нет поля «Prim»: это не "
               "таблица реестра или она испорчена; восстановите её из резервной копии командой "
               "«lorven-table restore».";
    }

    void failedStartReportsAndEndsWithOne()
    {
        QFETCH(QByteArray, schema);
        QFETCH(bool, russian);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QTemporaryDir directory;
        const QString file = directory.filePath(QStringLiteral("table.db"));
        if (schema == "folder")
            QVERIFY(QDir(directory.path()).mkdir(QStringLiteral("table.db")));
        else if (!schema.isEmpty())
            createTableFile(file, {}, schema.constData());
        WorkingDirectory cwd(directory.path());
        if (russian)
            QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        const auto english = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        // The whole text; only the code's location is free, as eight hexadecimal digits.
        const QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        const QString path =
            QDir::toNativeSeparators(QDir::current().filePath(QStringLiteral("table.db")));
        const QString folder = QDir::toNativeSeparators(QDir::currentPath());
        const QString report =
            QStringLiteral("Exception %1 in module %2 at <address>.\r\n").arg(kind, module) +
            QString(message)
                .replace(QStringLiteral("%1"), path)
                .replace(QStringLiteral("%2"), folder) +
            QStringLiteral("\r\n");

        QStringList reports;
        Observed atReport;
        kit::setLastChanceSink([&](const QString& text) {
            reports << text;
            atReport = observe();
        });
        Application application;
        QCOMPARE(application.run(), 1);

        QCOMPARE(reports.size(), 1);
        QCOMPARE(withoutAddress(reports[0]), report);
        QVERIFY(!atReport.anyWindowVisible);
        QVERIFY(!atReport.dataModuleExists); // emptied again as its creation failed
        QVERIFY(Form1);                      // created before, owned to the end
        QVERIFY(!Form1->isVisible());
    }

    // A registry on a server that asks a password: the program finds it in libpq's password
    // file, or says why the server refused it and what to do, in Russian under a Russian locale.
    void serverAskingAPasswordIsAnsweredFromThePasswordFile_data()
    {
        // The file's one line for the server ("" for no file at all) and whether others may
        // read it, which makes libpq leave it unread.
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("othersRead");
        QTest::addColumn<bool>("russian");
        // The report's text before the server's line ("" when the program opens); %1 is the
        // password file. Under C, libpq's own English, its socket left out.
        QTest::addColumn<QString>("told");
        const QString noPassword =
            QStringLiteral("сервер реестра требует пароль, а в файле паролей %1 его нет; запишите "
                           "пароль в этот файл (читать его должны только вы) или попросите "
                           "администратора сервера настроить вход, и запустите программу ещё раз");
        QTest::newRow("no password file")
            << QString() << false << false << "failed: fe_sendauth: no password supplied";
        QTest::newRow("no password file, Russian") << QString() << false << true << noPassword;
        QTest::newRow("a file others may read, Russian")
            << QString::fromLatin1(kPassword) << true << true << noPassword;
        QTest::newRow("a wrong password")
            << "wrong" << false << false
            << "failed: FATAL:  password authentication failed for user \"lorven\"\n"
               "password retrieved from file \"%1\"";
        QTest::newRow("a wrong password, Russian")
            << "wrong" << false << true
            << "failed: FATAL:  password authentication failed for user \"lorven\"\n"
               "password retrieved from file \"%1\"\n"
               "сервер реестра не пустил вход с паролем из файла паролей %1; исправьте пароль в "
               "этом файле или узнайте верный у администратора сервера, и запустите программу "
               "ещё раз";
        QTest::newRow("the right password")
            << QString::fromLatin1(kPassword) << false << false << QString();
    }

    void serverAskingAPasswordIsAnsweredFromThePasswordFile()
    {
        QFETCH(QString, password);
        QFETCH(bool, othersRead);
        QFETCH(bool, russian);
        QFETCH(QString, told);
        const QString failure = startPasswordServer();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QTemporaryDir directory;
        const QString link = directory.filePath(QStringLiteral("table.db"));
        writeServerLink(link, m_conninfo);
        const QString passwords = directory.filePath(QStringLiteral("pgpass"));
        QVERIFY(writePasswordFile(passwords, password, othersRead));
        qputenv("PGPASSFILE", passwords.toUtf8());
        qunsetenv("PGPASSWORD");
        const auto unset = qScopeGuard([] { qunsetenv("PGPASSFILE"); });
        WorkingDirectory cwd(directory.path());
        if (russian)
            QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        const auto english = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });

        QStringList reports;
        kit::setLastChanceSink([&](const QString& text) { reports << text; });
        Observed running;
        int status = -1;
        {
            Application application;
            QTimer::singleShot(0, [&running] {
                running = observe();
                Form1->close();
            });
            status = application.run();
        }
        if (told.isEmpty()) {
            QCOMPARE(reports, QStringList());
            QCOMPARE(status, 0);
            QVERIFY(running.tableOpen);
            return;
        }
        QCOMPARE(status, 1);
        QCOMPARE(reports.size(), 1);
        // The report's first line, past libpq's socket, then the server and the file.
        const QString report = withoutAddress(reports[0]);
        const QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        const QString head =
            QStringLiteral("Exception EDBEngineError in module %1 at <address>.\r\n").arg(module);
        const QString tail = QStringLiteral("\nServer: ") + parseServerLink(m_conninfo).display() +
                             QStringLiteral("\nFile: ") + QDir::toNativeSeparators(link) +
                             QStringLiteral(".\r\n");
        const QString said =
            QString(told).replace(QStringLiteral("%1"), QDir::toNativeSeparators(passwords));
        QVERIFY2(report.startsWith(head) && report.endsWith(said + tail), qPrintable(report));
        if (russian && !said.startsWith(u"failed"))
            QCOMPARE(report, head + said + tail);
    }

    // lorven-table on such a link (this suite has the one server of the suites that asks a
    // password): its refusal, in the language of the user's session, says what to do too.
    void toolOnAServerAskingAPasswordSaysWhatToDo_data()
    {
        QTest::addColumn<QString>("password"); // in the password file; "" for no file
        QTest::addColumn<QString>("locale");   // the session's
        QTest::addColumn<QString>("told");     // in the refusal, %1 the password file; "": shown
        QTest::newRow("no password file")
            << QString() << "C.UTF-8"
            << "fe_sendauth: no password supplied; the server asks a password, which libpq's "
               "password file %1 does not hold (or others may read the file, and libpq leaves it "
               "unread): write the password there, readable by you only, or ask the server's "
               "administrator";
        QTest::newRow("no password file, Russian")
            << QString() << "ru_RU.UTF-8"
            << "; сервер спрашивает пароль, а в файле паролей libpq %1 его нет (или этот файл "
               "могут "
               "читать другие, и libpq его не читает): запишите пароль туда, оставив файл "
               "доступным только вам, или обратитесь к администратору сервера";
        QTest::newRow("a wrong password, Russian")
            << "wrong"
            << "ru_RU.UTF-8"
            << "; сервер не пустил вход с паролем из файла паролей libpq %1: исправьте пароль там "
               "или узнайте верный у администратора сервера";
        QTest::newRow("the right password")
            << QString::fromLatin1(kPassword) << "C.UTF-8" << QString();
    }

    void toolOnAServerAskingAPasswordSaysWhatToDo()
    {
        QFETCH(QString, password);
        QFETCH(QString, locale);
        QFETCH(QString, told);
        const QString failure = startPasswordServer();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QTemporaryDir directory;
        const QString link = directory.filePath(QStringLiteral("table.db"));
        writeServerLink(link, m_conninfo);
        const QString passwords = directory.filePath(QStringLiteral("pgpass"));
        QVERIFY(writePasswordFile(passwords, password, false));
        QProcessEnvironment environment = toolfixture::inLocale(locale);
        environment.insert(QStringLiteral("PGPASSFILE"), passwords);
        environment.remove(QStringLiteral("PGPASSWORD"));

        const toolfixture::Run run =
            toolfixture::runTool({QStringLiteral("show"), link}, directory.path(), environment);
        if (told.isEmpty()) {
            QCOMPARE(run.exitCode, 0);
            QVERIFY2(run.out.contains("Alpha") && run.out.contains("Beta"), run.out.constData());
            return;
        }
        QVERIFY(run.exitCode != 0);
        QVERIFY2(run.err.contains(QString(told).replace(QStringLiteral("%1"), passwords)),
                 qPrintable(run.err));
    }

    // The program takes nothing from its command line, Qt's own options included: the
    // program itself (its entry with a probe, see startup_probe.cpp) started with arguments
    // shows and reports exactly what it does without them, and ends with the same status.
    void commandLineChangesNothing_data()
    {
        QTest::addColumn<bool>("withTable");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("Qt's window options")
            << true << QStringList{"-reverse",    "-qwindowtitle", "X",       "-qwindowgeometry",
                                   "300x200+5+5", "-style",        "windows", "-widgetcount"};
        QTest::newRow("another platform") << true << QStringList{"-platform", "nonexistent"};
        QTest::newRow("another platform, no table file")
            << false << QStringList{"-platform", "nonexistent", "-reverse"};
        QTest::newRow("other words") << true << QStringList{"--help", "table.db", "-", ""};
    }

    void commandLineChangesNothing()
    {
        QFETCH(bool, withTable);
        QFETCH(QStringList, arguments);
        const TableFixture table({QStringLiteral("Alpha")});
        const QTemporaryDir empty;
        const auto run = [&](const QStringList& commandLine) {
            QProcess program;
            program.setWorkingDirectory(withTable ? table.dir() : empty.path());
            program.start(QStringLiteral(STARTUP_PROBE), commandLine);
            const bool ended =
                program.waitForFinished(60000) && program.exitStatus() == QProcess::NormalExit;
            return std::pair{program.readAllStandardOutput() + program.readAllStandardError(),
                             ended ? program.exitCode() : -1};
        };

        const auto [plainOutput, plainStatus] = run({});
        QCOMPARE(plainStatus, withTable ? 0 : 1);
        QVERIFY2(plainOutput.contains(withTable ? R"("visible":true)" : R"("report":)"),
                 plainOutput.constData());

        const auto [output, status] = run(arguments);
        QCOMPARE(output, plainOutput);
        QCOMPARE(status, plainStatus);
    }
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
