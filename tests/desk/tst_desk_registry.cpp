// The desk's registry page: what it tells of the registry, starting Lorven in its folder,
// pointing the desk at another table.db, and the settings it shares with the real launcher.

#include "desk/FindPage.h"
#include "desk/RegistryPage.h"
#include "desk/TaskPanel.h"
#include "menu/LorvenRun.h"
#include "menu/MenuSettings.h"
#include "registry/safety/Backup.h"
#include "tests/desk/DeskFixture.h"
#include "tests/support/BoxAnswers.h"
#include "tests/support/KitFixture.h"
#include "tests/support/ToolFixture.h"
#include "ui/kit/RaiseRequest.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <tuple>

namespace {

QString labelText(QWidget& page, const char* name)
{
    auto* label = page.findChild<QLabel*>(QString::fromLatin1(name));
    if (!label) {
        qFatal("no label '%s'", name);
    }
    return label->text();
}

void click(QWidget& page, const QString& text)
{
    for (auto* button : page.findChildren<QPushButton*>()) {
        if (button->text().remove(u'&') == text) {
            QVERIFY(DeskFixture::click(*button));
            return;
        }
    }
    qFatal("no button '%s'", qPrintable(text));
}

// The registry page shown afresh, as after looking at another task.
RegistryPage& registryPage(DeskFixture& fixture)
{
    fixture.window().showTask(QStringLiteral("Найти"));
    return fixture.page<RegistryPage>(QStringLiteral("Реестр"));
}

const toolfixture::Row kVector{QStringLiteral("ОАО «Вектор»"),
                               QStringLiteral("Москва"),
                               {},
                               QStringLiteral("+7 495 123-45-67"),
                               {},
                               {}};

} // namespace

class TestDeskRegistry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tellsRecordsSizeAndLastBackup();
    void saysWhatIsMissing_data();
    void saysWhatIsMissing();
    void startsLorvenInTheRegistrysFolder();
    void saysLorvenIsOpenRatherThanStartingASecond();
    void bringsTheOpenLorvenForward();
    void followsTheFileAndItsBackups();
    void everyPageSaysThereIsNoRegistryYet_data();
    void everyPageSaysThereIsNoRegistryYet();
    void changesToAnotherTableForEveryPage();
    void sharesItsSettingsWithTheLauncher_data();
    void sharesItsSettingsWithTheLauncher();
    void launcherHoldsTheFolderWhileLorvenRuns();
    void secondStartBringsTheRealLorvenForward();

private:
    QTemporaryDir m_user; // the user's home and settings while the suite runs
};

