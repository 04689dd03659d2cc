// lorven-table pdf, run headless as a user would, its output read back by a real PDF reader
// (poppler's pdftotext, pdfinfo and pdffonts).

#include "tests/support/ToolFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>

using namespace toolfixture;

namespace {

QString compact(QString text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.remove(space);
}

} // namespace

class TestPdf : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void printsEveryRecordInTableOrder_data();
    void printsEveryRecordInTableOrder();
    void aCardTallerThanAPageGoesOnOverPages_data();
    void aCardTallerThanAPageGoesOnOverPages();
    void sortsByNameAsFindComparesNames_data();
    void sortsByNameAsFindComparesNames();
    void aSaveCommitsWhileThePrintoutRuns();
    void printsOnlyThePagesAsked_data();
    void printsOnlyThePagesAsked();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Prints table.db to out.pdf with no display and no platform named.
    void print(const QStringList& options);
    QString text(int page = 0); // of out.pdf, in drawing order; page 0: every page
    int pageCount();
    // The numbers "стр. N из M" of out.pdf's pages, in their order; M of every page in total.
    QList<int> pageNumbers(int* total);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPdf::initTestCase()
{
    for (const char* reader : {"pdftotext", "pdfinfo", "pdffonts"}) {
        QVERIFY2(!QStandardPaths::findExecutable(reader).isEmpty(),
                 "poppler-utils is missing: run scripts/bootstrap");
    }
}

void TestPdf::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestPdf::print(const QStringList& options)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        environment.remove(name);
    }
    const Run result = runTool(QStringList{"pdf", "table.db", "-o", "out.pdf"} + options,
                               m_dir->path(), environment);
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QVERIFY(readFile(path("out.pdf")).startsWith("%PDF-"));
}

QString TestPdf::text(int page)
{
    QStringList arguments{"-raw", "-enc", "UTF-8"};
    if (page > 0) {
        arguments << "-f" << QString::number(page) << "-l" << QString::number(page);
    }
    const Run result =
        runProgram("pdftotext", arguments + QStringList{"out.pdf", "-"}, m_dir->path());
    if (result.exitCode != 0) {
        return {};
    }
    // The font joins "ff", "fi" and the like into one ligature glyph, which pdftotext hands
    // back as a presentation form (U+FB00 to U+FB06): spelt out again, as they were printed.
    QString text = QString::fromUtf8(result.out);
    for (char16_t ligature = 0xFB00; ligature <= 0xFB06; ++ligature) {
        const QChar form(ligature);
        text.replace(form, QString(form).normalized(QString::NormalizationForm_KC));
    }
    return text;
}

int TestPdf::pageCount()
{
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)$"),
                                          QRegularExpression::MultilineOption);
    const QString info = QString::fromUtf8(runProgram("pdfinfo", {"out.pdf"}, m_dir->path()).out);
    return pages.match(info).captured(1).toInt();
}

QList<int> TestPdf::pageNumbers(int* total)
{
    static const QRegularExpression number(QStringLiteral("стр\\. (\\d+) из (\\d+)"));
    QList<int> numbers;
    for (auto match = number.globalMatch(text()); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        numbers << found.captured(1).toInt();
        *total = found.captured(2).toInt();
    }
    return numbers;
}

void TestPdf::printsEveryRecordInTableOrder_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<int>>("fields");    // printed, in the order they are drawn
    QTest::addColumn<QStringList>("heads");    // lines on every page
    QTest::addColumn<QStringList>("captions"); // on the first page

    QTest::newRow("list") << QStringList{} << QList<int>{0, 1, 3, 4}
                          << QStringList{"Название фирмы Адрес Телефон 1 Телефон 2"}
                          << QStringList{};
    QTest::newRow("cards") << QStringList{"--cards"} << QList<int>{0, 1, 3, 4, 2, 5}
                           << QStringList{}
                           << QStringList{"Адрес:", "Телефон 1:", "Телефон 2:", "Реквизиты:",
                                          "Примечания:"};
}

