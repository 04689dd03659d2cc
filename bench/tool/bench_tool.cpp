// lorven-table's export, import and printing of 100,000 generated records, each against a
// floor measured in the same run: reading every record (export), inserting the same records
// with bound parameters (import), and drawing the printed texts on PDF pages without laying
// them out (the list and the cards); the list sorted by name against the list in table order.
// Then two figures of scale: the peak memory of the lorven-table program exporting 100,000
// records against exporting 10,000 (export streams), and the cards of one record whose 1 MB
// memo is one line without a space against the same text broken into lines (printing is
// linear in the text). Then finding organizations by words against one plain SELECT of all
// six columns; the XLSX export against reading every record and deflating its text as the
// workbook's zip does, and the peak memory of the lorven-table program exporting 100,000
// records to XLSX against exporting 10,000. Last, the longest a save in Lorven waits while the
// printout and the export of 100,000 records run, against their whole time: they read a
// snapshot, so a save waits for one step of its copy at most. And importing the same records
// from an XLSX workbook against importing them from CSV. Then duplicates against one export,
// the check with requisites against the check without them, and the duplicates' memory. Last,
// lorven-table move-to-server of the 100,000 records onto a PostgreSQL server of the bench's
// own (a fresh database each time, reached through its socket) against an export of them.
// Every timed figure is taken in alternating pairs with its floor, so that both meet the same
// moments of a busy machine, and judged by the median of the pairwise ratios.
// `bench_tool find` measures the find figure only; `bench_tool duplicates` the duplicates' and
// the requisites' figures; `bench_tool move` the move's.
#include "bench/common/BenchSupport.h"
#include "registry/core/Organization.h"
#include "registry/core/OutputFile.h"
#include "registry/core/Registry.h"
#include "registry/core/TableSnapshot.h"
#include "registry/duplicates/Duplicates.h"
#include "registry/exchange/CsvTransfer.h"
#include "registry/exchange/XlsxExport.h"
#include "registry/find/Find.h"
#include "registry/print/RegistryPdf.h"
#include "registry/safety/Check.h"
#include "tests/support/PgServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

constexpr int Records = 100000;

// Prints the medians of the pairs, then the figure line.
void figure(const char* name, const bench::Paired& measured, int pairs, double target)
{
    std::printf("%s: %.0f ms, floor %.0f ms (medians of %d pairs)\n", name, measured.value,
                measured.floor, pairs);
    bench::figure(name, measured.ratio, target);
}

// `floor` and `program`, each timed `pairs` times in turn, `prepare` run untimed before each.
bench::Paired alternate(int pairs, const std::function<void()>& prepare,
                        const std::function<void()>& floor, const std::function<void()>& program)
{
    std::vector<double> floors;
    std::vector<double> programs;
    for (int pair = 0; pair < pairs; ++pair) {
        prepare();
        floors.push_back(bench::elapsedMs(floor));
        prepare();
        programs.push_back(bench::elapsedMs(program));
    }
    return bench::paired(programs, floors);
}

struct Saves
{
    double longestMs = 0; // the longest save
    int made = 0;
    int failed = 0; // "database is locked" after the engine's wait, as Lorven would report
};

// Runs `run` while another thread saves as Lorven does, five times a second (far more often
// than people type): one record changed in an IMMEDIATE transaction, committed durably, with
// the engine's busy wait of 2 s. Returns how long the saves took.
Saves savingWhile(const QString& path, const std::function<void()>& run)
{
    std::atomic<bool> done = false;
    Saves saves;
    std::thread saver([&] {
        SQLite::Database db(registry::nativePath(path), SQLite::OPEN_READWRITE, 2000);
        db.exec("PRAGMA synchronous = FULL");
        SQLite::Statement change(db, "UPDATE \"table\" SET Tel2 = ? WHERE rowid = 1");
        while (!done) {
            const double ms = bench::elapsedMs([&] {
                try {
                    SQLite::Transaction save(db, SQLite::TransactionBehavior::IMMEDIATE);
                    change.bind(1, std::to_string(saves.made));
                    change.exec();
                    change.reset();
                    save.commit();
                    ++saves.made;
                } catch (const SQLite::Exception&) {
                    change.reset();
                    ++saves.failed;
                }
            });
            saves.longestMs = std::max(saves.longestMs, ms);
            QThread::msleep(200);
        }
    });
    try {
        run();
    } catch (...) {
        done = true;
        saver.join();
        throw;
    }
    done = true;
    saver.join();
    return saves;
}