void TestDeskRegistry::initTestCase()
{
    // Before any settings are read: the programs' own settings file is the user's, here one of
    // the suite's own.
    QVERIFY(m_user.isValid());
    qputenv("XDG_CONFIG_HOME", m_user.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("HOME", m_user.filePath(QStringLiteral("desk-home")).toLocal8Bit());
}

void TestDeskRegistry::tellsRecordsSizeAndLastBackup()
{
    DeskFixture fixture;
    toolfixture::writeTable(fixture.tablePath(), {kVector, kVector, kVector});
    // The newest by the time in its name, whatever the order of the names; other files are
    // no backups of this table.
    const QString backups = fixture.path(QStringLiteral("registry/backups"));
    QVERIFY(QDir().mkpath(backups));
    for (const char* name : {"table-2026-01-02_10-20-30.db", "table-2025-12-31_23-59-59-2.db",
                             "table-2026-01-02_09-00-00-3.db", "other-2030-01-01_00-00-00.db",
                             "table-2031-13-45_00-00-00.db", "table-2030-01-01.db"}) {
        toolfixture::writeFile(backups + u'/' + QString::fromLatin1(name), "x");
    }

    RegistryPage& page = registryPage(fixture);
    QTRY_COMPARE(labelText(page, "records"), QStringLiteral("3"));
    const qint64 bytes = QFileInfo(fixture.tablePath()).size();
    QVERIFY2(bytes >= 1024 && bytes < 10240, qPrintable(QString::number(bytes)));
    QCOMPARE(labelText(page, "size"),
             QLocale(QLocale::Russian).toString(bytes / 1024.0, 'f', 1) + QStringLiteral(" КБ"));
    QCOMPARE(labelText(page, "lastBackup"), QStringLiteral("02.01.2026 10:20"));
    QCOMPARE(labelText(page, "file"), QDir::toNativeSeparators(fixture.tablePath()));
    QCOMPARE(labelText(page, "state"), QString());

    QVERIFY(QDir(backups).removeRecursively());
    toolfixture::appendRows(fixture.tablePath(), {kVector});
    emit fixture.desk().registryChanged();
    QTRY_COMPARE(labelText(page, "records"), QStringLiteral("4"));
    QCOMPARE(labelText(page, "lastBackup"), QStringLiteral("нет"));
}

void TestDeskRegistry::saysWhatIsMissing_data()
{
    QTest::addColumn<bool>("folderThere");
    QTest::addColumn<QString>("said");
    QTest::newRow("folder") << false << QStringLiteral("Папка реестра не найдена");
    QTest::newRow("table.db") << true << QStringLiteral("В папке реестра нет файла table.db");
}

void TestDeskRegistry::saysWhatIsMissing()
{
    QFETCH(bool, folderThere);
    QFETCH(QString, said);
    DeskFixture fixture;
    if (!folderThere) {
        QVERIFY(QDir(fixture.path(QStringLiteral("registry"))).removeRecursively());
    }
    RegistryPage& page = registryPage(fixture);
    QVERIFY2(labelText(page, "state").startsWith(said), qPrintable(labelText(page, "state")));
    QVERIFY(labelText(page, "state").contains(QStringLiteral("сетевая папка")));
    // No value is left blank: each says it is not there.
    for (const char* value : {"folder", "file", "records", "size", "lastBackup"}) {
        QVERIFY2(!labelText(page, value).isEmpty(), value);
    }
    QVERIFY(labelText(page, "records").startsWith(QStringLiteral("нет")));
    QCOMPARE(labelText(page, "folder"),
             QDir::toNativeSeparators(fixture.path(QStringLiteral("registry"))));
}

// What Lorven, the menu's backup or another machine does to the files shows without a click.
void TestDeskRegistry::followsTheFileAndItsBackups()
{
    DeskFixture fixture;
    toolfixture::writeTable(fixture.tablePath(), {kVector, kVector});
    RegistryPage& page = registryPage(fixture);
    QTRY_COMPARE(labelText(page, "records"), QStringLiteral("2"));
    QCOMPARE(labelText(page, "lastBackup"), QStringLiteral("нет"));

    toolfixture::appendRows(fixture.tablePath(), {kVector});
    QTRY_COMPARE_WITH_TIMEOUT(labelText(page, "records"), QStringLiteral("3"), 5000);
    const registry::BackedUp made =
        registry::backup(fixture.tablePath(), registry::defaultBackupFolder(fixture.tablePath()),
                         registry::kDefaultBackupsKept);
    QTRY_VERIFY_WITH_TIMEOUT(labelText(page, "lastBackup") != QStringLiteral("нет"), 5000);
    QVERIFY(made.path.contains(QLocale::c()
                                   .toDateTime(labelText(page, "lastBackup"), "dd.MM.yyyy HH:mm")
                                   .toString("yyyy-MM-dd_HH-mm")));

    QVERIFY(QFile::remove(fixture.tablePath()));
    QTRY_VERIFY_WITH_TIMEOUT(
        labelText(page, "state").startsWith(QStringLiteral("В папке реестра нет файла table.db")),
        5000);
}

void TestDeskRegistry::everyPageSaysThereIsNoRegistryYet_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<QString>("work"); // the page's own button, kept disabled till then
    QTest::addColumn<bool>("pick");    // the way out: an existing table.db, or a new registry
    QTest::newRow("export, a new registry") << "Выгрузить"
                                            << "Выгрузить…" << false;
    QTest::newRow("print, a table.db elsewhere") << "Печать"
                                                 << "Печать…" << true;
    QTest::newRow("PDF, a new registry") << "Печать"
                                         << "Сохранить в PDF" << false;
    QTest::newRow("check, a table.db elsewhere") << "Проверить"
                                                 << "Проверить" << true;
    QTest::newRow("import, a new registry") << "Загрузить из таблицы"
                                            << "Выбрать файл…" << false;
    QTest::newRow("backups, a table.db elsewhere") << "Резервные копии"
                                                   << "Сделать копию сейчас" << true;
}