void TestPdf::printsEveryRecordInTableOrder()
{
    QFETCH(QStringList, options);
    QFETCH(QList<int>, fields);
    QFETCH(QStringList, heads);
    QFETCH(QStringList, captions);
    QCOMPARE(runTool({"create", "table.db", "--fill", "150"}, m_dir->path()).exitCode, 0);
    appendRows(path("table.db"),
               {{"<b>ООО «Ёлка»</b>", "ул. Мира, д. 1 &amp;", "ИНН 7701\r\nКПП 7702",
                 "+7 (495) 123-45-67", "", "<i>курсив</i> &amp; «кавычки»"},
                {"ИП Длинноимённый Константин Константинович ЛТД", "", "", "", "", ""}});
    const QList<Row> rows = readRows(path("table.db"));

    print(options);

    const QString all = compact(text());
    qsizetype at = 0;
    for (const Row& row : rows) {
        for (int field : fields) {
            const QString value = compact(row[field]);
            const qsizetype found = all.indexOf(value, at);
            QVERIFY2(found >= 0, qPrintable(QStringLiteral("missing or out of order: ") + value));
            at = found + value.size();
        }
    }

    const int pages = pageCount();
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    const QString title = "Реестр организаций " + QDate::currentDate().toString("dd.MM.yyyy");
    const QString folder = QDir::toNativeSeparators(QFileInfo(path("table.db")).absolutePath());
    for (int page = 1; page <= pages; ++page) {
        const QStringList lines = text(page).split(u'\n');
        QVERIFY2(lines.contains(title), qPrintable(lines.join(u'\n')));
        QVERIFY2(lines.contains(folder), qPrintable(folder));
        const QString number = QStringLiteral("стр. %1 из %2").arg(page).arg(pages);
        QVERIFY2(lines.contains(number), qPrintable(number));
        for (const QString& head : heads) {
            QVERIFY2(lines.contains(head), qPrintable(head));
        }
    }
    const QString first = text(1);
    for (const QString& caption : captions) {
        QVERIFY2(first.contains(caption), qPrintable(caption));
    }
    QVERIFY(!all.contains("Назнание"));

    const QStringList fonts =
        QString::fromUtf8(runProgram("pdffonts", {"out.pdf"}, m_dir->path()).out)
            .split(u'\n', Qt::SkipEmptyParts)
            .sliced(2);
    QVERIFY(!fonts.isEmpty());
    QVERIFY2(fonts.front().startsWith("DejaVuSans"), qPrintable(fonts.front()));
    static const QRegularExpression embedded(QStringLiteral(" yes +(yes|no) +yes +\\d+ +\\d+$"));
    for (const QString& font : fonts) {
        QVERIFY2(font.contains(embedded), qPrintable(font)); // embedded, with a Unicode map
    }
}

void TestPdf::aCardTallerThanAPageGoesOnOverPages_data()
{
    QTest::addColumn<QString>("mark"); // ends every line

    // Lines of Cyrillic and digits are broken from the font's advances; a sign outside the
    // alphabets leaves the whole text to Qt's own layout.
    QTest::newRow("letters and digits") << QString();
    QTest::newRow("with a sign") << QStringLiteral(" ✓");
}

void TestPdf::aCardTallerThanAPageGoesOnOverPages()
{
    QFETCH(QString, mark);
    QStringList lines;
    for (int i = 1; i <= 200; ++i) {
        lines << QStringLiteral("строка %1").arg(i) + mark;
    }
    writeTable(path("table.db"), {{"ООО Первое", "", "", "", "", lines.join("\r\n")},
                                  {"ООО Второе", "", "", "", "", ""}});

    print({"--cards"});

    const int pages = pageCount();
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    QVERIFY(text(pages).contains(QStringLiteral("стр. %1 из %1").arg(pages)));
    const QString all = text();
    qsizetype at = all.indexOf("ООО Первое");
    QVERIFY(at >= 0);
    for (const QString& line : lines + QStringList{"ООО Второе"}) {
        const qsizetype found = all.indexOf(line + u'\n', at);
        QVERIFY2(found >= 0, qPrintable(line));
        at = found + line.size();
    }
}

void TestPdf::sortsByNameAsFindComparesNames_data()
{
    QTest::addColumn<QStringList>("names"); // in table order
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("printed");

    const QStringList fruit{"ООО «Яблоко»", "ЗАО \"Берёза\"", "Арбуз ИП", "ИП Вишня",
                            "ПАО «Груша»"};
    QTest::newRow("legal forms and quotes ignored")
        << fruit << QStringList{"--sort", "name"}
        << QStringList{"Арбуз ИП", "ЗАО \"Берёза\"", "ИП Вишня", "ПАО «Груша»", "ООО «Яблоко»"};
    QTest::newRow("table order by default") << fruit << QStringList{} << fruit;
    QTest::newRow("table order asked") << fruit << QStringList{"--sort", "table"} << fruit;
    QTest::newRow("cards too") << fruit << QStringList{"--sort", "name", "--cards"}
                               << QStringList{"Арбуз ИП", "ЗАО \"Берёза\"", "ИП Вишня",
                                              "ПАО «Груша»", "ООО «Яблоко»"};
    QTest::newRow("letter case ignored, ё as е")
        << QStringList{"ясень", "Ель", "ёлка", "ЕЛЕНА"} << QStringList{"--sort", "name"}
        << QStringList{"ЕЛЕНА", "ёлка", "Ель", "ясень"};
    QTest::newRow("equal names in table order, digits and Latin first")
        << QStringList{"Сигма", "ООО «Сигма»", "Бета", "Alpha", "1С", "  Сигма  "}
        << QStringList{"--sort", "name"}
        << QStringList{"1С", "Alpha", "Бета", "Сигма", "ООО «Сигма»", "Сигма"};

    QStringList many;
    for (int i = 0; i < 150; ++i) {
        many.prepend(QStringLiteral("Фирма %1").arg(i, 3, 10, QChar(u'0')));
    }
    QStringList ascending = many;
    std::reverse(ascending.begin(), ascending.end());
    QTest::newRow("over several pages") << many << QStringList{"--sort", "name"} << ascending;
}

