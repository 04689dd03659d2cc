// The windows' speed over tables of 1,000 to 2,000,000 generated organizations, driven as the
// user drives them on Qt's offscreen platform, each figure against a floor measured in the
// same run, the two timed in alternating pairs and judged by the median of the pairwise
// ratios:
//   open base             one SELECT of the names filling the same list widget
//   open base, engine     the engine alone: one sqlite3_step loop over the same SELECT
//                         touching each name's bytes, the limit any listing stands on
//   open base's growth    open base at a tenth of the size
//   its growth to a million  the same growth of the floor (which itself grows faster than
//                         linearly there)
//   its growth to two million  the engine's growth from a million
//   select of the last    select of the first name
//   add, delete           open base (each lists the table again)
//   typed search          a plain scan of the same names as strings for the same prefix, in
//                         the list (letter case ignored) and in the search dialog (exact)
//   start-up              the same with a one-record table
//   peak memory           a program that only holds the same names, one string each, in a
//                         list view (as the list widget held them before it kept UTF-8)
//   on a server           open base, add, save and delete over the same registry moved to a
//                         PostgreSQL server of the bench's own (reached through its socket),
//                         each against the same action on the file, at 100,000 and 1,000,000
// The targets apply at 100,000 and above; against the engine and for memory's stricter
// target, at 1,000,000. Two million only measures open base, for its growth. The largest
// tables take long to generate: with LORVEN_BENCH_TABLES set to a folder, each size's table
// is generated there once and used again by later runs (the bench leaves it as it found it).
// Start-up and memory are measured in child processes of this program run in the table's
// directory: `bench_ui --start-up` prints "shown" at the main window's first Show event,
// `--memory` and `--memory-floor` print the peak resident size after listing.
// `bench_ui --server` measures the server figures alone, at 100,000 and 1,000,000.
// `bench_ui --open-base [--rounds N] SIZE...` measures open base alone (see openBaseMain).
#include "app/Application.h"
#include "bench/common/BenchSupport.h"
#include "registry/core/Registry.h"
#include "registry/server/ServerRegistry.h"
#include "tests/support/PgServer.h"
#include "ui/dialogs/Unit5.h"
#include "ui/kit/Button.h"
#include "ui/kit/LabeledEdit.h"
#include "ui/kit/ListBox.h"
#include "ui/kit/StatusBar.h"
#include "ui/main/Unit1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::array Sizes = {1000, 10000, 100000, 1000000, 2000000};
constexpr int JudgedFrom = 100000; // targets apply at this size and above
constexpr int Million = 1000000;
constexpr int TwoMillion = 2000000; // only open base is measured here
constexpr int Rounds = 5;
constexpr int MillionRounds = 3;
// Figures of a few milliseconds, which one busy moment of the machine can double: more pairs.
constexpr int QuickRounds = 15;
constexpr int SelectRepeats = 200; // selects per timing: one takes microseconds
constexpr std::uint64_t Seed = 1;

enum Figure : std::size_t
{
    OpenBase,
    OpenBaseAgainstEngine,
    OpenBaseGrowth,
    SelectLast,
    Add,
    Delete,
    ListSearch,
    DialogSearch,
    StartUp,
    PeakMemory,
    OpenBaseGrowthAgainstFloor,
    OpenBaseGrowthAgainstEngine,
    ServerOpenBase,
    ServerAdd,
    ServerSave,
    ServerDelete,
    FigureCount
};

struct FigureInfo
{
    const char* name;
    const char* unit;
    double target;
    int judgedFrom = JudgedFrom;
    double millionTarget = 0; // from 1,000,000 on, when stricter
};

constexpr FigureInfo Figures[FigureCount] = {
    {"open-base", "ms", 1.5},
    {"open-base-against-engine", "ms", 1.3, Million},
    {"open-base-growth", "ms", 12},
    {"select-last", "ms", 2},
    {"add", "ms", 1.3},
    {"delete", "ms", 1.3},
    {"list-typed-search", "ms", 3},
    {"dialog-typed-search", "ms", 3},
    {"start-up", "ms", 1.3},
    {"peak-memory", "MB", 1.5, JudgedFrom, 0.6},
    {"open-base-growth-against-floor", "x", 1.2},
    {"open-base-growth-against-engine", "x", 1.2},
    {"server-open-base", "ms", 2.5},
    {"server-add", "ms", 3},
    {"server-save", "ms", 3},
    {"server-delete", "ms", 3},
};

