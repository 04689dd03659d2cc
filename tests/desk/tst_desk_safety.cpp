// The desk's safety pages by clicks: backups made, listed and put back, the daily copy switched
// on and off with the user's systemd or cron, the check's findings with what to do.

#include "desk/BackupsPage.h"
#include "desk/CheckPage.h"
#include "registry/core/Progress.h"
#include "registry/safety/Backup.h"
#include "tests/desk/DeskFixture.h"
#include "tests/support/BoxAnswers.h"
#include "tests/support/ToolFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <cstdio>
#include <memory>

using toolfixture::Row;

namespace {

// Only the first two fields are filled, the firm's name and its address, and the other four stay
// empty. The check has no complaint about such a row, so a case can spoil one field by its index
// and know where the finding comes from.
Row named(const QString& name)
{
    return {name, QStringLiteral("Москва"), {}, {}, {}, {}};
}

// Finds a button of the page by its whole visible text, the "…" at the end included. The "&" that
// marks a keyboard shortcut is dropped before comparing. A text that matches nothing ends the
// whole test program through qFatal, which is why no return follows the loop.
QPushButton& button(QWidget& page, const QString& text)
{
    for (QPushButton* found : page.findChildren<QPushButton*>()) {
        // text() hands back a copy, so removing the "&" here leaves the button itself unchanged.
        if (found->text().remove(u'&') == text) {
            return *found;
        }
    }
    qFatal("no button '%s'", qPrintable(text));
}

// A real mouse click on the middle of the row. The item's rectangle is in the viewport's
// coordinates, so the click must go to the viewport and not to the list around it. The row has to
// exist.
void clickRow(QTreeWidget& list, int row)
{
    const QRect rect = list.visualItemRect(list.topLevelItem(row));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
}

// Names without their folder, sorted by name. A registry that has no backups folder yet gives an
// empty list rather than an error.
QStringList backupFiles(const QString& registry)
{
    return QDir(registry + QStringLiteral("/backups")).entryList({"*.db"}, QDir::Files);
}

QByteArray read(const QString& path)
{
    return toolfixture::readFile(path);
}

// A registry folder whose name holds a blank, both quotes, %, $, a backslash and a backquote,
// each of which a scheduler or a shell would take for something else.
const QString kNastyFolder = QStringLiteral("re g'i\"s%h$HOME\\t`ry");

// The desk's registry moved into the nasty folder, as the launcher would remember it.
QString useNastyRegistry(DeskFixture& fixture)
{
    const QString folder = fixture.path(kNastyFolder);
    QDir().mkpath(folder);
    // The temporary QSettings writes its file as it is destroyed at the end of this statement, so
    // launcher.ini is complete before the desk is asked for its table's path below.
    QSettings(fixture.path(QStringLiteral("launcher.ini")), QSettings::IniFormat)
        .setValue(QStringLiteral("registryFolder"), folder);
    // The path comes from the desk and is not put together here, so the tests compare against the
    // path the desk itself works with.
    toolfixture::writeTable(fixture.desk().tablePath(), {named(QStringLiteral("ООО «Ромашка»"))});
    return fixture.desk().tablePath();
}

} // namespace

// Qt Test runs the private slots one after another, and a slot with a partner ending in _data once
// for each row of it. Each test builds its own DeskFixture, opens a page by its title and clicks.
// System commands go to the fixture, which records them in commands and answers through
// commandAnswer, so a test can play a systemd or cron that works or refuses.
class TestDeskSafety : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void restoreByClicks_data();
    void restoreByClicks();
    void cancelledCopyOrRestoreLeavesNothing_data();
    void cancelledCopyOrRestoreLeavesNothing();
    void theListFollowsCopiesMadeElsewhere();
    void dailyCopyWithSystemd();
    void dailyCopyLeavesNothingWhenSystemdRefuses();
    void dailyCopyRefusesAFolderItCannotName();
    void dailyCopyWithCron_data();
    void dailyCopyWithCron();
    void dailyCopyOfAPathWithControlCharacters_data();
    void dailyCopyOfAPathWithControlCharacters();
    void dailyCopySaysWhenItCannotBeSwitchedOff_data();
    void dailyCopySaysWhenItCannotBeSwitchedOff();
    void checkListsFindingsWithAdvice_data();
    void checkListsFindingsWithAdvice();

private:
    // The user's configuration folder, where the user's systemd units go: one for each case,
    // so that what a failed case left switched on never reaches the next.
    std::unique_ptr<QTemporaryDir> m_config;
    // Ends in a slash, so a file name can be appended directly. It is worked out from m_config at
    // each call and so holds only between init() and cleanup().
    QString units() const { return m_config->filePath(QStringLiteral("systemd/user/")); }
};

// Qt Test calls this before every test and again before every data row, so two rows of one test do
// not share a configuration folder either.
void TestDeskSafety::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    // Set before the test's body builds its DeskFixture, so the desk writes its units where
    // units() looks for them and not into the real configuration of whoever runs the tests.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
}