// Never a file name asked for first and then "unable to open database file", never a file
// reported checked that is not there: the page says what is missing and offers the way out.
void TestDeskRegistry::everyPageSaysThereIsNoRegistryYet()
{
    QFETCH(QString, task);
    QFETCH(QString, work);
    QFETCH(bool, pick);
    DeskFixture fixture;
    QWidget& page = *fixture.window().showTask(task);
    const auto button = [&](const QString& text) {
        for (auto* found : page.findChildren<QPushButton*>()) {
            if (found->text().remove(u'&') == text) {
                return found;
            }
        }
        qFatal("no button '%s'", qPrintable(text));
    };
    auto* note = page.findChild<QLabel*>(QStringLiteral("noRegistry"));
    QVERIFY(note && note->isVisible());
    const QString said =
        QStringLiteral("Реестра ещё нет: в папке «%1» нет файла table.db.")
            .arg(QDir::toNativeSeparators(fixture.path(QStringLiteral("registry"))));
    QVERIFY2(note->text().startsWith(said), qPrintable(note->text()));
    QVERIFY(!button(work)->isEnabled());
    QTest::mouseClick(button(work), Qt::LeftButton);
    QCOMPARE(fixture.suggestedFiles, QStringList()); // no file name asked for
    QCOMPARE(fixture.dialogCaptions, QStringList());

    const QString elsewhere = fixture.path(QStringLiteral("elsewhere/table.db"));
    if (pick) {
        QVERIFY(QDir().mkpath(fixture.path(QStringLiteral("elsewhere"))));
        toolfixture::writeTable(elsewhere, {kVector});
        fixture.chosenFiles << elsewhere;
        QVERIFY(DeskFixture::click(*button(QStringLiteral("Указать файл table.db…"))));
    } else {
        QVERIFY(DeskFixture::click(*button(QStringLiteral("Создать пустой реестр здесь"))));
    }
    QCOMPARE(fixture.desk().tablePath(), pick ? elsewhere : fixture.tablePath());
    QVERIFY(QFileInfo(fixture.desk().tablePath()).isFile());
    QVERIFY(!note->isVisible());
    QVERIFY(button(work)->isEnabled());
}

void TestDeskRegistry::startsLorvenInTheRegistrysFolder()
{
    DeskFixture fixture;
    toolfixture::writeTable(fixture.tablePath(), {kVector});
    click(registryPage(fixture), QStringLiteral("Открыть Lorven"));
    QCOMPARE(fixture.startedLorvenIn, QStringList{fixture.path(QStringLiteral("registry"))});
}

void TestDeskRegistry::saysLorvenIsOpenRatherThanStartingASecond()
{
    DeskFixture fixture;
    toolfixture::writeTable(fixture.tablePath(), {kVector});
    RegistryPage& page = registryPage(fixture);
    {
        // A Lorven runs on the registry, as a launcher started it (spelt another way).
        menu::LorvenRun running(fixture.path(QStringLiteral("registry/../registry")));
        QVERIFY(running.take());
        BoxAnswers answers({QStringLiteral("OK")});
        click(page, QStringLiteral("Открыть Lorven"));
        QVERIFY(answers.allAnswered());
        QVERIFY2(answers.texts.front().startsWith(QStringLiteral("Lorven уже открыт")),
                 qPrintable(answers.texts.front()));
        QVERIFY(fixture.startedLorvenIn.isEmpty());
    }
    // That Lorven has ended: the next click starts one.
    click(page, QStringLiteral("Открыть Lorven"));
    QCOMPARE(fixture.startedLorvenIn, QStringList{fixture.path(QStringLiteral("registry"))});
}