double targetAt(const FigureInfo& figure, int records)
{
    return records >= Million && figure.millionTarget > 0 ? figure.millionTarget : figure.target;
}

// One figure at one size: the ratio judged, the program's measure and its floor's, in the
// figure's unit.
using Measure = bench::Paired;

using Results = std::array<std::array<std::optional<Measure>, Sizes.size()>, FigureCount>;

[[noreturn]] void fail(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

// Lets posted events run: the layout and the repaint that follow a change of the list.
void settle()
{
    QCoreApplication::processEvents();
}

// Makes `directory` the working directory until destroyed.
class WorkingDirectory
{
public:
    explicit WorkingDirectory(const QString& directory) : m_previous(QDir::currentPath())
    {
        if (!QDir::setCurrent(directory))
            fail(QStringLiteral("cannot enter %1").arg(directory));
    }
    ~WorkingDirectory() { QDir::setCurrent(m_previous); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    QString m_previous;
};

// The program started in-process on the table in `directory`, its main window shown.
class Session
{
public:
    explicit Session(const QString& directory) : m_cwd(directory)
    {
        if (!m_application.startUp())
            fail(QStringLiteral("start-up failed in %1").arg(directory));
        Form1->show();
        Form1->activateWindow();
        if (!QTest::qWaitForWindowExposed(Form1))
            fail(QStringLiteral("the main window was not shown"));
    }

private:
    WorkingDirectory m_cwd;
    Application m_application;
};

// Types one character as a key press and release at `widget`, Cyrillic included.
void typeCharacter(QWidget* widget, QChar character)
{
    QTest::sendKeyEvent(QTest::Click, widget, static_cast<Qt::Key>(character.toUpper().unicode()),
                        QString(character), Qt::NoModifier);
}

void typeText(QWidget* widget, const QString& text)
{
    for (const QChar character : text)
        typeCharacter(widget, character);
}

// Runs `inside` from the loop of the next modal window as soon as it is open.
void whenModalOpens(std::function<void(QWidget*)> inside, int triesLeft = 1000)
{
    QTimer::singleShot(0, qApp, [inside = std::move(inside), triesLeft]() mutable {
        if (QWidget* modal = QApplication::activeModalWidget())
            inside(modal);
        else if (triesLeft > 0)
            whenModalOpens(std::move(inside), triesLeft - 1);
    });
}

QStringList listedNames()
{
    QStringList names;
    for (int i = 0; i < Form1->ListBox1->count(); ++i)
        names << Form1->ListBox1->item(i);
    return names;
}

// The first position from the top whose name begins with `prefix`; -1 for none.
int firstMatch(const QStringList& names, const QString& prefix, Qt::CaseSensitivity cs)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].startsWith(prefix, cs))
            return static_cast<int>(i);
    }
    return -1;
}

// A name near the end of the list (in its last thousand names or last hundredth, whichever is
// more: a million generated names repeat a few tens of thousands) that no earlier name begins
// with, letter case ignored: typing it makes either typed search scan almost the whole list
// before it matches.
QString lateUniquePrefix(const QStringList& names)
{
    const qsizetype nearEnd = std::max<qsizetype>(1000, names.size() / 100);
    for (qsizetype p = names.size() - 1; p >= 0 && p >= names.size() - nearEnd; --p) {
        if (!names[p].isEmpty() && firstMatch(names, names[p], Qt::CaseInsensitive) == p)
            return names[p];
    }
    fail(QStringLiteral("no name near the end is unique"));
}

// What the commands that list the table take, one time per round.
struct Listing
{
    std::vector<double> openBase;
    std::vector<double> floor;  // one SELECT filling the same list
    std::vector<double> engine; // the same SELECT stepped, nothing else
    std::vector<double> add;
    std::vector<double> remove;
};

// The engine's own pace: one sqlite3_step loop over the names in table order that touches
// each name's bytes, and nothing else; returns a sum of the bytes, so that none goes unread.
unsigned engineScan(SQLite::Database& db)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.getHandle(), R"(SELECT Name FROM "table" ORDER BY rowid)", -1,
                           &statement, nullptr) != SQLITE_OK)
        fail(QStringLiteral("cannot prepare the engine's scan"));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> finalize(statement,
                                                                         sqlite3_finalize);
    unsigned checksum = 0;
    int stepped = SQLITE_ROW;
    while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        const int bytes = sqlite3_column_bytes(statement, 0);
        for (int i = 0; i < bytes; ++i)
            checksum += text[i];
    }
    if (stepped != SQLITE_DONE)
        fail(QStringLiteral("the engine's scan failed"));
    return checksum;
}