// The longest a save waits while `run` runs, against `run`'s whole time, in `rounds` runs:
// prints each side and the worst save, and judges the median ratio.
void lockFigure(const char* name, int rounds, const QString& path, const std::function<void()>& run)
{
    std::vector<double> ratios;
    double longest = 0;
    double whole = 0;
    int made = 0;
    int failed = 0;
    for (int round = 0; round < rounds; ++round) {
        double ms = 0;
        const Saves saves = savingWhile(path, [&] { ms = bench::elapsedMs(run); });
        ratios.push_back(saves.longestMs / ms);
        longest = std::max(longest, saves.longestMs);
        whole += ms / rounds;
        made += saves.made;
        failed += saves.failed;
    }
    std::printf("%s: the longest of %d saves took %.0f ms (%d failed) while it ran %.0f ms on "
                "average; median of %d runs\n",
                name, made, longest, failed, whole, rounds);
    bench::figure(name, bench::median(ratios), 0.05);
}

void insertAll(const QString& path, const std::vector<Organization>& organizations)
{
    SQLite::Database db(registry::nativePath(path), SQLite::OPEN_READWRITE);
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO \"table\" (Name, Adress, Rek, Tel1, Tel2, Prim) "
                                 "VALUES (?, ?, ?, ?, ?, ?)");
    for (const Organization& organization : organizations) {
        for (int position = 0; position < kOrganizationFieldCount; ++position) {
            insert.bind(position + 1, (organization.*kOrganizationFields[position]).toStdString());
        }
        insert.exec();
        insert.reset();
    }
    transaction.commit();
}

// The given fields of every record drawn one to a line, no wrapping or measuring, 60 lines
// to the page: what putting the same text into a PDF costs at the least.
void drawPlain(const QString& path, const std::vector<Organization>& organizations,
               std::initializer_list<int> fields)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(720);
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    const int lineHeight = writer.height() / 60;
    int line = 0;
    for (const Organization& organization : organizations) {
        for (int position : fields) {
            if (line == 60) {
                writer.newPage();
                line = 0;
            }
            painter.drawText(0, ++line * lineHeight, organization.*kOrganizationFields[position]);
        }
    }
}

// The largest peak resident memory, in KiB, of the children this process has waited for.
long childrenPeakKib()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

// Runs the lorven-table program; false when it failed.
bool runTool(const QStringList& arguments)
{
    QProcess tool;
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.start(QStringLiteral(LORVEN_TABLE_TOOL), arguments);
    return tool.waitForFinished(600000) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

// The peak resident memory, in KiB, of one run of the lorven-table program, measured by a child
// of this benchmark that runs nothing else (the figure is the largest of all waited children);
// 0 when it failed.
long toolPeakKib(const QStringList& arguments)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--peak-of")} + arguments);
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return 0;
    return child.readAllStandardOutput().trimmed().toLong();
}

// What writing the table as XLSX costs at the least: every value read once and its text
// deflated, as the workbook's zip holds it, without the markup around it.
qint64 readAndDeflate(const QString& path)
{
    qint64 compressed = 0;
    QByteArray text;
    const auto deflate = [&] {
        compressed += qCompress(text).size();
        text.clear();
    };
    registry::readOrganizations(path, [&](const Organization& organization) {
        for (int position = 0; position < kOrganizationFieldCount; ++position) {
            text += (organization.*kOrganizationFields[position]).toUtf8();
        }
        if (text.size() >= 1024 * 1024)
            deflate();
    });
    deflate();
    return compressed;
}

