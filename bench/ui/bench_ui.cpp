// The windows' speed over tables of 1,000, 10,000 and 100,000 generated organizations, driven
// as the user drives them on Qt's offscreen platform, each figure against a floor measured in
// the same run:
//   open base             one SELECT of the names filling the same list widget
//   open base's growth    open base at a tenth of the size
//   select of the last    select of the first name
//   add, delete           open base (each lists the table again)
//   typed search          a plain scan of the same names for the same prefix, in the list
//                         (letter case ignored) and in the search dialog (exact)
//   start-up              the same with a one-record table
//   peak memory           a program that only holds the same names in the same list widget
// Start-up and memory are measured in child processes of this program run in the table's
// directory: `bench_ui --start-up` prints "shown" at the main window's first Show event,
// `--memory` and `--memory-floor` print the peak resident size after listing.
#include "Application.h"
#include "BenchSupport.h"
#include "TableTool.h"
#include "Unit1.h"
#include "Unit5.h"
#include "kit/Button.h"
#include "kit/LabeledEdit.h"
#include "kit/ListBox.h"
#include "kit/StatusBar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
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
#include <limits>
#include <optional>
#include <stdexcept>

namespace {

constexpr std::array Sizes = {1000, 10000, 100000};
constexpr std::size_t Judged = Sizes.size() - 1; // targets apply at the largest size
constexpr int Rounds = 3;
constexpr int SelectRepeats = 200; // selects per timing: one takes microseconds
constexpr std::uint64_t Seed = 1;

enum Figure : std::size_t
{
    OpenBase,
    OpenBaseGrowth,
    SelectLast,
    Add,
    Delete,
    ListSearch,
    DialogSearch,
    StartUp,
    PeakMemory,
    FigureCount
};

struct FigureInfo
{
    const char* name;
    const char* unit;
    double target;
};

constexpr FigureInfo Figures[FigureCount] = {
    {"open-base", "ms", 1.5},
    {"open-base-growth", "ms", 12},
    {"select-last", "ms", 2},
    {"add", "ms", 1.3},
    {"delete", "ms", 1.3},
    {"list-typed-search", "ms", 3},
    {"dialog-typed-search", "ms", 3},
    {"start-up", "ms", 1.3},
    {"peak-memory", "MB", 1.5},
};

// One figure at one size: the program's measure and its floor's, in the figure's unit.
struct Measure
{
    double value;
    double floor;
};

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

// A name near the end of the list that no earlier name begins with, letter case ignored:
// typing it makes either typed search scan almost the whole list before it matches.
QString lateUniquePrefix(const QStringList& names)
{
    for (qsizetype p = names.size() - 1; p >= 0 && p >= names.size() - 1000; --p) {
        if (!names[p].isEmpty() && firstMatch(names, names[p], Qt::CaseInsensitive) == p)
            return names[p];
    }
    fail(QStringLiteral("no name near the end is unique"));
}

// What the commands that list the table take, each the best of its rounds.
struct Listing
{
    double openBase = std::numeric_limits<double>::max();
    double floor = std::numeric_limits<double>::max(); // one SELECT filling the same list
    double add = std::numeric_limits<double>::max();
    double remove = std::numeric_limits<double>::max();
};

// Times the commands in turn in every round, so that all meet the same conditions: the floor,
// open base, an add of a new name from the record view, and its delete, the warning question
// answered with Enter at once. Each starts with the whole list shown and nothing pending to
// paint; the table ends as it began.
Listing listingCommands(const QString& tablePath, int records)
{
    kit::ListBox& list = *Form1->ListBox1;
    SQLite::Database db(tabletool::nativePath(tablePath), SQLite::OPEN_READONLY);
    // Keeps in `fastest` the least time that `run` and what it leaves to paint have taken.
    const auto best = [](double& fastest, auto&& run) {
        fastest = std::min(fastest, bench::elapsedMs([&] {
                               run();
                               settle();
                           }));
    };
    Listing listing;
    Form1->BitBtn1->Click();
    settle();
    for (int round = 0; round < Rounds; ++round) {
        best(listing.floor, [&] {
            list.clear();
            SQLite::Statement select(db, R"(SELECT Name FROM "table" ORDER BY rowid)");
            while (select.executeStep())
                list.addItem(QString::fromUtf8(select.getColumn(0).getText()));
        });
        best(listing.openBase, [] { Form1->BitBtn1->Click(); });

        Form1->LabeledEdit1->setText(QStringLiteral("Новая организация %1").arg(round));
        settle();
        best(listing.add, [] { Form1->BitBtn2->Click(); });
        if (reccount != records + 1)
            fail(QStringLiteral("the add listed %1 records").arg(reccount));

        Form1->ListBox1->setItemIndex(reccount - 1);
        Form1->select();
        settle();
        whenModalOpens([](QWidget* box) {
            QWidget* focused = box->focusWidget();
            QTest::keyClick(focused ? focused : box, Qt::Key_Return);
        });
        best(listing.remove, [] { Form1->BitBtn3->Click(); });
        if (reccount != records ||
            Form1->StatusBar1->panelText() != QStringLiteral("Запись удалена из базы."))
            fail(QStringLiteral("the delete did not run"));
    }
    return listing;
}

// Milliseconds per select of the name at `position`.
double selectAt(int position)
{
    const double ms = bench::bestOf(
        Rounds, [position] { Form1->ListBox1->setItemIndex(position); },
        [] {
            for (int r = 0; r < SelectRepeats; ++r)
                Form1->select();
        });
    return ms / SelectRepeats;
}

// The floor of a typed search: the best time of a plain scan of the names for the prefix,
// which must find the position the program found.
double plainScan(const QStringList& names, const QString& prefix, Qt::CaseSensitivity cs,
                 int expected)
{
    int found = -1;
    const double ms = bench::bestOf(
        Rounds, [] {}, [&] { found = firstMatch(names, prefix, cs); });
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
    double program = std::numeric_limits<double>::max();
    for (int round = 0; round < Rounds; ++round) {
        if (round > 0)
            QTest::keyClick(list, Qt::Key_Backspace);
        program = std::min(program, bench::elapsedMs([&] {
                               typeCharacter(list, typed.back());
                               settle();
                           }));
        if (list->itemIndex() != expected)
            fail(QStringLiteral("the typed search selected %1, not %2")
                     .arg(list->itemIndex())
                     .arg(expected));
    }
    return {program, plainScan(names, typed, Qt::CaseInsensitive, expected)};
}

// One keystroke in the search dialog's Edit1: the last character of the same name, typed
// after the others, measured inside the dialog's modal loop.
Measure dialogSearch(const QStringList& names, const QString& prefix)
{
    const int expected = firstMatch(names, prefix, Qt::CaseSensitive);
    double program = std::numeric_limits<double>::max();
    bool measured = false;
    whenModalOpens([&](QWidget* dialog) {
        if (dialog == Form5) {
            QLineEdit* edit = Form5->Edit1;
            edit->setFocus();
            for (int round = 0; round < Rounds; ++round) {
                edit->setText(prefix.chopped(1));
                program = std::min(program, bench::elapsedMs([&] {
                                       typeCharacter(edit, prefix.back());
                                       settle();
                                   }));
            }
            measured = Form1->ListBox1->itemIndex() == expected && findpos == expected + 1;
        }
        dialog->close();
    });
    Form1->BitBtn6->Click();
    if (!measured)
        fail(QStringLiteral("the search dialog did not find the name"));
    return {program, plainScan(names, prefix, Qt::CaseSensitive, expected)};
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

// Milliseconds from a child's start until its main window is shown, the best of the rounds.
double startUpTime(const QString& directory)
{
    double fastest = std::numeric_limits<double>::max();
    for (int round = 0; round < Rounds; ++round) {
        const auto [line, ms] = runChild(QStringLiteral("--start-up"), directory);
        if (line != u"shown")
            fail(QStringLiteral("the start-up child did not see the main window"));
        fastest = std::min(fastest, ms);
    }
    return fastest;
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
        kit::ListBox list;
        list.resize(209, 329);
        list.show();
        SQLite::Database db("table.db", SQLite::OPEN_READONLY);
        SQLite::Statement select(db, R"(SELECT Name FROM "table" ORDER BY rowid)");
        while (select.executeStep())
            list.addItem(QString::fromUtf8(select.getColumn(0).getText()));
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
    std::printf(" target at %s |\n|---|", qPrintable(withThousands(Sizes[Judged])));
    for (std::size_t i = 0; i < Sizes.size(); ++i)
        std::printf("---|");
    std::printf("---|\n");
    for (std::size_t f = 0; f < FigureCount; ++f) {
        std::printf("| %s |", Figures[f].name);
        for (const std::optional<Measure>& cell : results[f]) {
            if (!cell)
                std::printf(" - |");
            else
                std::printf(" %.2f (%.3g / %.3g %s) |", cell->value / cell->floor, cell->value,
                            cell->floor, Figures[f].unit);
        }
        std::printf(" <= %g |\n", Figures[f].target);
    }
    std::printf("\n");
}

int benchMain()
{
    Results results;
    QTemporaryDir oneRecord;
    if (!oneRecord.isValid())
        fail(QStringLiteral("no temporary directory"));
    tabletool::create(oneRecord.filePath(QStringLiteral("table.db")), 1, Seed);
    const double startUpFloor = startUpTime(oneRecord.path());

    for (std::size_t s = 0; s < Sizes.size(); ++s) {
        const int records = Sizes[s];
        QTemporaryDir dir;
        if (!dir.isValid())
            fail(QStringLiteral("no temporary directory"));
        const QString table = dir.filePath(QStringLiteral("table.db"));
        tabletool::create(table, records, Seed);
        {
            const Session session(dir.path());
            const Listing listing = listingCommands(table, records);
            results[OpenBase][s] = Measure{listing.openBase, listing.floor};
            if (s > 0)
                results[OpenBaseGrowth][s] =
                    Measure{listing.openBase, results[OpenBase][s - 1]->value};
            results[Add][s] = Measure{listing.add, listing.openBase};
            results[Delete][s] = Measure{listing.remove, listing.openBase};
            results[SelectLast][s] = Measure{selectAt(records - 1), selectAt(0)};
            const QStringList names = listedNames();
            const QString prefix = lateUniquePrefix(names);
            results[ListSearch][s] = listSearch(names, prefix);
            results[DialogSearch][s] = dialogSearch(names, prefix);
        }
        results[StartUp][s] = Measure{startUpTime(dir.path()), startUpFloor};
        const std::optional<double> memory = peakMemory(QStringLiteral("--memory"), dir.path());
        const std::optional<double> memoryFloor =
            peakMemory(QStringLiteral("--memory-floor"), dir.path());
        if (memory && memoryFloor)
            results[PeakMemory][s] = Measure{*memory, *memoryFloor};
    }

    std::printf("The windows over tables of generated organizations: each cell is the ratio, "
                "then the program's measure and its floor's.\n");
    printTable(results);
    for (std::size_t f = 0; f < FigureCount; ++f) {
        if (const std::optional<Measure>& cell = results[f][Judged])
            bench::figure(Figures[f].name, cell->value / cell->floor, Figures[f].target);
        else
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
        if (argc > 1)
            return childMain(QString::fromLocal8Bit(argv[1]));
        return benchMain();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