// Times the commands in turn in every round, so that all meet the same conditions: the floor,
// the engine's scan, open base, then (unless `listingOnly`) an add of a new name from the record
// view and its delete, the warning question answered with Enter at once. Each starts with the whole
// list shown and nothing pending to paint; the table ends as it began.
Listing listingCommands(const QString& tablePath, int records, int rounds, bool listingOnly)
{
    kit::ListBox& list = *Form1->ListBox1;
    SQLite::Database db(registry::nativePath(tablePath), SQLite::OPEN_READONLY);
    // Keeps in `times` the time that `run` and what it leaves to paint have taken.
    const auto time = [](std::vector<double>& times, auto&& run) {
        times.push_back(bench::elapsedMs([&] {
            run();
            settle();
        }));
    };
    Listing listing;
    Form1->BitBtn1->Click();
    settle();
    for (int round = 0; round < rounds; ++round) {
        time(listing.floor, [&] {
            list.clear();
            SQLite::Statement select(db, R"(SELECT Name FROM "table" ORDER BY rowid)");
            while (select.executeStep())
                list.addItem(QString::fromUtf8(select.getColumn(0).getText()));
        });
        unsigned checksum = 0;
        time(listing.engine, [&] { checksum = engineScan(db); });
        if (checksum == 0 && records > 0)
            fail(QStringLiteral("the engine's scan read nothing"));
        time(listing.openBase, [] { Form1->BitBtn1->Click(); });
        if (listingOnly)
            continue;

        Form1->LabeledEdit1->setText(QStringLiteral("Новая организация %1").arg(round));
        settle();
        time(listing.add, [] { Form1->BitBtn2->Click(); });
        if (reccount != records + 1)
            fail(QStringLiteral("the add listed %1 records").arg(reccount));

        Form1->ListBox1->setItemIndex(reccount - 1);
        Form1->select();
        settle();
        whenModalOpens([](QWidget* box) {
            QWidget* focused = box->focusWidget();
            QTest::keyClick(focused ? focused : box, Qt::Key_Return);
        });
        time(listing.remove, [] { Form1->BitBtn3->Click(); });
        if (reccount != records ||
            Form1->StatusBar1->panelText() != QStringLiteral("Запись удалена из базы."))
            fail(QStringLiteral("the delete did not run"));
    }
    return listing;
}

// Milliseconds per select of the name at `position`.
double selectAt(int position)
{
    Form1->ListBox1->setItemIndex(position);
    return bench::elapsedMs([] {
               for (int r = 0; r < SelectRepeats; ++r)
                   Form1->select();
           }) /
           SelectRepeats;
}

// A select of the last name against one of the first, in alternating pairs.
Measure selectLast(int records)
{
    std::vector<double> last;
    std::vector<double> first;
    for (int round = 0; round < QuickRounds; ++round) {
        last.push_back(selectAt(records - 1));
        first.push_back(selectAt(0));
    }
    return bench::paired(last, first);
}

// The floor of a typed search: the time of a plain scan of the names for the prefix, which
// must find the position the program found.
double plainScan(const QStringList& names, const QString& prefix, Qt::CaseSensitivity cs,
                 int expected)
{
    int found = -1;
    const double ms = bench::elapsedMs([&] { found = firstMatch(names, prefix, cs); });
    if (found != expected)
        fail(QStringLiteral("the plain scan found another name"));
    return ms;
}

// One keystroke of the list's typed search: the last character of a name near the end,
// typed in lower case after the others, all as quickly as a typist types one word.
Measure listSearch(const QStringList& names, const QString& prefix)
{
    kit::ListBox* list = Form1->ListBox1;
    const QString typed = prefix.toLower();
    const int expected = firstMatch(names, typed, Qt::CaseInsensitive);
    list->setClock([] { return std::int64_t{0}; });
    list->setFocus();
    typeText(list, typed.chopped(1));
    std::vector<double> program;
    std::vector<double> floor;
    for (int round = 0; round < QuickRounds; ++round) {
        if (round > 0)
            QTest::keyClick(list, Qt::Key_Backspace);
        program.push_back(bench::elapsedMs([&] {
            typeCharacter(list, typed.back());
            settle();
        }));
        if (list->itemIndex() != expected)
            fail(QStringLiteral("the typed search selected %1, not %2")
                     .arg(list->itemIndex())
                     .arg(expected));
        floor.push_back(plainScan(names, typed, Qt::CaseInsensitive, expected));
    }
    return bench::paired(program, floor);
}