void TestDeskRegistry::bringsTheOpenLorvenForward()
{
    using namespace std::chrono_literals;
    DeskFixture fixture;
    toolfixture::writeTable(fixture.tablePath(), {kVector});
    RegistryPage& page = registryPage(fixture);
    // A Lorven runs on the registry, as a launcher started it, its window minimized.
    menu::LorvenRun running(fixture.path(QStringLiteral("registry")));
    QVERIFY(running.take());
    QWidget lorven;
    lorven.show();
    lorven.showMinimized();
    QTRY_VERIFY(lorven.isMinimized());
    const kit::RaiseListener listener(lorven, fixture.path(QStringLiteral("registry")));
    BoxAnswers answers({QStringLiteral("OK")});
    click(page, QStringLiteral("Открыть Lorven"));
    QCOMPARE(answers.texts, QStringList()); // nothing more to say
    QVERIFY(fixture.startedLorvenIn.isEmpty());
    QVERIFY(!lorven.isMinimized());
    QCOMPARE(QApplication::activeWindow(), &lorven);
}

void TestDeskRegistry::changesToAnotherTableForEveryPage()
{
    DeskFixture fixture;
    toolfixture::writeTable(fixture.tablePath(), {kVector});
    const QString other = fixture.path(QStringLiteral("other/table.db"));
    QVERIFY(QDir().mkpath(fixture.path(QStringLiteral("other"))));
    const toolfixture::Row romashka{QStringLiteral("ООО «Ромашка»"), {}, {}, {}, {}, {}};
    toolfixture::writeTable(other, {romashka, romashka});
    RegistryPage& page = registryPage(fixture);

    // A file of another name is refused, and nothing changes.
    const QString wrong = fixture.path(QStringLiteral("other/copy.db"));
    QVERIFY(QFile::copy(other, wrong));
    fixture.chosenFiles << wrong;
    {
        BoxAnswers answers({QStringLiteral("OK")});
        click(page, QStringLiteral("Сменить папку…"));
        QVERIFY(answers.allAnswered());
        QVERIFY(answers.texts.front().contains(QStringLiteral("table.db")));
    }
    QCOMPARE(fixture.desk().tablePath(), fixture.tablePath());

    fixture.chosenFiles << other;
    click(page, QStringLiteral("Сменить папку…"));
    QCOMPARE(fixture.desk().tablePath(), other);
    QTRY_COMPARE(labelText(page, "records"), QStringLiteral("2"));
    QCOMPARE(labelText(page, "folder"),
             QDir::toNativeSeparators(fixture.path(QStringLiteral("other"))));

    // The launcher's settings name it: the menu's launcher starts Lorven there too.
    click(page, QStringLiteral("Открыть Lorven"));
    QCOMPARE(fixture.startedLorvenIn, QStringList{fixture.path(QStringLiteral("other"))});

    auto& find = fixture.page<FindPage>(QStringLiteral("Найти"));
    auto* words = find.findChild<QLineEdit*>();
    kitfixture::typeScript(words, QStringLiteral("Ромашка"));
    QTest::keyClick(words, Qt::Key_Return);
    QVERIFY(DeskFixture::waitFor(*find.findChild<TaskPanel*>()));
    QCOMPARE(find.foundCount(), 2);
}

void TestDeskRegistry::sharesItsSettingsWithTheLauncher_data()
{
    QTest::addColumn<bool>("deskWrites");
    QTest::newRow("the desk's folder, the launcher's start") << true;
    QTest::newRow("the launcher's folder, the desk's page") << false;
}