void TestDeskSafety::cleanup()
{
    // Destroying the QTemporaryDir deletes the folder with everything in it. Qt Test calls
    // cleanup() after a failed test too, so units left switched on go with it.
    m_config.reset();
}

void TestDeskSafety::restoreByClicks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("yes") << "Yes";
    QTest::newRow("no") << "No";
    QTest::newRow("Enter answers no") << "Enter"; // the safe answer is the default
}

// A copy made by click holds three records; two more are added; the restore asked for by click
// names the counts, and with "Yes" puts the three back and keeps the five as a backup.
void TestDeskSafety::restoreByClicks()
{
    QFETCH(QString, answer);
    DeskFixture fixture;
    const QList<Row> three{named("Альфа"), named("Бета"), named("Гамма")};
    toolfixture::writeTable(fixture.tablePath(), three);
    auto& page = fixture.page<BackupsPage>(QStringLiteral("Резервные копии"));
    QCOMPARE(page.list()->topLevelItemCount(), 0);

    QVERIFY(DeskFixture::click(button(page, QStringLiteral("Сделать копию сейчас"))));
    QVERIFY(DeskFixture::waitFor(*page.panel()));
    QVERIFY2(page.panel()->succeeded(), qPrintable(page.panel()->message()));
    QCOMPARE(page.list()->topLevelItemCount(), 1);
    // The row is there as soon as the copy ends, but its number of records is filled in later, so
    // this column is waited for and not compared at once.
    QTRY_COMPARE(page.list()->topLevelItem(0)->text(2), QStringLiteral("3"));
    // The name is kept to tell this copy from the one the restore makes later.
    const QStringList madeByClick = backupFiles(fixture.path(QStringLiteral("registry")));
    QCOMPARE(madeByClick.size(), 1);

    // The first three rows of five are those already in the table, so appending only the last two
    // makes the table equal to five, in the same order.
    const QList<Row> five = three + QList<Row>{named("Дельта"), named("Эпсилон")};
    toolfixture::appendRows(fixture.tablePath(), {five[3], five[4]});
    // Watching starts only after the copy and the added rows, so whatever is counted comes from
    // the restore alone.
    QSignalSpy changed(&fixture.desk(), &Desk::registryChanged);
    clickRow(*page.list(), 0);
    // The answers must be ready before the click: the box opens and is answered while the click is
    // still being handled, which is why allAnswered() can be checked right after it.
    BoxAnswers boxes({answer});
    QVERIFY(DeskFixture::click(button(page, QStringLiteral("Восстановить…"))));
    QVERIFY(boxes.allAnswered());
    QVERIFY2(boxes.texts.constFirst().contains(
                 QStringLiteral("В реестре сейчас 5 записей, после восстановления будет 3 записи")),
             qPrintable(boxes.texts.constFirst()));
    // A backup's name carries its time after six leading characters: 19 characters such as
    // 2024-05-06_07-08-09, which the box has to show as 06.05.2024 07:08:09.
    const QDateTime made = QDateTime::fromString(madeByClick.constFirst().mid(6, 19),
                                                 QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    QVERIFY(
        boxes.texts.constFirst().contains(made.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))));

    // "No" and Enter must come to the same: no task started, the five records still in place, no
    // new backup and no signal that the registry changed.
    if (answer != u"Yes") {
        QVERIFY(!page.panel()->isRunning());
        QCOMPARE(toolfixture::readRows(fixture.tablePath()), five);
        QCOMPARE(backupFiles(fixture.path(QStringLiteral("registry"))), madeByClick);
        QCOMPARE(changed.size(), 0);
        return;
    }
    QVERIFY(DeskFixture::waitFor(*page.panel()));
    QVERIFY2(page.panel()->succeeded(), qPrintable(page.panel()->message()));
    QCOMPARE(toolfixture::readRows(fixture.tablePath()), three);
    QCOMPARE(changed.size(), 1);
    // With the clicked copy taken off the list, the one name left is the backup the restore made
    // of the table it replaced. It must hold all five records, and the panel's message must name
    // it so that the clerk can find it.
    QStringList kept = backupFiles(fixture.path(QStringLiteral("registry")));
    kept.removeOne(madeByClick.constFirst());
    QCOMPARE(kept.size(), 1);
    QCOMPARE(toolfixture::readRows(fixture.path(QStringLiteral("registry/backups/") + kept[0])),
             five);
    QVERIFY2(page.panel()->message().contains(kept[0]), qPrintable(page.panel()->message()));
    QCOMPARE(page.list()->topLevelItemCount(), 2);
    // The list has a new row, whose records are counted after the task has ended.
    QTRY_VERIFY(page.counted());
}