// One keystroke in the search dialog's Edit1: the last character of the same name, typed
// after the others, measured inside the dialog's modal loop.
Measure dialogSearch(const QStringList& names, const QString& prefix)
{
    const int expected = firstMatch(names, prefix, Qt::CaseSensitive);
    std::vector<double> program;
    std::vector<double> floor;
    bool measured = false;
    whenModalOpens([&](QWidget* dialog) {
        if (dialog == Form5) {
            QLineEdit* edit = Form5->Edit1;
            edit->setFocus();
            for (int round = 0; round < QuickRounds; ++round) {
                edit->setText(prefix.chopped(1));
                program.push_back(bench::elapsedMs([&] {
                    typeCharacter(edit, prefix.back());
                    settle();
                }));
                floor.push_back(plainScan(names, prefix, Qt::CaseSensitive, expected));
            }
            measured = Form1->ListBox1->itemIndex() == expected && findpos == expected + 1;
        }
        dialog->close();
    });
    Form1->BitBtn6->Click();
    if (!measured)
        fail(QStringLiteral("the search dialog did not find the name"));
    return bench::paired(program, floor);
}

// What one session's actions took, one time per round.
struct Actions
{
    std::vector<double> openBase;
    std::vector<double> add;
    std::vector<double> save;
    std::vector<double> remove;
};

// One round of the actions in a session on the registry in `directory`: open base, an add of
// a new name from the record view, a save of a changed address on it and its delete, the
// warning question answered with Enter at once. The registry ends as it began.
void timeActions(const QString& directory, int records, int round, Actions& actions)
{
    const Session session(directory);
    const auto time = [](std::vector<double>& times, auto&& run) {
        times.push_back(bench::elapsedMs([&] {
            run();
            settle();
        }));
    };
    Form1->BitBtn1->Click();
    settle();
    time(actions.openBase, [] { Form1->BitBtn1->Click(); });
    if (reccount != records)
        fail(QStringLiteral("open base listed %1 records").arg(reccount));

    Form1->LabeledEdit1->setText(QStringLiteral("Новая организация %1").arg(round));
    settle();
    time(actions.add, [] { Form1->BitBtn2->Click(); });
    if (reccount != records + 1)
        fail(QStringLiteral("the add listed %1 records").arg(reccount));

    Form1->ListBox1->setItemIndex(reccount - 1);
    Form1->select();
    Form1->LabeledEdit2->setText(QStringLiteral("Новый адрес %1").arg(round));
    settle();
    time(actions.save, [] { Form1->BitBtn4->Click(); });
    if (Form1->StatusBar1->panelText() != QStringLiteral("Изменения в базе сохранены."))
        fail(QStringLiteral("the save did not run"));

    whenModalOpens([](QWidget* box) {
        QWidget* focused = box->focusWidget();
        QTest::keyClick(focused ? focused : box, Qt::Key_Return);
    });
    time(actions.remove, [] { Form1->BitBtn3->Click(); });
    if (reccount != records ||
        Form1->StatusBar1->panelText() != QStringLiteral("Запись удалена из базы."))
        fail(QStringLiteral("the delete did not run"));
}

// The registry in `directory` moved to a fresh database of `server`, then the actions over
// it against the same on the file, a session on each in turn in every round.
void serverFigures(PgServer& server, const QString& directory, int records, int rounds,
                   Results& results, std::size_t s)
{
    QTemporaryDir linked;
    if (!linked.isValid())
        fail(QStringLiteral("no temporary directory"));
    const QString link = linked.filePath(QStringLiteral("table.db"));
    if (!QFile::copy(QDir(directory).filePath(QStringLiteral("table.db")), link))
        fail(QStringLiteral("cannot copy the table of %1 records").arg(records));
    const double moving =
        bench::elapsedMs([&] { registry::moveToServer(link, server.freshDatabase()); });
    std::printf("%d records moved to the server in %.0f ms\n", records, moving);
    std::fflush(stdout);
    Actions onFile;
    Actions onServer;
    for (int round = 0; round < rounds; ++round) {
        timeActions(directory, records, round, onFile);
        timeActions(linked.path(), records, round, onServer);
    }
    results[ServerOpenBase][s] = bench::paired(onServer.openBase, onFile.openBase);
    results[ServerAdd][s] = bench::paired(onServer.add, onFile.add);
    results[ServerSave][s] = bench::paired(onServer.save, onFile.save);
    results[ServerDelete][s] = bench::paired(onServer.remove, onFile.remove);
}