// The real lorven-launcher, beside a stand-in for lorven that notes the folder it was started
// in, on the settings file the desk keeps. Each program's home holds a table.db of its own, so
// a program that reads other settings than the other wrote picks its home's table.
void TestDeskRegistry::sharesItsSettingsWithTheLauncher()
{
    QFETCH(bool, deskWrites);
    const std::unique_ptr<QSettings> settings = menu::openSettings();
    settings->clear();
    settings->sync();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString launcherHome = dir.filePath(QStringLiteral("launcher-home"));
    const QString registry = dir.filePath(QStringLiteral("registry"));
    const QString bin = dir.filePath(QStringLiteral("bin"));
    for (const QString& folder : {launcherHome, registry, bin}) {
        QVERIFY(QDir().mkpath(folder));
    }
    toolfixture::writeTable(launcherHome + QStringLiteral("/table.db"), {kVector});
    toolfixture::writeTable(registry + QStringLiteral("/table.db"), {kVector});
    const QString launcher = bin + QStringLiteral("/lorven-launcher");
    QVERIFY(QFile::copy(qEnvironmentVariable("LORVEN_LAUNCHER"), launcher));
    const QString startedIn = dir.filePath(QStringLiteral("started-in"));
    toolfixture::writeFile(bin + QStringLiteral("/lorven"),
                           "#!/bin/sh\npwd -P > '" + startedIn.toUtf8() + "'\n");
    QVERIFY(QFile::setPermissions(bin + QStringLiteral("/lorven"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    if (deskWrites) {
        // Through the real page: "Сменить папку…" with the registry's table.db chosen.
        Desk::Seams seams;
        seams.chooseOpenFile = [&registry](QWidget*, const QString&, const QString&,
                                           const QString&) {
            return registry + QStringLiteral("/table.db");
        };
        Desk desk(*settings, seams);
        DeskWindow window(desk);
        window.show();
        click(*window.showTask(QStringLiteral("Реестр")), QStringLiteral("Сменить папку…"));
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), launcherHome);
    // A launcher that finds no registry in the settings asks, and waits for an answer.
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setWorkingDirectory(dir.path());
    run.start(launcher, QStringList());
    if (!run.waitForFinished(30000)) {
        run.kill();
        run.waitForFinished();
        QFAIL("the launcher asked instead of starting Lorven");
    }
    QCOMPARE(run.exitCode(), 0);
    QTRY_VERIFY(!toolfixture::readFile(startedIn).isEmpty());
    const QString expected = QFileInfo(deskWrites ? registry : launcherHome).canonicalFilePath();
    QCOMPARE(QString::fromUtf8(toolfixture::readFile(startedIn)).trimmed(), expected);

    if (!deskWrites) {
        // A desk started now cares for the registry the launcher remembered.
        const std::unique_ptr<QSettings> read = menu::openSettings();
        Desk desk(*read);
        DeskWindow window(desk);
        window.show();
        QWidget* page = window.showTask(QStringLiteral("Реестр"));
        QCOMPARE(labelText(*page, "folder"), QDir::toNativeSeparators(launcherHome));
    }
}

// The real lorven-launcher run by the desk, beside a stand-in for lorven that runs until told
// to stop: the desk reads the registry again as soon as Lorven is up, not when it ends, and
// the folder counts as Lorven's for as long as it runs.
void TestDeskRegistry::launcherHoldsTheFolderWhileLorvenRuns()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString registry = dir.filePath(QStringLiteral("registry"));
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(registry) && QDir().mkpath(bin));
    toolfixture::writeTable(registry + QStringLiteral("/table.db"), {kVector});
    QVERIFY(QFile::copy(qEnvironmentVariable("LORVEN_LAUNCHER"),
                        bin + QStringLiteral("/lorven-launcher")));
    const QString startedIn = dir.filePath(QStringLiteral("started-in"));
    const QString stop = dir.filePath(QStringLiteral("stop"));
    // Runs until told to stop, or until the test's folder is gone.
    toolfixture::writeFile(bin + QStringLiteral("/lorven"),
                           "#!/bin/sh\npwd -P > '" + startedIn.toUtf8() + "'\nwhile [ -e '" +
                               startedIn.toUtf8() + "' ] && [ ! -e '" + stop.toUtf8() +
                               "' ]; do sleep 0.05; done\n");
    QVERIFY(QFile::setPermissions(bin + QStringLiteral("/lorven"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The desk runs the launcher it finds on the PATH, there being none beside this test.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    const std::unique_ptr<QSettings> settings = menu::openSettings();
    settings->clear();
    menu::rememberFolder(*settings, registry);

    Desk desk(*settings);
    int settled = 0;
    connect(&desk, &Desk::registryChanged, this, [&settled] { ++settled; });
    QVERIFY(desk.startLorven());
    qputenv("PATH", path);
    QTRY_VERIFY(!toolfixture::readFile(startedIn).isEmpty());
    QTRY_COMPARE(settled, 1); // while Lorven runs
    QVERIFY(menu::LorvenRun::runsIn(registry));

    toolfixture::writeFile(stop, "");
    QTRY_VERIFY(!menu::LorvenRun::runsIn(registry));
    QTest::qWait(200);
    QCOMPARE(settled, 1); // told once
    settings->clear();
}

// The real launcher and the real Lorven, run by the desk: a second "Открыть Lorven" brings the
// running Lorven forward and ends at once, saying nothing and starting nothing; once that
// Lorven has been killed, the next starts and listens where the killed one had.
void TestDeskRegistry::secondStartBringsTheRealLorvenForward()
{
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString registry = dir.filePath(QStringLiteral("registry"));
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(registry) && QDir().mkpath(bin));
    toolfixture::writeTable(registry + QStringLiteral("/table.db"), {kVector});
    // The launcher and Lorven themselves, each start noted with its process number, so that
    // none outlives the test: a launcher that asks something waits for its answer.
    const QString launchers = dir.filePath(QStringLiteral("launchers"));
    const QString starts = dir.filePath(QStringLiteral("starts"));
    for (const auto& [name, noted, program] :
         {std::tuple{QStringLiteral("lorven-launcher"), launchers,
                     qEnvironmentVariable("LORVEN_LAUNCHER")},
          std::tuple{QStringLiteral("lorven"), starts, qEnvironmentVariable("LORVEN_PROGRAM")}}) {
        const QString script = bin + u'/' + name;
        toolfixture::writeFile(script, "#!/bin/sh\necho $$ >> '" + QFile::encodeName(noted) +
                                           "'\nexec '" + QFile::encodeName(program) + "'\n");
        QVERIFY(
            QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const auto noted = [](const QString& file) {
        return QString::fromUtf8(toolfixture::readFile(file)).split(u'\n', Qt::SkipEmptyParts);
    };
    const auto kill = [](const QString& pid) {
        return QProcess::execute(QStringLiteral("kill"), {QStringLiteral("-KILL"), pid}) == 0;
    };
    const auto noneLeft = qScopeGuard([&] {
        for (const QString& pid : noted(starts) + noted(launchers)) {
            kill(pid);
        }
        // What the last Lorven killed left in the user's runtime folder.
        QTRY_VERIFY(!menu::LorvenRun::runsIn(registry));
        kit::removeStaleRaiseListener(registry);
        // The desk's process objects for its launchers go once they have ended (one the desk
        // left running would outlive it on purpose).
        const auto alive = [](const QString& pid) {
            return QProcess::execute(QStringLiteral("kill"), {QStringLiteral("-0"), pid}) == 0;
        };
        const QStringList launched = noted(launchers);
        QTRY_VERIFY(std::none_of(launched.cbegin(), launched.cend(), alive));
        QTest::qWait(50);
    });
    // The desk runs the launcher it finds on the PATH, there being none beside this test, and
    // the launcher Lorven, there being none beside the launcher.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    const auto pathBack = qScopeGuard([&path] { qputenv("PATH", path); });
    const std::unique_ptr<QSettings> settings = menu::openSettings();
    settings->clear();
    const auto settingsBack = qScopeGuard([&settings] { settings->clear(); });
    menu::rememberFolder(*settings, registry);

    Desk desk(*settings);
    int settled = 0;
    connect(&desk, &Desk::registryChanged, this, [&settled] { ++settled; });
    QVERIFY(desk.startLorven());
    QCOMPARE(kit::askToRaise(registry, 20s, true), kit::RaiseOutcome::Forward);
    QCOMPARE(noted(starts).size(), 1);
    QTRY_COMPARE(settled, 1);

    // Told to come forward, the running Lorven answers; the launcher has nothing to show.
    QVERIFY(desk.startLorven());
    QTRY_COMPARE_WITH_TIMEOUT(settled, 2, 10000); // the launcher has ended
    QCOMPARE(noted(starts).size(), 1);
    QVERIFY(menu::LorvenRun::runsIn(registry));

    QVERIFY(kill(noted(starts).front()));
    QTRY_VERIFY(!menu::LorvenRun::runsIn(registry));
    QVERIFY(QFileInfo::exists(kit::raiseListenerName(registry))); // left behind
    QVERIFY(desk.startLorven());
    QTRY_COMPARE(noted(starts).size(), 2);
    QCOMPARE(kit::askToRaise(registry, 20s, true), kit::RaiseOutcome::Forward);
    QVERIFY(kill(noted(starts).back()));
    QTRY_VERIFY(!menu::LorvenRun::runsIn(registry));
}

QTEST_MAIN(TestDeskRegistry)
#include "tst_desk_registry.moc"