// The menu's entry, the daily timer and another machine copy the registry behind the open desk:
// their copies show within seconds, and the copy the clerk chose stays chosen.
void TestDeskSafety::theListFollowsCopiesMadeElsewhere()
{
    DeskFixture fixture;
    toolfixture::writeTable(fixture.tablePath(), {named("Альфа"), named("Бета")});
    auto& page = fixture.page<BackupsPage>(QStringLiteral("Резервные копии"));
    QCOMPARE(page.list()->topLevelItemCount(), 0);
    const QString folder = registry::defaultBackupFolder(fixture.tablePath());

    // The page was opened while no backup folder existed, so this row can appear only if the page
    // also notices the folder itself coming into being.
    const QString first =
        registry::backup(fixture.tablePath(), folder, registry::kDefaultBackupsKept)
            .path; // makes the folder
    QTRY_COMPARE_WITH_TIMEOUT(page.list()->topLevelItemCount(), 1, 5000);
    QTRY_COMPARE(page.list()->topLevelItem(0)->text(2), QStringLiteral("2"));
    clickRow(*page.list(), 0);

    // One more record makes the two copies differ in their counts, 2 and 3, so a count shown on
    // the wrong row would be caught.
    toolfixture::appendRows(fixture.tablePath(), {named("Гамма")});
    QTest::qWait(1100); // a second later, so it is the newer by its name
    const QString second =
        registry::backup(fixture.tablePath(), folder, registry::kDefaultBackupsKept).path;
    QTRY_COMPARE_WITH_TIMEOUT(page.list()->topLevelItemCount(), 2, 5000);
    QTRY_VERIFY(page.counted());
    // The newest copy stands first, so the chosen one has moved from row 0 to row 1. It is
    // therefore recognised by the path kept in its UserRole data and not by its row number.
    QCOMPARE(page.list()->topLevelItem(0)->data(0, Qt::UserRole).toString(), second);
    QCOMPARE(page.list()->topLevelItem(0)->text(2), QStringLiteral("3"));
    QCOMPARE(page.list()->currentItem()->data(0, Qt::UserRole).toString(), first);
    QCOMPARE(page.list()->currentItem()->text(2), QStringLiteral("2"));

    // A copy deleted behind the desk's back must leave the list too, again without disturbing the
    // choice.
    QVERIFY(QFile::remove(second));
    QTRY_COMPARE_WITH_TIMEOUT(page.list()->topLevelItemCount(), 1, 5000);
    QCOMPARE(page.list()->currentItem()->data(0, Qt::UserRole).toString(), first);
}

void TestDeskSafety::cancelledCopyOrRestoreLeavesNothing_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<bool>("late"); // cancelled once the work has begun, not before
    QTest::newRow("copy, at once") << false << false;
    QTest::newRow("copy, once copied") << false << true;
    QTest::newRow("restore, at once") << true << false;
    QTest::newRow("restore, once the backup is checked") << true << true;
}

// "Отмена" reaches the library through the task's progress: a copy leaves no partial file, a
// restore leaves the table as it was and keeps no backup of it.
void TestDeskSafety::cancelledCopyOrRestoreLeavesNothing()
{
    QFETCH(bool, restore);
    QFETCH(bool, late);
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("table.db"));
    const QString folder = registry::defaultBackupFolder(table);
    toolfixture::writeTable(table, {named("Альфа")});
    const QString backup = registry::backup(table, folder, 0).path;
    // The table now differs from its backup, two records against one, so a restore that went
    // through in spite of the cancelling would show in the table's bytes.
    toolfixture::appendRows(table, {named("Бета")});
    const QByteArray before = read(table);
    // Unlike backupFiles(), this has no *.db filter, so a partial file left under another ending
    // would be seen as well.
    const QStringList backups = QDir(folder).entryList(QDir::Files);

    // Late: the first report, as the work begins, cancels.
    registry::Progress* self = nullptr;
    // The callback has to cancel the very object it is given to, whose address is not known until
    // it is built. It therefore holds a reference to self, which must be set before progress is
    // handed to the library, as the first report follows the pointer.
    registry::Progress progress([&self](qint64, qint64) { self->cancel(); });
    self = &progress;
    // Cancelled before the call: the library has to notice this by itself, without a report having
    // set it off.
    if (!late) {
        progress.cancel();
    }
    if (restore) {
        // Cancelling must arrive as its own exception type, so that it can be told from a failure.
        QVERIFY_THROWS_EXCEPTION(registry::Cancelled, registry::restore(backup, table, &progress));
    } else {
        QVERIFY_THROWS_EXCEPTION(registry::Cancelled,
                                 registry::backup(table, folder, 0, &progress));
    }
    QCOMPARE(read(table), before);
    QCOMPARE(QDir(folder).entryList(QDir::Files), backups);
}