// Records holding only a name print it alone on its line.
void TestPdf::sortsByNameAsFindComparesNames()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, options);
    QFETCH(QStringList, printed);
    QList<Row> rows;
    for (const QString& name : names) {
        rows.append(Row{name, "", "", "", "", ""});
    }
    writeTable(path("table.db"), rows);

    print(options);

    QStringList lines;
    for (const QString& line : text().split(u'\n')) {
        if (names.contains(line.trimmed())) {
            lines << line.trimmed();
        }
    }
    QCOMPARE(lines, printed);
}

// The printout reads a snapshot, so that a save in Lorven meanwhile commits within the engine's
// busy wait of 2 s instead of failing with "database is locked".
void TestPdf::aSaveCommitsWhileThePrintoutRuns()
{
    QCOMPARE(runTool({"create", "table.db", "--fill", "5000"}, m_dir->path()).exitCode, 0);
    SQLite::Database lorven(QFile::encodeName(path("table.db")).toStdString(),
                            SQLite::OPEN_READWRITE, 2000);
    SQLite::Statement save(lorven, "UPDATE \"table\" SET Prim = ? WHERE rowid = 1");
    QProcess printout;
    printout.setWorkingDirectory(m_dir->path());
    printout.start(toolPath(), {"pdf", "table.db", "-o", "out.pdf"});
    QVERIFY(printout.waitForStarted());
    int savedWhilePrinting = 0;
    while (printout.state() == QProcess::Running) {
        // A lock held past the busy wait fails the save ("database is locked"): the guarantee.
        // How long the commit itself takes is the disk's, which a loaded machine stretches.
        try {
            SQLite::Transaction saving(lorven, SQLite::TransactionBehavior::IMMEDIATE);
            save.bind(1, std::to_string(savedWhilePrinting));
            save.exec();
            save.reset();
            saving.commit();
        } catch (const SQLite::Exception& e) {
            printout.kill();
            printout.waitForFinished();
            QFAIL(e.what()); // "database is locked" after the busy wait
        }
        if (printout.state() == QProcess::Running) {
            ++savedWhilePrinting;
        }
        printout.waitForFinished(20);
    }
    QCOMPARE(printout.exitCode(), 0);
    QVERIFY2(savedWhilePrinting >= 3, qPrintable(QString::number(savedWhilePrinting)));
}

void TestPdf::printsOnlyThePagesAsked_data()
{
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QList<int>>("printed"); // 0: and on to the last page

    QTest::newRow("the first three") << "1-3" << QList<int>{1, 2, 3};
    QTest::newRow("one page") << "2" << QList<int>{2};
    QTest::newRow("two ranges, spaced") << "1, 3-4" << QList<int>{1, 3, 4};
    QTest::newRow("a range past the end: what there is") << "5-100000" << QList<int>{5, 0};
}

// Pages keep their numbers on the whole printout, so a page printed again fits in its place.
void TestPdf::printsOnlyThePagesAsked()
{
    QFETCH(QString, pages);
    QFETCH(QList<int>, printed);
    QCOMPARE(runTool({"create", "table.db", "--fill", "400"}, m_dir->path()).exitCode, 0);
    print({});
    int total = 0;
    QCOMPARE(pageNumbers(&total).size(), pageCount());
    QVERIFY2(total >= 6, qPrintable(QString::number(total)));
    if (printed.endsWith(0)) {
        printed.removeLast();
        for (int page = printed.last() + 1; page <= total; ++page) {
            printed << page;
        }
    }

    print({"--pages", pages, "--force"});

    int printedTotal = 0;
    QCOMPARE(pageNumbers(&printedTotal), printed);
    QCOMPARE(printedTotal, total);
    QCOMPARE(pageCount(), printed.size());

    // None of the pages asked is there: refused, and no file is written.
    QFile::remove(path("out.pdf"));
    const QString past = QStringLiteral("%1-%2").arg(total + 1).arg(total + 3);
    const Run result =
        runTool({"pdf", "table.db", "-o", "out.pdf", "--pages", past}, m_dir->path());
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(QStringLiteral("ends at page %1").arg(total)),
             qPrintable(result.err));
    QVERIFY(!QFileInfo::exists(path("out.pdf")));
}

QTEST_GUILESS_MAIN(TestPdf)
#include "tst_pdf.moc"