// Runs this program with `mode` in `directory`; returns its first line of output and the
// milliseconds from its start until that line arrived.
std::pair<QString, double> runChild(const QString& mode, const QString& directory)
{
    QProcess child;
    child.setWorkingDirectory(directory);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), {mode});
    if (!child.waitForReadyRead(60000))
        fail(QStringLiteral("%1 printed nothing").arg(mode));
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const QString line = QString::fromUtf8(child.readLine()).trimmed();
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        fail(QStringLiteral("%1 failed").arg(mode));
    return {line, ms};
}

// Milliseconds from a child's start until its main window is shown.
double startUpTime(const QString& directory)
{
    const auto [line, ms] = runChild(QStringLiteral("--start-up"), directory);
    if (line != u"shown")
        fail(QStringLiteral("the start-up child did not see the main window"));
    return ms;
}

// Start-up on the table in `directory` against start-up on a one-record table, in pairs.
Measure startUp(const QString& directory, const QString& oneRecord, int rounds)
{
    std::vector<double> program;
    std::vector<double> floor;
    for (int round = 0; round < rounds; ++round) {
        program.push_back(startUpTime(directory));
        floor.push_back(startUpTime(oneRecord));
    }
    return bench::paired(program, floor);
}

// Peak resident size of a child in megabytes, or nothing where it cannot be measured.
std::optional<double> peakMemory(const QString& mode, const QString& directory)
{
    const QString line = runChild(mode, directory).first;
    if (line == u"unknown")
        return std::nullopt;
    bool ok = false;
    const double kilobytes = line.toDouble(&ok);
    if (!ok)
        fail(QStringLiteral("%1 printed '%2'").arg(mode, line));
    return kilobytes / 1024;
}

// The process's peak resident size in kilobytes (Linux); nothing elsewhere.
std::optional<qint64> peakResidentKilobytes()
{
#ifdef Q_OS_LINUX
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // A file of /proc tells no size: read it whole.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
#endif
    return std::nullopt;
}

void printPeak()
{
    const std::optional<qint64> peak = peakResidentKilobytes();
    std::printf("%s\n", peak ? QByteArray::number(*peak).constData() : "unknown");
    std::fflush(stdout);
}

// Prints "shown" at the main window's first Show event and ends the program's loop.
class ShownReporter : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == Form1 && !m_reported) {
            m_reported = true;
            std::printf("shown\n");
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_reported = false;
};

int childMain(const QString& mode)
{
    if (mode == u"--start-up") {
        ShownReporter reporter;
        qApp->installEventFilter(&reporter);
        Application application;
        return application.run();
    }
    if (mode == u"--memory") {
        Application application;
        if (!application.startUp())
            return 1;
        Form1->show();
        Form1->BitBtn1->Click();
        settle();
        printPeak();
        return 0;
    }
    if (mode == u"--memory-floor") {
        // One string per name in a list view of the same kind, as the list widget held them.
        QListView list;
        list.setUniformItemSizes(true);
        list.resize(209, 329);
        list.show();
        SQLite::Database db("table.db", SQLite::OPEN_READONLY);
        SQLite::Statement select(db, R"(SELECT Name FROM "table" ORDER BY rowid)");
        QStringList names;
        while (select.executeStep())
            names.append(QString::fromUtf8(select.getColumn(0).getText()));
        QStringListModel model(names);
        list.setModel(&model);
        settle();
        printPeak();
        return 0;
    }
    std::fprintf(stderr, "unknown mode %s\n", qPrintable(mode));
    return 2;
}

QString withThousands(int number)
{
    QString digits = QString::number(number);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return digits;
}