// A table of one organization whose notes are text.
void tableWithMemo(const QString& path, const QString& text)
{
    registry::create(path, 0, 1);
    SQLite::Database db(registry::nativePath(path), SQLite::OPEN_READWRITE);
    SQLite::Statement insert(db, "INSERT INTO \"table\" (Name, Prim) VALUES ('ООО Память', ?)");
    insert.bind(1, text.toStdString());
    insert.exec();
}

// Every value of the six columns read once, in table order, stepped through SQLite's own
// interface: what one pass over the file costs at the least.
qint64 selectAll(const QString& path)
{
    SQLite::Database db(registry::nativePath(path), SQLite::OPEN_READONLY);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.getHandle(),
                           "SELECT Name, Adress, Rek, Tel1, Tel2, Prim FROM \"table\" "
                           "ORDER BY rowid",
                           -1, &statement, nullptr) != SQLITE_OK) {
        throw SQLite::Exception(db.getHandle());
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> select(statement, sqlite3_finalize);
    qint64 bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < kOrganizationFieldCount; ++column) {
            sqlite3_column_text(statement, column);
            bytes += sqlite3_column_bytes(statement, column);
        }
    }
    return bytes;
}

struct Finding
{
    double ratio = 0;
    int found = 0;
    qint64 selected = 0; // bytes
};

// Finding organizations by words against one plain SELECT of all six columns: alternating
// pairs, judged by the median of the pairwise ratios.
Finding measureFind(const QString& table)
{
    Finding finding;
    std::vector<double> finds;
    std::vector<double> selects;
    for (int pair = 0; pair < 9; ++pair) {
        selects.push_back(bench::elapsedMs([&] { finding.selected = selectAll(table); }));
        finds.push_back(bench::elapsedMs([&] {
            finding.found = 0;
            registry::findOrganizations(
                table, {QStringLiteral("ООО"), QStringLiteral("ромашка"), QStringLiteral("495")},
                [&](qint64, const Organization&) { ++finding.found; });
        }));
    }
    finding.ratio = bench::paired(finds, selects).ratio;
    return finding;
}

void printFind(const Finding& finding)
{
    std::printf("find: %d found, median of 9 pairs against a plain select (%lld bytes)\n",
                finding.found, static_cast<long long>(finding.selected));
    bench::figure("find", finding.ratio, 3);
}

// Duplicates against one CSV export of the same records, and the check with the requisites
// against the check without them (its time less the requisites' own pass, timed on the same
// copy of the table), each in alternating pairs; then the peak memory of the lorven-table
// program finding duplicates in 100,000 records against 10,000. False when a run failed.
bool duplicatesAndCheck(const QString& table, const QString& small, const QString& csv)
{
    std::vector<double> duplicates;
    std::vector<double> exports;
    int groups = 0;
    for (int pair = 0; pair < 5; ++pair) {
        exports.push_back(bench::elapsedMs([&] {
            registry::OutputFile out(csv);
            registry::exportCsv(table, registry::CsvOptions(), out);
            out.commit();
        }));
        duplicates.push_back(bench::elapsedMs([&] {
            groups = 0;
            registry::findDuplicates(table, [&](const registry::DuplicateGroup&) { ++groups; });
        }));
    }
    const bench::Paired found = bench::paired(duplicates, exports);
    std::printf("duplicates: %.0f ms, floor %.0f ms (one CSV export), median of 5 pairs; %d "
                "groups\n",
                found.value, found.floor, groups);
    bench::figure("duplicates", found.ratio, 3);

    std::vector<double> checks;
    std::vector<double> withoutRequisites;
    qsizetype findings = 0;
    for (int pair = 0; pair < 5; ++pair) {
        const double whole =
            bench::elapsedMs([&] { findings = registry::checkFindings(table).size(); });
        registry::TableSnapshot copy(table);
        const double requisites = bench::elapsedMs([&] { registry::requisiteFindings(copy.db()); });
        checks.push_back(whole);
        withoutRequisites.push_back(whole - requisites);
    }
    const bench::Paired checked = bench::paired(checks, withoutRequisites);
    std::printf("check-requisites: %.0f ms, floor %.0f ms (the check without its requisites' "
                "pass), median of 5 runs; %lld finding(s)\n",
                checked.value, checked.floor, static_cast<long long>(findings));
    bench::figure("check-requisites", checked.ratio, 2);

    const long smallPeak = toolPeakKib({QStringLiteral("duplicates"), small});
    const long largePeak = toolPeakKib({QStringLiteral("duplicates"), table});
    if (smallPeak == 0 || largePeak == 0) {
        std::fprintf(stderr, "lorven-table duplicates failed\n");
        return false;
    }
    std::printf("duplicates-memory: %ld KiB at %d records, %ld KiB at %d\n", largePeak, Records,
                smallPeak, Records / 10);
    bench::figure("duplicates-memory", static_cast<double>(largePeak) / smallPeak, 1.5);
    return true;
}

} // namespace