// On: both unit files, the table's path quoted for systemd, then daemon-reload and enable; off:
// disable, the files gone, daemon-reload.
void TestDeskSafety::dailyCopyWithSystemd()
{
    DeskFixture fixture;
    const QString table = useNastyRegistry(fixture);
    QVERIFY(fixture.commands.isEmpty()); // nothing asked before the page is first shown
    // Opening the page is what makes the desk ask whether the user has a systemd at all. That
    // takes one harmless command, and nothing is written for it.
    auto& page = fixture.page<BackupsPage>(QStringLiteral("Резервные копии"));
    auto* daily = page.findChild<QCheckBox*>();
    QVERIFY(daily && !daily->isChecked());
    const QStringList systemctl{QStringLiteral("systemctl"), QStringLiteral("--user")};
    QCOMPARE(fixture.commands, QList<QStringList>{systemctl + QStringList{"show-environment"}});

    // Emptied so that the comparison below sees just the commands of this click, in full and in
    // order.
    fixture.commands.clear();
    QVERIFY(DeskFixture::click(*daily));
    QVERIFY(daily->isChecked());
    const QString service = QString::fromUtf8(read(units() + "lorven-backup.service"));
    const QString timer = QString::fromUtf8(read(units() + "lorven-backup.timer"));
    // In double quotes, with C escapes, and % and $ doubled: what runs is the path as it is.
    const QString quoted =
        QString(table)
            .replace(kNastyFolder, QStringLiteral("re g'i\\\"s%%h$$HOME\\\\t`ry"))
            .prepend(u'"')
            .append(u'"');
    // The line break at the end matters: it proves that the quoted path is the last thing on the
    // command line. The program's own path stands in quotes as well.
    QVERIFY2(service.contains(QStringLiteral("\nExecStart=\"")) &&
                 service.contains(QStringLiteral("lorven-table\" backup ") + quoted + u'\n'),
             qPrintable(service));
    // Persistent makes systemd catch up on a day when the computer was off at the set time, and
    // WantedBy gives "enable" a target to hang the timer on.
    QVERIFY2(timer.contains(QStringLiteral("\nOnCalendar=daily\n")) &&
                 timer.contains(QStringLiteral("\nPersistent=true\n")) &&
                 timer.contains(QStringLiteral("\nWantedBy=timers.target\n")),
             qPrintable(timer));
    // The order is part of what is checked: systemd has to reread its units before it can enable a
    // timer whose file was only just written.
    QCOMPARE(
        fixture.commands,
        (QList<QStringList>{systemctl + QStringList{"daemon-reload"},
                            systemctl + QStringList{"enable", "--now", "lorven-backup.timer"}}));

    fixture.commands.clear();
    QVERIFY(DeskFixture::click(*daily));
    QVERIFY(!daily->isChecked());
    QVERIFY(!QFile::exists(units() + "lorven-backup.service"));
    QVERIFY(!QFile::exists(units() + "lorven-backup.timer"));
    // The other way round when switching off: the timer is disabled while its file still exists,
    // since systemd reads there what to undo. The reload comes last, so that systemd forgets the
    // deleted units.
    QCOMPARE(fixture.commands,
             (QList<QStringList>{systemctl + QStringList{"disable", "--now", "lorven-backup.timer"},
                                 systemctl + QStringList{"daemon-reload"}}));
}

// The unit files are already written when "enable" fails, so the desk has to take them away again,
// show systemd's own words and put the switch back to off.
void TestDeskSafety::dailyCopyLeavesNothingWhenSystemdRefuses()
{
    DeskFixture fixture;
    toolfixture::writeTable(fixture.tablePath(), {});
    // Only "enable" fails. The first question about systemd and the reload succeed, so the desk is
    // well into switching on when it is refused.
    fixture.commandAnswer = [](const QString&, const QStringList& arguments, const QByteArray&) {
        return arguments.contains(u"enable") ? Desk::CommandRun{1, "Unit file is masked."}
                                             : Desk::CommandRun{0, {}};
    };
    auto& page = fixture.page<BackupsPage>(QStringLiteral("Резервные копии"));
    auto* daily = page.findChild<QCheckBox*>();
    BoxAnswers boxes({QStringLiteral("OK")});
    QVERIFY(DeskFixture::click(*daily));
    QVERIFY(boxes.allAnswered());
    QVERIFY2(boxes.texts.constFirst().contains(u"Unit file is masked."),
             qPrintable(boxes.texts.constFirst()));
    QVERIFY(!daily->isChecked());
    QCOMPARE(QDir(units()).entryList(QDir::Files), QStringList{});
    // A reload must follow the removal, because systemd had already read the units before it
    // refused to enable the timer.
    QCOMPARE(fixture.commands.constLast(), (QStringList{"systemctl", "--user", "daemon-reload"}));
}

