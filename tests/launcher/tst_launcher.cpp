// The launcher's first start: with a table.db it starts Lorven at once; without one it asks,
// and each answer is given by a real click or key on the real message box.

#include "launcher/Launcher.h"
#include "menu/LorvenRun.h"
#include "tests/support/BoxAnswers.h"
#include "tests/support/ToolFixture.h"
#include "ui/kit/RaiseRequest.h"

#include <QApplication>
#include <QDate>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <optional>

using namespace toolfixture;
using namespace std::chrono_literals;

namespace {

const QString kMake = QStringLiteral("Создать пустой реестр здесь");
const QString kMakeElsewhere = QStringLiteral("Создать новый реестр…");
const QString kLookAgain = QStringLiteral("Проверить снова");
const QString kExisting = QStringLiteral("Указать файл table.db…");
const QString kCancel = QStringLiteral("Отмена");

// Everything under dir, folders and files, relative to it.
QStringList everythingUnder(const QString& dir)
{
    QStringList found;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        found << QDir(dir).relativeFilePath(it.next());
    }
    found.sort();
    return found;
}

} // namespace

class TestLauncher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsLorvenAtOnceWhereTheTableIs();
    void startsNoSecondLorvenOnTheFolder();
    void bringsTheRunningLorvenForward_data();
    void bringsTheRunningLorvenForward();
    void saysWhereLorvenIsWhenItDoesNotComeForward_data();
    void saysWhereLorvenIsWhenItDoesNotComeForward();
    void nameLeftByAKilledLorvenDoesNotBlockTheNext();
    void makesAnEmptyRegistryAndStartsThere();
    void usesAnExistingTableAndRemembersItsFolder();
    void cancelLeavesNothingBehind_data();
    void cancelLeavesNothingBehind();
    void missingRegistryIsNeverMadeByEnter_data();
    void missingRegistryIsNeverMadeByEnter();
    void looksAgainOnceTheNetworkFolderIsThere();
    void makesANewRegistryOnlyInAFolderThatIsThere();
    void firstStartOffersTheHomeFolder_data();
    void firstStartOffersTheHomeFolder();
    void helpNeedsNoDisplayAndSpeaksTheUsersLanguage_data();
    void helpNeedsNoDisplayAndSpeaksTheUsersLanguage();
    void backupActionSaysWhereTheCopyWent_data();
    void backupActionSaysWhereTheCopyWent();
    void printedListGoesToDocuments_data();
    void printedListGoesToDocuments();

private:
    int start(const QStringList& answers, BoxAnswers** seen = nullptr,
              const std::function<void(qsizetype)>& beforeAnswer = {});
    QString path(const QString& name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_settings;
    QStringList m_started; // folders lorven was started in
    QStringList m_chosen;  // what the file dialog answers, in turn
    std::unique_ptr<BoxAnswers> m_answers;
    QStringList m_folders; // what the folder dialog answers, in turn
    QString m_home = QDir::homePath();
    QString m_workingFolder = QDir::currentPath();
};

void TestLauncher::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(path("home")) && QDir().mkpath(path("shared")));
    m_settings = std::make_unique<QSettings>(path("launcher.ini"), QSettings::IniFormat);
    m_settings->setValue("registryFolder", path("home"));
    m_started.clear();
    m_chosen.clear();
    m_folders.clear();
}

void TestLauncher::cleanup()
{
    qputenv("HOME", m_home.toLocal8Bit());
    QDir::setCurrent(m_workingFolder);
}

int TestLauncher::start(const QStringList& answers, BoxAnswers** seen,
                        const std::function<void(qsizetype)>& beforeAnswer)
{
    Launcher::Seams seams;
    seams.startLorven = [this](const QString& folder) {
        m_started << folder;
        return true;
    };
    seams.chooseTable = [this](QWidget*, const QString&) {
        return m_chosen.isEmpty() ? QString() : m_chosen.takeFirst();
    };
    seams.chooseFolder = [this](QWidget*, const QString&) {
        return m_folders.isEmpty() ? QString() : m_folders.takeFirst();
    };
    m_answers = std::make_unique<BoxAnswers>(answers);
    if (beforeAnswer) {
        m_answers->beforeAnswer = beforeAnswer;
    }
    if (seen) {
        *seen = m_answers.get();
    }
    return Launcher(*m_settings, seams).start();
}