void printTable(const Results& results)
{
    std::printf("\n| figure |");
    for (int size : Sizes)
        std::printf(" %s |", qPrintable(withThousands(size)));
    std::printf(" target |\n|---|");
    for (std::size_t i = 0; i < Sizes.size(); ++i)
        std::printf("---|");
    std::printf("---|\n");
    for (std::size_t f = 0; f < FigureCount; ++f) {
        if (std::none_of(results[f].begin(), results[f].end(),
                         [](const std::optional<Measure>& cell) { return cell.has_value(); }))
            continue; // not measured in this run
        std::printf("| %s |", Figures[f].name);
        for (const std::optional<Measure>& cell : results[f]) {
            if (!cell)
                std::printf(" - |");
            else
                std::printf(" %.2f (%.3g / %.3g %s) |", cell->ratio, cell->value, cell->floor,
                            Figures[f].unit);
        }
        if (Figures[f].millionTarget > 0)
            std::printf(" <= %g (%g from 1,000,000) |\n", Figures[f].target,
                        Figures[f].millionTarget);
        else
            std::printf(" <= %g |\n", Figures[f].target);
    }
    std::printf("\n");
}

// The folder of the table of `records` records: in LORVEN_BENCH_TABLES when set (the table
// generated there the first time), else `temporary`, where it is generated.
QString tableDirectory(const QTemporaryDir& temporary, int records)
{
    const QByteArray kept = qgetenv("LORVEN_BENCH_TABLES");
    QString directory = temporary.path();
    if (!kept.isEmpty()) {
        directory = QDir(QString::fromLocal8Bit(kept)).filePath(QString::number(records));
        QDir().mkpath(directory);
    } else if (!temporary.isValid()) {
        fail(QStringLiteral("no temporary directory"));
    }
    const QString table = QDir(directory).filePath(QStringLiteral("table.db"));
    if (kept.isEmpty() || !QFile::exists(table))
        registry::create(table, records, Seed);
    return directory;
}

// `bench_ui --open-base [--rounds N] SIZE...`: open base alone at the sizes given, in the order
// given, against its floor and the engine, and its growth from each size to the next against
// the engine's; the rounds the whole run takes at each size unless told. Judges nothing.
int openBaseMain(QStringList sizes)
{
    int rounds = 0;
    if (sizes.size() >= 2 && sizes.front() == u"--rounds") {
        bool ok = false;
        rounds = sizes.at(1).toInt(&ok);
        if (!ok || rounds < 1)
            fail(QStringLiteral("not a number of rounds: %1").arg(sizes.at(1)));
        sizes = sizes.mid(2);
    }
    std::optional<bench::Paired> before;
    int beforeRecords = 0;
    for (const QString& size : sizes) {
        bool ok = false;
        const int records = size.toInt(&ok);
        if (!ok || records < 1)
            fail(QStringLiteral("not a size: %1").arg(size));
        const QTemporaryDir temporary;
        const QString directory = tableDirectory(temporary, records);
        const QString table = QDir(directory).filePath(QStringLiteral("table.db"));
        const Session session(directory);
        const int roundsHere = rounds > 0 ? rounds : records >= Million ? MillionRounds : Rounds;
        const Listing listing = listingCommands(table, records, roundsHere, true);
        const bench::Paired floor = bench::paired(listing.openBase, listing.floor);
        const bench::Paired engine = bench::paired(listing.openBase, listing.engine);
        std::printf("%s: open-base %.2f (%.4g / %.4g ms), open-base-against-engine %.2f "
                    "(%.4g / %.4g ms)",
                    qPrintable(withThousands(records)), floor.ratio, floor.value, floor.floor,
                    engine.ratio, engine.value, engine.floor);
        if (before) {
            const double growth = engine.value / before->value;
            const double engineGrowth = engine.floor / before->floor;
            std::printf(", growth from %s against the engine's %.2f (%.3g / %.3g)",
                        qPrintable(withThousands(beforeRecords)), growth / engineGrowth, growth,
                        engineGrowth);
        }
        std::printf("\n");
        std::fflush(stdout);
        before = engine;
        beforeRecords = records;
    }
    return 0;
}