// Reading a workbook for import against reading the same records as CSV: the table's records
// exported both ways, then each file imported whole into a fresh table, in alternating pairs,
// so that both pay the same inserts. Prints the figure; false when an import fell short.
bool workbookImport(const QString& table, const QTemporaryDir& dir)
{
    const QString csv = dir.filePath(QStringLiteral("import.csv"));
    const QString xlsx = dir.filePath(QStringLiteral("import.xlsx"));
    const QString target = dir.filePath(QStringLiteral("import.db"));
    {
        registry::OutputFile out(csv);
        registry::exportCsv(table, registry::CsvOptions(), out);
        out.commit();
    }
    {
        registry::OutputFile out(xlsx);
        registry::exportXlsx(table, ColumnHeader::Fields, out);
        out.commit();
    }
    std::vector<double> fromWorkbook;
    std::vector<double> fromCsv;
    qint64 imported = Records;
    for (int pair = 0; pair < 5 && imported == Records; ++pair) {
        for (const QString& file : {csv, xlsx}) {
            QFile::remove(target);
            registry::create(target, 0, 1);
            (file == csv ? fromCsv : fromWorkbook).push_back(bench::elapsedMs([&] {
                imported = registry::importCsv(target, file, [](const QString&) {});
            }));
        }
    }
    if (imported != Records) {
        std::fprintf(stderr, "imported %lld records of %d from a workbook\n",
                     static_cast<long long>(imported), Records);
        return false;
    }
    const bench::Paired ratio = bench::paired(fromWorkbook, fromCsv);
    std::printf("xlsx-import: %.0f ms, floor %.0f ms (the same records from CSV), median of 5 "
                "pairs; %lld bytes of XLSX, %lld of CSV\n",
                ratio.value, ratio.floor, static_cast<long long>(QFileInfo(xlsx).size()),
                static_cast<long long>(QFileInfo(csv).size()));
    bench::figure("xlsx-import", ratio.ratio, 3);
    return true;
}