void TestLauncher::startsLorvenAtOnceWhereTheTableIs()
{
    writeTable(path("home/table.db"), {});
    BoxAnswers* boxes = nullptr;
    QCOMPARE(start({}, &boxes), 0);
    QCOMPARE(boxes->texts, QStringList());
    QCOMPARE(m_started, QStringList{path("home")});
}

void TestLauncher::startsNoSecondLorvenOnTheFolder()
{
    writeTable(path("home/table.db"), {});
    // While the Lorven it started runs, the folder is the launcher's: a second start (the menu
    // entry clicked again) says so and starts nothing.
    QStringList secondSaid;
    int secondStarts = 0;
    int secondStatus = -1;
    Launcher::Seams seams;
    seams.startLorven = [&](const QString& folder) {
        m_started << folder;
        if (!menu::LorvenRun::runsIn(folder)) {
            return true; // the second start below never runs: the checks fail
        }
        Launcher::Seams second;
        second.startLorven = [&secondStarts](const QString&) {
            ++secondStarts;
            return true;
        };
        BoxAnswers answers({QStringLiteral("OK")});
        secondStatus = Launcher(*m_settings, second).start();
        secondSaid = answers.texts;
        return true;
    };
    QCOMPARE(Launcher(*m_settings, seams).start(), 0);
    QCOMPARE(m_started, QStringList{path("home")});
    QCOMPARE(secondStarts, 0);
    QCOMPARE(secondStatus, 0);
    QCOMPARE(secondSaid.size(), 1);
    QVERIFY2(secondSaid.front().contains(QDir::toNativeSeparators(path("home"))),
             qPrintable(secondSaid.front()));
    // Once that Lorven has ended, the folder is free again.
    QVERIFY(!menu::LorvenRun::runsIn(path("home")));
}

void TestLauncher::bringsTheRunningLorvenForward_data()
{
    QTest::addColumn<bool>("byLauncher"); // else started by hand, holding no lock
    QTest::newRow("started by a launcher") << true;
    QTest::newRow("started by hand") << false;
}

void TestLauncher::bringsTheRunningLorvenForward()
{
    QFETCH(bool, byLauncher);
    writeTable(path("home/table.db"), {});
    // The running Lorven: its window minimized, listening on the folder (spelt another way).
    QWidget lorven;
    lorven.show();
    lorven.showMinimized();
    QTRY_VERIFY(lorven.isMinimized());
    const kit::RaiseListener listener(lorven, path("home/../home"));
    std::optional<menu::LorvenRun> run;
    if (byLauncher) {
        run.emplace(path("home"));
        QVERIFY(run->take());
    }
    BoxAnswers* boxes = nullptr;
    QCOMPARE(start({"OK"}, &boxes), 0);
    QCOMPARE(boxes->texts, QStringList()); // nothing more to say
    QCOMPARE(m_started, QStringList());
    QVERIFY(!lorven.isMinimized());
    QCOMPARE(QApplication::activeWindow(), &lorven);
    QVERIFY(listener.isListening());
}

void TestLauncher::saysWhereLorvenIsWhenItDoesNotComeForward_data()
{
    QTest::addColumn<QString>("lorven");
    // Started by a launcher; nothing listens (a Lorven of a version that does not).
    QTest::newRow("does not listen") << "deaf";
    // Started by a launcher; listens and never answers (busy, or hung).
    QTest::newRow("does not answer") << "hung";
    // Started by hand: answers, but no window of it could be made active.
    QTest::newRow("stays behind") << "behind";
}