// A registry folder whose name is no UTF-8 text: the switch says so and sets nothing up, where
// a scheduler given the name as decoded would never find the table.
void TestDeskSafety::dailyCopyRefusesAFolderItCannotName()
{
    DeskFixture fixture;
    // The byte FF occurs nowhere in valid UTF-8, so this name cannot be turned into text and back
    // unchanged.
    const QByteArray folder = QFile::encodeName(fixture.path(QStringLiteral("reg"))) + "\xFF";
    QVERIFY(QDir().mkpath(fixture.path(QStringLiteral("plain"))));
    toolfixture::writeTable(fixture.path(QStringLiteral("plain/table.db")), {named("Альфа")});
    // The folder is first made and filled under a plain name and then renamed by its raw bytes
    // with the C library's rename, as a QString could not carry this name to the file system.
    QVERIFY(::rename(QFile::encodeName(fixture.path(QStringLiteral("plain"))).constData(),
                     folder.constData()) == 0);
    QSettings(fixture.path(QStringLiteral("launcher.ini")), QSettings::IniFormat)
        .setValue(QStringLiteral("registryFolder"), QFile::decodeName(folder));
    auto& page = fixture.page<BackupsPage>(QStringLiteral("Резервные копии"));
    auto* daily = page.findChild<QCheckBox*>();
    QVERIFY(daily && !daily->isChecked());
    BoxAnswers boxes({QStringLiteral("OK")});
    QVERIFY(DeskFixture::click(*daily));
    QVERIFY(boxes.allAnswered());
    QVERIFY2(boxes.texts.constFirst().contains(u"UTF-8"), qPrintable(boxes.texts.constFirst()));
    QVERIFY(!daily->isChecked());
    QCOMPARE(QDir(units()).entryList(QDir::Files), QStringList{});
}

// The first row ends in a line break, as a crontab does, so the added line starts on a line of its
// own. The second row is a user for whom "crontab -l" fails, which the switch must take as an
// empty crontab and not as an error.
void TestDeskSafety::dailyCopyWithCron_data()
{
    QTest::addColumn<QString>("crontab");
    QTest::addColumn<bool>("hadOne");
    QTest::newRow("the user's lines kept")
        << "MAILTO=clerk@example.org\n# weekly report\n30 8 * * 1 /usr/bin/report --full\n"
        << true;
    QTest::newRow("no crontab yet") << "" << false;
}

// Without a user systemd, the switch adds one line to the user's crontab and takes it away
// again; what /bin/sh makes of the line is the nasty path exactly, and cron finds no % in it.
void TestDeskSafety::dailyCopyWithCron()
{
    QFETCH(QString, crontab);
    QFETCH(bool, hadOne);
    DeskFixture fixture;
    const QString table = useNastyRegistry(fixture);
    // These two stand for the user's crontab: its text, and whether there is one. The answers
    // below read and change them, so the test sees what the desk would have installed.
    QString installed = crontab;
    bool exists = hadOne;
    // Every systemctl call fails, which sends the desk to cron. "-l" lists the crontab, and any
    // other call replaces it with whatever the desk sent as input.
    fixture.commandAnswer = [&](const QString& program, const QStringList& arguments,
                                const QByteArray& input) {
        if (program == u"systemctl") {
            return Desk::CommandRun{1, "Failed to connect to bus: No medium found"};
        }
        if (arguments == QStringList{"-l"}) {
            return exists ? Desk::CommandRun{0, installed}
                          : Desk::CommandRun{1, "no crontab for clerk"};
        }
        installed = QString::fromUtf8(input);
        exists = true;
        return Desk::CommandRun{0, {}};
    };
    auto& page = fixture.page<BackupsPage>(QStringLiteral("Резервные копии"));
    auto* daily = page.findChild<QCheckBox*>();
    QVERIFY(!daily->isChecked());

    QVERIFY(DeskFixture::click(*daily));
    QVERIFY(daily->isChecked());
    // The page must also say where the copy was set up, so that the clerk knows to look in the
    // crontab.
    const QList<QLabel*> labels = page.findChildren<QLabel*>();
    QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [](const QLabel* label) {
        return label->text().startsWith(u"Копия делается каждый день") &&
               label->text().contains(u"crontab");
    }));
    QVERIFY2(installed.startsWith(crontab), qPrintable(installed));
    // What follows the user's own text, without its last line break. If a break is still left
    // inside, more than one line was added.
    const QString line = installed.mid(crontab.size()).chopped(1);
    QVERIFY2(!line.contains(u'\n') && line.startsWith(QStringLiteral("0 13 * * * ")),
             qPrintable(installed));
    // The schedule "0 13 * * * ", every day at 13:00, is 11 characters long with its last blank.
    // The rest is the command.
    const QString command = line.mid(11);
    // Cron turns a bare % in a command into a line break and feeds what follows to it as input, so
    // the % in the folder's name has to be written in some other way.
    QVERIFY2(!command.contains(u'%'), qPrintable(command));
    QProcess shell;
    // The shell takes the command apart just as cron's shell would, but its words become arguments
    // of printf, so each is printed on a line of its own and the tool itself is not run.
    shell.start(QStringLiteral("/bin/sh"), {"-c", QStringLiteral("printf '%s\\n' ") + command});
    QVERIFY(shell.waitForFinished());
    const QStringList words = QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n');
    // Three words each end in a line break, so the split gives four parts, the last one empty. A
    // path broken at its blank would give more.
    QVERIFY2(words.size() == 4 && words[0].endsWith(QStringLiteral("lorven-table")),
             qPrintable(words.join(u'|')));
    QCOMPARE(words[1], QStringLiteral("backup"));
    QCOMPARE(words[2], table);

    QVERIFY(DeskFixture::click(*daily));
    QVERIFY(!daily->isChecked());
    // Switching off must give back the user's text to the last character, with no blank line or
    // remark of the desk's own left behind.
    QCOMPARE(installed, crontab);
}