// With `serverOnly`, only the server figures, at the sizes they are measured at.
int benchMain(bool serverOnly)
{
    Results results;
    QTemporaryDir oneRecord;
    if (!oneRecord.isValid())
        fail(QStringLiteral("no temporary directory"));
    registry::create(oneRecord.filePath(QStringLiteral("table.db")), 1, Seed);

    // Started at the first size measured on a server; stopped and removed at the end.
    std::optional<PgServer> server;
    for (std::size_t s = 0; s < Sizes.size(); ++s) {
        const int records = Sizes[s];
        const bool million = records >= Million;
        const bool openBaseOnly = records == TwoMillion;
        const bool onServer = records == JudgedFrom || records == Million;
        if (serverOnly && !onServer)
            continue;
        const int rounds = million ? MillionRounds : Rounds;
        const QTemporaryDir temporary;
        const QString directory = tableDirectory(temporary, records);
        const QString table = QDir(directory).filePath(QStringLiteral("table.db"));
        if (!serverOnly) {
            const Session session(directory);
            const Listing listing = listingCommands(table, records, rounds, openBaseOnly);
            results[OpenBase][s] = bench::paired(listing.openBase, listing.floor);
            results[OpenBaseAgainstEngine][s] = bench::paired(listing.openBase, listing.engine);
            const Measure& openBase = *results[OpenBase][s];
            if (s > 0 && records < Million) {
                const Measure& before = *results[OpenBase][s - 1];
                results[OpenBaseGrowth][s] =
                    Measure{openBase.value / before.value, openBase.value, before.value};
            }
            if (records == Million) {
                // Open base's growth from the size before, against its floor's growth.
                const Measure& before = *results[OpenBase][s - 1];
                const double growth = openBase.value / before.value;
                const double floorGrowth = openBase.floor / before.floor;
                results[OpenBaseGrowthAgainstFloor][s] =
                    Measure{growth / floorGrowth, growth, floorGrowth};
            }
            if (openBaseOnly) {
                // Open base's growth from a million, against the engine's own growth.
                const Measure& before = *results[OpenBaseAgainstEngine][s - 1];
                const Measure& now = *results[OpenBaseAgainstEngine][s];
                const double growth = now.value / before.value;
                const double engineGrowth = now.floor / before.floor;
                results[OpenBaseGrowthAgainstEngine][s] =
                    Measure{growth / engineGrowth, growth, engineGrowth};
            } else {
                results[Add][s] = bench::paired(listing.add, listing.openBase);
                results[Delete][s] = bench::paired(listing.remove, listing.openBase);
                results[SelectLast][s] = selectLast(records);
                const QStringList names = listedNames();
                const QString prefix = lateUniquePrefix(names);
                results[ListSearch][s] = listSearch(names, prefix);
                results[DialogSearch][s] = dialogSearch(names, prefix);
            }
        }
        if (openBaseOnly)
            continue;
        if (onServer) {
            if (!server) {
                server.emplace();
                if (!server->failure().isEmpty())
                    fail(QStringLiteral("no PostgreSQL server: ") + server->failure());
            }
            serverFigures(*server, directory, records, rounds, results, s);
        }
        if (serverOnly)
            continue;
        results[StartUp][s] = startUp(directory, oneRecord.path(), rounds);
        const std::optional<double> memory = peakMemory(QStringLiteral("--memory"), directory);
        const std::optional<double> memoryFloor =
            peakMemory(QStringLiteral("--memory-floor"), directory);
        if (memory && memoryFloor)
            results[PeakMemory][s] = Measure{*memory / *memoryFloor, *memory, *memoryFloor};
    }

    std::printf("The windows over tables of generated organizations: each cell is the median "
                "of the pairwise ratios, then the program's median measure and its floor's.\n");
    printTable(results);
    for (std::size_t f = 0; f < FigureCount; ++f) {
        bool judged = false;
        for (std::size_t s = 0; s < Sizes.size(); ++s) {
            const std::optional<Measure>& cell = results[f][s];
            if (Sizes[s] < Figures[f].judgedFrom || !cell)
                continue;
            const QByteArray name =
                QByteArray(Figures[f].name) + '@' + QByteArray::number(Sizes[s]);
            bench::figure(name.constData(), cell->ratio, targetAt(Figures[f], Sizes[s]));
            judged = true;
        }
        if (!judged && !serverOnly)
            std::printf("%s: not measured on this system\n", Figures[f].name);
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApplication(argc, argv);
    try {
        const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
        if (mode == u"--open-base")
            return openBaseMain(QCoreApplication::arguments().mid(2));
        if (mode.isEmpty() || mode == u"--server")
            return benchMain(!mode.isEmpty());
        return childMain(mode);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