void TestLauncher::saysWhereLorvenIsWhenItDoesNotComeForward()
{
    QFETCH(QString, lorven);
    writeTable(path("home/table.db"), {});
    const QString name = kit::raiseListenerName(path("home"));
    std::optional<menu::LorvenRun> run;
    if (lorven != u"behind") {
        run.emplace(path("home"));
        QVERIFY(run->take());
    }
    QLocalServer hung;
    if (lorven == u"hung") {
        QVERIFY(hung.listen(name));
    }
    QWidget hidden; // never shown, so never made active
    std::optional<kit::RaiseListener> listener;
    if (lorven == u"behind") {
        listener.emplace(hidden, path("home"));
        QVERIFY(listener->isListening());
    }
    BoxAnswers* boxes = nullptr;
    QElapsedTimer asked;
    asked.start();
    QCOMPARE(start({"OK"}, &boxes), 0);
    QVERIFY(boxes->allAnswered());
    QVERIFY2(boxes->texts.front().startsWith(QStringLiteral("Lorven уже открыт с реестром в "
                                                            "папке «") +
                                             QDir::toNativeSeparators(path("home")) + u'»'),
             qPrintable(boxes->texts.front()));
    QCOMPARE(m_started, QStringList());
    // Told within a short time, and a running Lorven's name is never taken from it.
    QVERIFY2(asked.elapsed() < 5000, qPrintable(QString::number(asked.elapsed())));
    if (lorven == u"hung") {
        QVERIFY(QFileInfo::exists(name) && hung.isListening());
        QCOMPARE(kit::askToRaise(path("home"), 200ms, false), kit::RaiseOutcome::Silent);
    }
}

void TestLauncher::nameLeftByAKilledLorvenDoesNotBlockTheNext()
{
    // The real Lorven, killed: what it listened on stays behind, and nothing answers there.
    writeTable(path("home/table.db"), {});
    QProcess killed;
    killed.setWorkingDirectory(path("home"));
    killed.start(qEnvironmentVariable("LORVEN_PROGRAM"), {});
    QVERIFY2(killed.waitForStarted(), qPrintable(killed.errorString()));
    QCOMPARE(kit::askToRaise(path("home"), 20s, true), kit::RaiseOutcome::Forward);
    killed.kill();
    QVERIFY(killed.waitForFinished());
    QVERIFY(QFileInfo::exists(kit::raiseListenerName(path("home"))));

    // The next start starts a Lorven, which listens there and comes forward when asked.
    QWidget next;
    std::unique_ptr<kit::RaiseListener> listener;
    Launcher::Seams seams;
    seams.startLorven = [&](const QString& folder) {
        m_started << folder;
        listener = std::make_unique<kit::RaiseListener>(next, folder);
        return true;
    };
    BoxAnswers answers({"OK"});
    QCOMPARE(Launcher(*m_settings, seams).start(), 0);
    QCOMPARE(answers.texts, QStringList());
    QCOMPARE(m_started, QStringList{path("home")});
    QVERIFY(listener && listener->isListening());
    next.show();
    QCOMPARE(kit::askToRaise(path("home"), 5s, false), kit::RaiseOutcome::Forward);
}

void TestLauncher::makesAnEmptyRegistryAndStartsThere()
{
    BoxAnswers* boxes = nullptr;
    QCOMPARE(start({kMake}, &boxes), 0);
    QVERIFY(boxes->allAnswered());
    QCOMPARE(boxes->texts.size(), 1);
    QVERIFY2(boxes->texts[0].contains(QStringLiteral("нет файла реестра table.db")),
             qPrintable(boxes->texts[0]));
    QVERIFY(boxes->texts[0].contains(QDir::toNativeSeparators(path("home"))));
    // The table the tool makes: it reads back, empty.
    QCOMPARE(readRows(path("home/table.db")), QList<Row>());
    QCOMPARE(m_started, QStringList{path("home")});
}