void TestDeskSafety::dailyCopyOfAPathWithControlCharacters_data()
{
    QTest::addColumn<bool>("systemd");
    QTest::newRow("systemd") << true;
    QTest::newRow("cron") << false;
}

// A line break and a tab in the registry's folder: systemd is given them escaped, on the unit's
// one command line; a crontab line cannot hold them, so cron is refused and the crontab left
// as it was.
void TestDeskSafety::dailyCopyOfAPathWithControlCharacters()
{
    QFETCH(bool, systemd);
    DeskFixture fixture;
    const QString folder = fixture.path(QStringLiteral("re\ng\tistry"));
    QVERIFY(QDir().mkpath(folder));
    QSettings(fixture.path(QStringLiteral("launcher.ini")), QSettings::IniFormat)
        .setValue(QStringLiteral("registryFolder"), folder);
    toolfixture::writeTable(fixture.desk().tablePath(), {named(QStringLiteral("Альфа"))});
    // The cron here would accept a new crontab, so if none is installed, it is the desk that held
    // back and not cron that refused.
    fixture.commandAnswer = [systemd](const QString& program, const QStringList& arguments,
                                      const QByteArray&) {
        if (program == u"systemctl") {
            return systemd ? Desk::CommandRun{0, {}} : Desk::CommandRun{1, "No medium found"};
        }
        return arguments == QStringList{"-l"} ? Desk::CommandRun{1, "no crontab for clerk"}
                                              : Desk::CommandRun{0, {}};
    };
    auto& page = fixture.page<BackupsPage>(QStringLiteral("Резервные копии"));
    auto* daily = page.findChild<QCheckBox*>();
    // Only the cron row opens a box. The systemd row returns before asking whether the answer was
    // used.
    BoxAnswers boxes({QStringLiteral("OK")});
    QVERIFY(DeskFixture::click(*daily));
    if (systemd) {
        QVERIFY(daily->isChecked());
        const QString service = QString::fromUtf8(read(units() + "lorven-backup.service"));
        // The search finds the line break before ExecStart, the + 1 steps over it, and section()
        // takes the text up to the next break. An unescaped break in the path would cut the line
        // short, and the comparison below would fail.
        const QString line =
            service.mid(service.indexOf(QStringLiteral("\nExecStart=")) + 1).section(u'\n', 0, 0);
        // Each control character becomes four plain ones, a backslash, x and two hex digits: the
        // line break is \x0a and the tab \x09.
        QVERIFY2(line.endsWith(QStringLiteral(" backup \"") +
                               QString(fixture.desk().tablePath())
                                   .replace(u'\n', QStringLiteral("\\x0a"))
                                   .replace(u'\t', QStringLiteral("\\x09")) +
                               u'"'),
                 qPrintable(service));
        QVERIFY(!line.contains(u'\t'));
        return;
    }
    QVERIFY(boxes.allAnswered());
    QVERIFY2(boxes.texts.constFirst().contains(u"перевод строки"),
             qPrintable(boxes.texts.constFirst()));
    QVERIFY(!daily->isChecked());
    // "crontab -" installs a crontab from its input. The desk may look at the present one, but
    // must not get as far as this command.
    QVERIFY(!fixture.commands.contains(QStringList{"crontab", "-"}));
}

// The two rows end differently. A timer that cannot be disabled still leaves the switch off, while
// a crontab that cannot be rewritten keeps its line, so the switch has to stay on.
void TestDeskSafety::dailyCopySaysWhenItCannotBeSwitchedOff_data()
{
    QTest::addColumn<bool>("systemd");
    QTest::addColumn<bool>("staysOn"); // what is left says the copy is still made
    QTest::newRow("systemd cannot disable the timer") << true << false;
    QTest::newRow("cron cannot take the line away") << false << true;
}