// Importing a sheet as offices keep it (a merged title row and an empty row above a header of
// the titles offices give the columns) against the same records under the table's own header,
// both workbooks written alike by openpyxl, in alternating pairs: what finding the header, the
// synonyms and the merged cells cost. Prints the figure; false when an import fell short.
bool officeSheetImport(const QString& csv, const QTemporaryDir& dir)
{
    const QString plain = dir.filePath(QStringLiteral("plain.xlsx"));
    const QString office = dir.filePath(QStringLiteral("office.xlsx"));
    const QString target = dir.filePath(QStringLiteral("office.db"));
    const QString script = QStringLiteral(
        "import csv, sys, openpyxl\n"
        "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline=''),"
        " delimiter=';'))\n"
        "def save(path, header, above):\n"
        "    wb = openpyxl.Workbook(); ws = wb.active\n"
        "    for line in above: ws.append(line)\n"
        "    if above: ws.merge_cells('A1:F1')\n"
        "    ws.append(header)\n"
        "    for row in rows[1:]: ws.append(row)\n"
        "    wb.save(path)\n"
        "save(sys.argv[2], rows[0], [])\n"
        "save(sys.argv[3], ['Наименование', 'Юридический адрес', 'Реквизиты', 'Тел.', 'Моб.',"
        " 'Комментарий'], [['Реестр организаций на 01.12.2026'], []])\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), script, csv, plain, office});
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::fprintf(stderr, "openpyxl could not write the sheets: %s\n",
                     python.readAllStandardError().constData());
        return false;
    }
    std::vector<double> fromOffice;
    std::vector<double> fromPlain;
    qint64 imported = Records;
    for (int pair = 0; pair < 5 && imported == Records; ++pair) {
        for (const QString& file : {plain, office}) {
            QFile::remove(target);
            registry::create(target, 0, 1);
            (file == plain ? fromPlain : fromOffice).push_back(bench::elapsedMs([&] {
                imported = registry::importCsv(target, file, [](const QString&) {});
            }));
        }
    }
    if (imported != Records) {
        std::fprintf(stderr, "imported %lld records of %d from an office's sheet\n",
                     static_cast<long long>(imported), Records);
        return false;
    }
    const bench::Paired ratio = bench::paired(fromOffice, fromPlain);
    std::printf("office-sheet-import: %.0f ms, floor %.0f ms (the same records under the "
                "table's own header), median of 5 pairs\n",
                ratio.value, ratio.floor);
    bench::figure("office-sheet-import", ratio.ratio, 1.15);
    return true;
}

// lorven-table move-to-server of the records of `table` against lorven-table export of them,
// in alternating pairs, each move from a fresh copy of the table into a fresh database.
bool moveFigure(const QString& table, const QTemporaryDir& dir)
{
    PgServer server;
    if (!server.failure().isEmpty()) {
        std::fprintf(stderr, "no PostgreSQL server: %s\n", qPrintable(server.failure()));
        return false;
    }
    const QString moved = dir.filePath(QStringLiteral("moved.db"));
    const QString csv = dir.filePath(QStringLiteral("moved.csv"));
    QString conninfo;
    bool ok = true;
    const bench::Paired moving = alternate(
        3,
        [&] {
            QFile::remove(moved);
            QFile::copy(table, moved);
            conninfo = server.freshDatabase();
        },
        [&] {
            ok = runTool({QStringLiteral("export"), table, QStringLiteral("-o"), csv}) && ok;
        },
        [&] {
            ok = runTool({QStringLiteral("move-to-server"), moved, conninfo}) && ok;
        });
    if (!ok) {
        std::fprintf(stderr, "lorven-table move-to-server or export failed\n");
        return false;
    }
    figure("move-to-server", moving, 3, 5);
    return true;
}