void TestLauncher::usesAnExistingTableAndRemembersItsFolder()
{
    writeTable(path("shared/table.db"), {{"ООО «Ромашка»", "", "", "", "", ""}});
    writeFile(path("shared/registry.db"), "");
    // A file of another name is refused with a warning, a cancelled dialog asks again.
    m_chosen = {path("shared/registry.db"), QString(), path("shared/table.db")};
    BoxAnswers* boxes = nullptr;
    QCOMPARE(start({kExisting, "OK", kExisting, kExisting}, &boxes), 0);
    QVERIFY(boxes->allAnswered());
    QVERIFY2(boxes->texts[1].contains(QStringLiteral("только с файлом, который называется "
                                                     "table.db")),
             qPrintable(boxes->texts[1]));
    QCOMPARE(m_started, QStringList{path("shared")});
    QCOMPARE(m_settings->value("registryFolder").toString(), path("shared"));
    QVERIFY(!QFile::exists(path("home/table.db")));

    // The next start goes straight to the remembered folder.
    QCOMPARE(start({}, &boxes), 0);
    QCOMPARE(boxes->texts, QStringList());
    QCOMPARE(m_started, QStringList({path("shared"), path("shared")}));
}

void TestLauncher::cancelLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("button") << kCancel;
    QTest::newRow("Esc") << QStringLiteral("Esc");
}