// Switched on, then "off" fails: the clerk is told why, and the switch shows what is left.
void TestDeskSafety::dailyCopySaysWhenItCannotBeSwitchedOff()
{
    QFETCH(bool, systemd);
    QFETCH(bool, staysOn);
    DeskFixture fixture;
    toolfixture::writeTable(fixture.tablePath(), {named(QStringLiteral("Альфа"))});
    // Empty stands for having no crontab, in which case "crontab -l" fails.
    QString installed;
    // Cron is given its new text by the same command for on and for off, so this flag tells the
    // two apart. Systemd needs no flag, as its refusal hangs on the word "disable".
    bool switchingOff = false;
    fixture.commandAnswer = [&](const QString& program, const QStringList& arguments,
                                const QByteArray& input) {
        if (program == u"systemctl") {
            if (!systemd) {
                return Desk::CommandRun{1, "No medium found"};
            }
            return arguments.contains(u"disable") ? Desk::CommandRun{1, "Access denied."}
                                                  : Desk::CommandRun{0, {}};
        }
        if (arguments == QStringList{"-l"}) {
            return installed.isEmpty() ? Desk::CommandRun{1, "no crontab for clerk"}
                                       : Desk::CommandRun{0, installed};
        }
        if (switchingOff) {
            return Desk::CommandRun{1, "Access denied."};
        }
        installed = QString::fromUtf8(input);
        return Desk::CommandRun{0, {}};
    };
    auto& page = fixture.page<BackupsPage>(QStringLiteral("Резервные копии"));
    auto* daily = page.findChild<QCheckBox*>();
    QVERIFY(DeskFixture::click(*daily));
    QVERIFY(daily->isChecked());

    // Raised only once the switch is on, so the line is really in the crontab before its removal
    // is refused.
    switchingOff = true;
    BoxAnswers boxes({QStringLiteral("OK")});
    QVERIFY(DeskFixture::click(*daily));
    QVERIFY(boxes.allAnswered());
    QVERIFY2(boxes.texts.constFirst().startsWith(u"Не удалось выключить ежедневную копию") &&
                 boxes.texts.constFirst().contains(u"Access denied."),
             qPrintable(boxes.texts.constFirst()));
    // The box alone is not enough: the switch must match what is left after the failure and not
    // simply what was clicked.
    QCOMPARE(daily->isChecked(), staysOn);
}

// Each row names a kind of damage that the test below knows how to make. Found and advice go in
// pairs, and an empty found asks for a clean result.
void TestDeskSafety::checkListsFindingsWithAdvice_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QStringList>("found");  // the findings' texts begin so, in order
    QTest::addColumn<QStringList>("advice"); // and each one's advice holds this
    QTest::newRow("all well") << "" << QStringList{} << QStringList{};
    QTest::newRow("a file that is no table")
        << "junk" << QStringList{"Lorven would not open it: EDBEngineError: file is not a database"}
        << QStringList{"папка реестра доступна"};
    QTest::newRow("damaged") << "damaged" << QStringList{"integrity check: "}
                             << QStringList{"Файл реестра повреждён"};
    // Two findings from one cause: the first sends the reader on to the remarks after it, and the
    // second names the missing column and who may have changed it.
    QTest::newRow("changed by another program")
        << "narrow" << QStringList{"Lorven would not open it:", "column Tel2 is missing"}
        << QStringList{"следующих замечаниях", "изменила другая программа"};
    // Records as Lorven's list numbers them, the firm named, fields under their titles, and
    // what to do about each, in Lorven's own words.
    QTest::newRow("a name too long")
        << "long" << QStringList{"Запись №2 «жжжжж"}
        << QStringList{"кнопкой «Поиск» по началу названия (это запись №2 в списке) и сократите "
                       "поле «Название фирмы» до 50 символов"};
    // The finding quotes only the first 60 letters of the name and then "…", so a monstrous name
    // cannot flood the list.
    QTest::newRow("a name of a million characters")
        << "huge" << QStringList{"Запись №2 «" + QString(60, u'ж') + "…»: в поле «Название фирмы»"}
        << QStringList{"(это запись №2 в списке) и сократите поле «Название фирмы»"};
    // Records are numbered from 1, so the row at index 2, named "Организация 2", is record 3.
    QTest::newRow("a line break in the address")
        << "address"
        << QStringList{"Запись №3 «Организация 2»: в поле «Адрес» перевод строки, а это поле в "
                       "одну строку"}
        << QStringList{"запись №3 в списке), сотрите перевод строки в поле «Адрес»"};
    QTest::newRow("a memo's line break without CR")
        << "bare"
        << QStringList{"Запись №1 «Организация 0»: в поле «Реквизиты» строки разделены не так"}
        << QStringList{"(это запись №1 в списке), в поле «Реквизиты» заново разбейте строки"};
    QTest::newRow("wrong requisite")
        << "requisite"
        << QStringList{"Запись №2 «Организация 1»: INN 7707083894: the check digit does not match"}
        << QStringList{"запись №2 в списке) и сверьте реквизит"};
}