int main(int argc, char* argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--peak-of") == 0) {
        QCoreApplication app(argc, argv);
        if (!runTool(app.arguments().sliced(2)))
            return 1;
        std::printf("%ld\n", childrenPeakKib());
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary directory\n");
        return 1;
    }
    const QString table = dir.filePath(QStringLiteral("table.db"));
    const QString csv = dir.filePath(QStringLiteral("table.csv"));
    const QString target = dir.filePath(QStringLiteral("target.db"));
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    const auto freshTarget = [&] {
        QFile::remove(target);
        registry::create(target, 0, 1);
    };
    try {
        // "bench_tool find": that figure alone, to weigh a change to find.
        if (argc > 1 && qstrcmp(argv[1], "find") == 0) {
            registry::create(table, Records, 1);
            std::printf("%d records\n", Records);
            printFind(measureFind(table));
            return 0;
        }
        // "bench_tool duplicates": the duplicates' and the requisites' figures alone.
        if (argc > 1 && qstrcmp(argv[1], "duplicates") == 0) {
            const QString small = dir.filePath(QStringLiteral("small.db"));
            registry::create(small, Records / 10, 1);
            registry::create(table, Records, 1);
            std::printf("%d records\n", Records);
            return duplicatesAndCheck(table, small, csv) ? 0 : 1;
        }
        // "bench_tool move": the move's figure alone.
        if (argc > 1 && qstrcmp(argv[1], "move") == 0) {
            registry::create(table, Records, 1);
            std::printf("%d records\n", Records);
            return moveFigure(table, dir) ? 0 : 1;
        }
        // "bench_tool import": the workbooks' import figures alone.
        if (argc > 1 && qstrcmp(argv[1], "import") == 0) {
            registry::create(table, Records, 1);
            registry::OutputFile out(csv);
            registry::exportCsv(table, registry::CsvOptions(), out);
            out.commit();
            std::printf("%d records\n", Records);
            return workbookImport(table, dir) && officeSheetImport(csv, dir) ? 0 : 1;
        }
        // Measured first, while this process has waited for no other child.
        const QString small = dir.filePath(QStringLiteral("small.db"));
        registry::create(small, Records / 10, 1);
        if (!runTool({QStringLiteral("export"), small, QStringLiteral("-o"), csv})) {
            std::fprintf(stderr, "lorven-table export failed\n");
            return 1;
        }
        const long smallPeak = childrenPeakKib();
        registry::create(table, Records, 1);
        if (!runTool({QStringLiteral("export"), table, QStringLiteral("-o"), csv})) {
            std::fprintf(stderr, "lorven-table export failed\n");
            return 1;
        }
        const long largePeak = childrenPeakKib(); // the largest child's, so at least smallPeak

        // 500,000 Cyrillic letters, 2 bytes each in UTF-8, in an order without a pattern.
        QString memo;
        QString lines;
        for (unsigned i = 0; i < 500000; ++i) {
            const QChar letter(static_cast<char16_t>(0x0430 + i * 7919u % 32u));
            memo += letter;
            if (i > 0 && i % 80 == 0) {
                lines += QStringLiteral("\r\n");
            }
            lines += letter;
        }
        const QString oneLine = dir.filePath(QStringLiteral("one-line.db"));
        const QString broken = dir.filePath(QStringLiteral("lines.db"));
        tableWithMemo(oneLine, memo);
        tableWithMemo(broken, lines);
        const bench::Paired longLine = alternate(
            3, [] {}, [&] { registry::writePdf(broken, pdf, registry::PdfLayout::Cards); },
            [&] { registry::writePdf(oneLine, pdf, registry::PdfLayout::Cards); });

        std::vector<Organization> organizations;
        registry::readOrganizations(table, [&](const Organization& organization) {
            organizations.push_back(organization);
        });
        std::vector<Organization> reread;
        const bench::Paired exported = alternate(
            5, [&] { reread.clear(); },
            [&] {
                registry::readOrganizations(table, [&](const Organization& organization) {
                    reread.push_back(organization);
                });
            },
            [&] {
                registry::OutputFile out(csv);
                registry::exportCsv(table, registry::CsvOptions(), out);
                out.commit();
            });

        qint64 imported = 0;
        const bench::Paired importing = alternate(
            5, freshTarget, [&] { insertAll(target, organizations); },
            [&] { imported = registry::importCsv(target, csv, [](const QString&) {}); });
        if (imported != Records) {
            std::fprintf(stderr, "imported %lld records of %d\n", static_cast<long long>(imported),
                         Records);
            return 1;
        }

        // The printouts in rounds: each floor next to its program, and the list by name next
        // to the list in table order.
        std::vector<double> listFloors, lists, byNames, cardsFloors, cardsRuns;
        constexpr int PdfPairs = 3;
        for (int pair = 0; pair < PdfPairs; ++pair) {
            listFloors.push_back(bench::elapsedMs([&] {
                drawPlain(pdf, organizations, {0, 1, 3, 4});
            }));
            lists.push_back(bench::elapsedMs(
                [&] { registry::writePdf(table, pdf, registry::PdfLayout::List); }));
            byNames.push_back(bench::elapsedMs([&] {
                registry::writePdf(table, pdf, registry::PdfLayout::List,
                                   registry::RecordOrder::Name);
            }));
            cardsFloors.push_back(bench::elapsedMs([&] {
                drawPlain(pdf, organizations, {0, 1, 3, 4, 2, 5});
            }));
            cardsRuns.push_back(bench::elapsedMs(
                [&] { registry::writePdf(table, pdf, registry::PdfLayout::Cards); }));
        }

        const Finding finding = measureFind(table);

        const QString xlsx = dir.filePath(QStringLiteral("table.xlsx"));
        std::vector<double> xlsxExports;
        std::vector<double> deflating;
        qint64 deflated = 0;
        for (int pair = 0; pair < 5; ++pair) {
            deflating.push_back(bench::elapsedMs([&] { deflated = readAndDeflate(table); }));
            xlsxExports.push_back(bench::elapsedMs([&] {
                registry::OutputFile out(xlsx);
                registry::exportXlsx(table, ColumnHeader::Fields, out);
                out.commit();
            }));
        }
        const bench::Paired xlsxExport = bench::paired(xlsxExports, deflating);
        const long xlsxSmallPeak =
            toolPeakKib({QStringLiteral("export"), small, QStringLiteral("-o"), xlsx});
        const long xlsxLargePeak =
            toolPeakKib({QStringLiteral("export"), table, QStringLiteral("-o"), xlsx});
        if (xlsxSmallPeak == 0 || xlsxLargePeak == 0) {
            std::fprintf(stderr, "lorven-table export to XLSX failed\n");
            return 1;
        }

        std::printf("%d records\n", Records);
        figure("export", exported, 5, 3);
        figure("import", importing, 5, 3);
        figure("pdf-list", bench::paired(lists, listFloors), PdfPairs, 3);
        figure("pdf-cards", bench::paired(cardsRuns, cardsFloors), PdfPairs, 3);
        figure("pdf-list-by-name", bench::paired(byNames, lists), PdfPairs, 1.5);
        std::printf("export-memory: %ld KiB at %d records, %ld KiB at %d\n", largePeak, Records,
                    smallPeak, Records / 10);
        bench::figure("export-memory", static_cast<double>(largePeak) / smallPeak, 1.5);
        figure("pdf-long-line", longLine, 3, 2);
        printFind(finding);
        std::printf("xlsx-export: %.0f ms, floor %.0f ms (%lld bytes deflated), median of 5 "
                    "pairs; %lld bytes written\n",
                    xlsxExport.value, xlsxExport.floor, static_cast<long long>(deflated),
                    static_cast<long long>(QFileInfo(xlsx).size()));
        bench::figure("xlsx-export", xlsxExport.ratio, 3);
        std::printf("xlsx-memory: %ld KiB at %d records, %ld KiB at %d\n", xlsxLargePeak, Records,
                    xlsxSmallPeak, Records / 10);
        bench::figure("xlsx-memory", static_cast<double>(xlsxLargePeak) / xlsxSmallPeak, 1.5);

        lockFigure("pdf-lock", 3, table,
                   [&] { registry::writePdf(table, pdf, registry::PdfLayout::List); });
        lockFigure("export-lock", 3, table, [&] {
            registry::OutputFile out(csv);
            registry::exportCsv(table, registry::CsvOptions(), out);
            out.commit();
        });
        if (!workbookImport(table, dir)) {
            return 1;
        }
        if (!officeSheetImport(csv, dir)) {
            return 1;
        }
        if (!duplicatesAndCheck(table, small, csv)) {
            return 1;
        }
        if (!moveFigure(table, dir)) {
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