void TestLauncher::cancelLeavesNothingBehind()
{
    QFETCH(QString, answer);
    BoxAnswers* boxes = nullptr;
    QCOMPARE(start({answer}, &boxes), 0);
    QVERIFY(boxes->allAnswered());
    QCOMPARE(m_started, QStringList());
    QCOMPARE(QDir(path("home")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestLauncher::missingRegistryIsNeverMadeByEnter_data()
{
    QTest::addColumn<QString>("folder"); // under the test's folder; empty: none remembered
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("makeButton");
    QTest::newRow("remembered folder missing")
        << "share/registry" << QStringLiteral("не найдена") << kMakeElsewhere;
    QTest::newRow("remembered folder without table.db")
        << "home" << QStringLiteral("нет файла реестра table.db") << kMake;
    QTest::newRow("nothing remembered")
        << QString() << QStringLiteral("нет файла реестра table.db") << kMake;
}

// Enter, also with the focus on the button that makes a registry, looks again or asks for a
// file; the make button is there but needs a click.
void TestLauncher::missingRegistryIsNeverMadeByEnter()
{
    QFETCH(QString, folder);
    QFETCH(QString, says);
    QFETCH(QString, makeButton);
    if (folder.isEmpty()) {
        m_settings->remove("registryFolder");
        qputenv("HOME", path("home").toLocal8Bit());
    } else {
        m_settings->setValue("registryFolder", path(folder));
    }
    const QString offered = path(folder.isEmpty() ? "home" : folder);
    m_settings->sync();
    const QStringList before = everythingUnder(m_dir->path());
    BoxAnswers* boxes = nullptr;
    QCOMPARE(start({"Enter", "Enter on " + makeButton, "Esc"}, &boxes), 0);
    QVERIFY(boxes->allAnswered());
    QCOMPARE(boxes->texts.size(), 3);
    for (const QString& text : boxes->texts) {
        QVERIFY2(text.contains(says) && text.contains(QDir::toNativeSeparators(offered)),
                 qPrintable(text));
    }
    if (!folder.isEmpty()) {
        QVERIFY2(boxes->texts[0].contains(QStringLiteral("сетевая папка")),
                 qPrintable(boxes->texts[0]));
    }
    QCOMPARE(m_started, QStringList());
    QCOMPARE(everythingUnder(m_dir->path()), before);
}

// The share is mounted while the question is shown: looking again starts Lorven there.
void TestLauncher::looksAgainOnceTheNetworkFolderIsThere()
{
    m_settings->setValue("registryFolder", path("share/registry"));
    BoxAnswers* boxes = nullptr;
    const auto mount = [this](qsizetype box) {
        if (box == 1) {
            QVERIFY(QDir().mkpath(path("share/registry")));
            writeTable(path("share/registry/table.db"), {{"ООО «Ромашка»", "", "", "", "", ""}});
        }
    };
    QCOMPARE(start({kLookAgain, kLookAgain}, &boxes, mount), 0);
    QVERIFY(boxes->allAnswered());
    QCOMPARE(boxes->texts.size(), 2);
    QCOMPARE(m_started, QStringList{path("share/registry")});
    QCOMPARE(readRows(path("share/registry/table.db")).size(), 1);
}

// With the remembered folder missing, a new registry goes only into a folder the user picks;
// the missing one is not made again (it may be where the share is mounted).
void TestLauncher::makesANewRegistryOnlyInAFolderThatIsThere()
{
    m_settings->setValue("registryFolder", path("share/registry"));
    m_folders = {QString(), path("shared")}; // the first dialog is cancelled
    BoxAnswers* boxes = nullptr;
    QCOMPARE(start({kMakeElsewhere, kMakeElsewhere}, &boxes), 0);
    QVERIFY(boxes->allAnswered());
    QVERIFY(!QFileInfo::exists(path("share")));
    QCOMPARE(readRows(path("shared/table.db")), QList<Row>());
    QCOMPARE(m_started, QStringList{path("shared")});
    QCOMPARE(m_settings->value("registryFolder").toString(), path("shared"));
}

void TestLauncher::firstStartOffersTheHomeFolder_data()
{
    QTest::addColumn<bool>("tableAtHome");
    QTest::newRow("table.db at home") << true;
    QTest::newRow("no table.db at home") << false;
}

// Nothing remembered: the home folder, never the folder the launcher was started from (which
// holds a table.db here, so that starting there would show).
void TestLauncher::firstStartOffersTheHomeFolder()
{
    QFETCH(bool, tableAtHome);
    m_settings->remove("registryFolder");
    qputenv("HOME", path("home").toLocal8Bit());
    writeTable(path("shared/table.db"), {{"ООО «Ромашка»", "", "", "", "", ""}});
    QVERIFY(QDir::setCurrent(path("shared")));
    if (tableAtHome) {
        writeTable(path("home/table.db"), {});
    }
    BoxAnswers* boxes = nullptr;
    QCOMPARE(start(tableAtHome ? QStringList() : QStringList{kMake}, &boxes), 0);
    QVERIFY(boxes->allAnswered());
    if (!tableAtHome) {
        QCOMPARE(boxes->texts.size(), 1);
        QVERIFY2(boxes->texts[0].contains(
                     QStringLiteral("«%1»").arg(QDir::toNativeSeparators(path("home")))),
                 qPrintable(boxes->texts[0]));
    }
    QCOMPARE(m_started, QStringList{path("home")});
    QCOMPARE(m_settings->value("registryFolder").toString(), path("home"));
    QCOMPARE(readRows(path("home/table.db")), QList<Row>());
}

void TestLauncher::helpNeedsNoDisplayAndSpeaksTheUsersLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("usage");
    QTest::newRow("C") << "C.UTF-8"
                       << "Usage:";
    QTest::newRow("English") << "en_US.UTF-8"
                             << "Usage:";
    QTest::newRow("Russian") << "ru_RU.UTF-8" << QStringLiteral("Использование:");
}

// Qt's own catalogue (the same that gives the file dialogs and standard buttons their Russian)
// is loaded by the locale; and the help is printed with no display to connect to.
void TestLauncher::helpNeedsNoDisplayAndSpeaksTheUsersLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, usage);
    QProcessEnvironment environment = inLocale(locale);
    for (const char* display : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        environment.remove(QString::fromLatin1(display));
    }
    const QString launcher = qEnvironmentVariable("LORVEN_LAUNCHER");
    for (const char* option : {"--help", "--help-all"}) {
        const Run help = runProgram(launcher, {option}, m_dir->path(), environment);
        QVERIFY2(help.exitCode == 0,
                 qPrintable(QString::fromLatin1(option) + QStringLiteral(": ") + help.err));
        const QString text = QString::fromUtf8(help.out);
        QVERIFY2(text.startsWith(usage) && text.contains(QStringLiteral("--backup")),
                 qPrintable(text + help.err));
    }
    const Run wrong = runProgram(launcher, {"--no-such-option"}, m_dir->path(), environment);
    QCOMPARE(wrong.exitCode, 1);
    QVERIFY2(wrong.err.contains("no-such-option"), qPrintable(wrong.err));
}