void TestDeskSafety::checkListsFindingsWithAdvice()
{
    QFETCH(QString, damage);
    QFETCH(QStringList, found);
    QFETCH(QStringList, advice);
    DeskFixture fixture;
    const QString table = fixture.tablePath();
    QList<Row> many;
    // Named from "Организация 0" to "Организация 49", so the number in a name is one less than the
    // record's number.
    for (int i = 0; i < 50; ++i) {
        many << named(QStringLiteral("Организация %1").arg(i));
    }
    // Without SQLite's header at its start, the file is refused as soon as it is read as a
    // database.
    if (damage == u"junk") {
        toolfixture::writeFile(table, QByteArray(4096, 'x'));
    } else if (damage == u"narrow") {
        // The table is made by hand because writeTable() gives it all its columns, and here Tel2
        // has to be missing. The connection closes at the end of the statement, so the file is
        // finished before its bytes are read below.
        SQLite::Database(QFile::encodeName(table).toStdString(),
                         SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
            .exec("CREATE TABLE \"table\" (Name VARCHAR(50), Adress VARCHAR(50), Rek TEXT, "
                  "Tel1 VARCHAR(50), Prim TEXT)");
    } else {
        // One letter more than the 50 the field may hold.
        if (damage == u"long") {
            many[1] = named(QString(51, u'ж'));
        }
        if (damage == u"huge") {
            many[1] = named(QString(1000000, u'ж'));
        }
        if (damage == u"address") {
            many[2][1] = QStringLiteral("Москва,\nул. Мира");
        }
        // A bare line feed, where the memo's lines are parted by a carriage return and a line
        // feed, as in the "requisite" case below.
        if (damage == u"bare") {
            many[0][2] = QStringLiteral("ИНН 7707083893\nКПП 773601001");
        }
        // The first record is sound and must give no finding, as the first one listed has to be
        // about record 2. In 7707083893 the weighted sum of the first nine digits is 267, which
        // leaves 3 when divided by 11, so the number has to end in 3. The 4 in record 2 is
        // therefore wrong.
        if (damage == u"requisite") {
            many[0][2] = QStringLiteral("ИНН 7707083893\r\nКПП 773601001");
            many[1][2] = QStringLiteral("ИНН 7707083894");
        }
        toolfixture::writeTable(table, many);
    }
    // Done once the table has its rows, so that the index holds real entries. They are made from
    // the names, while the rewritten schema says they are addresses, and the integrity check finds
    // that they disagree.
    if (damage == u"damaged") {
        // An index whose entries no longer match the table's: the pages read fine.
        SQLite::Database(QFile::encodeName(table).toStdString(), SQLite::OPEN_READWRITE)
            .exec("CREATE INDEX byName ON \"table\" (Name); PRAGMA writable_schema = ON; "
                  "UPDATE sqlite_schema SET sql = 'CREATE INDEX byName ON \"table\" (Adress)' "
                  "WHERE name = 'byName'");
    }
    // Taken after all the damage is done, so the comparison at the end covers the check alone.
    const QByteArray before = read(table);

    auto& page = fixture.page<CheckPage>(QStringLiteral("Проверить"));
    // The page and its button have the same text, but the search stays within the page, so it
    // cannot hit an entry of the window's menu.
    QVERIFY(DeskFixture::click(button(page, QStringLiteral("Проверить"))));
    QVERIFY(DeskFixture::waitFor(*page.panel()));
    // The task succeeds even on a file that is no database: what is wrong with the registry is a
    // finding, not a failure of the check.
    QVERIFY2(page.panel()->succeeded(), qPrintable(page.panel()->message()));
    QTreeWidget& list = *page.findings();
    if (found.isEmpty()) {
        QCOMPARE(page.summary(), QStringLiteral("Всё в порядке."));
        QCOMPARE(list.topLevelItemCount(), 0);
    } else {
        QVERIFY(list.isVisible());
        // More findings may follow the expected ones, but these have to come first and in this
        // order.
        QVERIFY(list.topLevelItemCount() >= found.size());
        for (int row = 0; row < found.size(); ++row) {
            const QTreeWidgetItem* item = list.topLevelItem(row);
            QVERIFY2(item->text(0).startsWith(found[row]), qPrintable(item->text(0)));
            QVERIFY2(item->text(1).contains(advice[row]), qPrintable(item->text(1)));
        }
        // At the window's size every line is seen whole: the columns share the list's width
        // and their lines wrap.
        QVERIFY(list.header()->length() <= list.viewport()->width());
        // The list's delegate keeps the style's focus margin plus one pixel free on either side of
        // the text. With a margin of 2 that is 2 * (2 + 1) = 6 pixels less for the words.
        const int margins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        // Lines wrap at word boundaries, or anywhere in a word longer than the column.
        for (int row = 0; row < list.topLevelItemCount(); ++row) {
            for (int column = 0; column < 2; ++column) {
                const QModelIndex index = list.model()->index(row, column);
                const QRect cell = list.visualRect(index);
                const QString text = index.data().toString();
                // Lays the text out in the cell's width with practically no limit on height, which
                // gives the height it needs. If that is more than the cell has, the last lines
                // would be cut off.
                const QRect needed = list.fontMetrics().boundingRect(
                    QRect(0, 0, cell.width() - margins, 100000), Qt::TextWrapAnywhere, text);
                QVERIFY2(needed.height() <= cell.height(), qPrintable(QStringLiteral("%1 in %2×%3")
                                                                          .arg(text)
                                                                          .arg(cell.width())
                                                                          .arg(cell.height())));
            }
        }
    }
    QCOMPARE(read(table), before); // the check changes nothing
}

// Supplies main() with an application object, which widgets need, and runs the class's slots. The
// include after it brings in moc's output, necessary because the Q_OBJECT class is declared in a
// .cpp file and not in a header.
QTEST_MAIN(TestDeskSafety)
#include "tst_desk_safety.moc"