void TestLauncher::backupActionSaysWhereTheCopyWent_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("toolSays");
    QTest::newRow("English") << "C.UTF-8"
                             << "Backed up";
    QTest::newRow("Russian") << "ru_RU.UTF-8" << QStringLiteral("Резервная копия");
}

void TestLauncher::backupActionSaysWhereTheCopyWent()
{
    QFETCH(QString, locale);
    QFETCH(QString, toolSays);
    // The real tool, speaking the user's language: the launcher finds the copy in its words.
    QStringList ran;
    QString said;
    Launcher::Seams seams;
    seams.runTool = [&](const QStringList& arguments) {
        ran << arguments.join(u' ');
        const Run run = runTool(arguments, path("home"), inLocale(locale));
        said = QString::fromUtf8(run.out);
        return Launcher::ToolRun{run.exitCode, said.trimmed(), run.err.trimmed()};
    };
    // No registry yet: nothing is run, and the user is told why.
    auto boxes = std::make_unique<BoxAnswers>(QStringList{"OK"});
    QCOMPARE(Launcher(*m_settings, seams).backUpNow(), 1);
    QVERIFY2(boxes->texts.value(0).contains(QStringLiteral("нет файла реестра table.db")),
             qPrintable(boxes->texts.value(0)));
    QCOMPARE(ran, QStringList());

    writeTable(path("home/table.db"), {});
    boxes = std::make_unique<BoxAnswers>(QStringList{"OK"});
    QCOMPARE(Launcher(*m_settings, seams).backUpNow(), 0);
    QCOMPARE(ran, QStringList{"backup " + path("home/table.db") + " " + path("home/backups")});
    QVERIFY2(said.startsWith(toolSays), qPrintable(said));
    const QStringList copies = QDir(path("home/backups")).entryList({"*.db"}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(boxes->texts,
             QStringList{QStringLiteral("Резервная копия реестра сделана:\n") +
                         QDir::toNativeSeparators(path("home/backups/" + copies[0]))});
}

void TestLauncher::printedListGoesToDocuments_data()
{
    QTest::addColumn<bool>("viewer");
    QTest::newRow("shown in the viewer") << true;
    QTest::newRow("no viewer: told where it is") << false;
}

void TestLauncher::printedListGoesToDocuments()
{
    QFETCH(bool, viewer);
    writeTable(path("home/table.db"), {{"ООО «Ромашка»", "", "", "", "", ""}});
    QStringList shown;
    Launcher::Seams seams;
    seams.runTool = [&](const QStringList& arguments) {
        const Run run = runTool(arguments, path("home"));
        return Launcher::ToolRun{run.exitCode, QString::fromUtf8(run.out), run.err};
    };
    seams.showFile = [&](const QString& file) {
        shown << file;
        return viewer;
    };
    seams.documentsFolder = path("Документы");
    // A list printed earlier today stays.
    const QString dated =
        path("Документы/Список организаций ") + QDate::currentDate().toString(Qt::ISODate);
    QVERIFY(QDir().mkpath(path("Документы")));
    writeFile(dated + ".pdf", "earlier");
    const QString pdf = dated + " (2).pdf";

    BoxAnswers boxes(viewer ? QStringList() : QStringList{"OK"});
    QCOMPARE(Launcher(*m_settings, seams).printList(), 0);
    QCOMPARE(shown, QStringList{pdf});
    QVERIFY(readFile(pdf).startsWith("%PDF-"));
    QCOMPARE(readFile(dated + ".pdf"), QByteArray("earlier"));
    if (viewer) {
        QCOMPARE(boxes.texts, QStringList());
    } else {
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts[0].contains(QDir::toNativeSeparators(pdf)),
                 qPrintable(boxes.texts[0]));
    }
}

QTEST_MAIN(TestLauncher)
#include "tst_launcher.moc"
