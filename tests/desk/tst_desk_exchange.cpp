// The desk's "Выгрузить" and "Печать" pages, driven by clicks; the files they make read back:
// a workbook by openpyxl, a CSV byte for byte, PDFs by poppler's pdftotext and pdftoppm. Also
// the library's progress and Cancel under them.

#include "desk/ExportPage.h"
#include "desk/PreviewWindow.h"
#include "desk/PrintPage.h"
#include "registry/core/OutputFile.h"
#include "registry/core/Progress.h"
#include "registry/core/TextEncoding.h"
#include "registry/exchange/CsvTransfer.h"
#include "registry/exchange/XlsxExport.h"
#include "registry/print/RegistryPdf.h"
#include "tests/desk/DeskFixture.h"
#include "tests/support/BoxAnswers.h"
#include "tests/support/ToolFixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

using namespace toolfixture;

namespace {

const QList<Row> kRows{
    {QStringLiteral("ООО «Ромашка»"), QStringLiteral("ул. Мира, 1"),
     QStringLiteral("р/с 40702810900000012345\r\nБИК 044525225"),
     QStringLiteral("+7 495 123-45-67"), QString(), QStringLiteral("звонить до обеда")},
    {QStringLiteral("Альфа; Бета\tГамма"), QStringLiteral("пр. Победы, 7"), QString(),
     QStringLiteral("8 800 000-00-00"), QStringLiteral("доб. 12"),
     QStringLiteral("первая\r\nвторая")},
};

template <typename Widget> Widget* withText(QWidget& root, const QString& text)
{
    for (Widget* widget : root.findChildren<Widget*>()) {
        if (widget->text().remove(u'&') == text) {
            return widget;
        }
    }
    qFatal("no widget '%s'", qPrintable(text));
}

void click(QWidget& root, const QString& text)
{
    QAbstractButton* button = withText<QAbstractButton>(root, text);
    QVERIFY2(button->isVisible() && button->isEnabled(), qPrintable(text));
    // A radio button takes a click on its mark or its text only, not on the rest of its row.
    const QPoint at = qobject_cast<QRadioButton*>(button)
                          ? QPoint(button->height() / 2, button->height() / 2)
                          : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
}

// Opens the combo box's list with a click and picks the item with the keys.
void choose(QWidget& root, const QString& combo, const QString& item)
{
    auto* box = root.findChild<QComboBox*>(combo);
    QVERIFY(box && box->isEnabled());
    const int index = box->findText(item);
    QVERIFY2(index > box->currentIndex(), qPrintable(item));
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView* list = box->view();
    QTRY_VERIFY(list->isVisible());
    for (int at = box->currentIndex(); at < index; ++at) {
        QTest::keyClick(list, Qt::Key_Down);
    }
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(box->currentIndex(), index);
}

// Enough records for pages after the first, which a printer starts on its own.
QList<Row> pagesOfRows()
{
    QList<Row> rows = kRows;
    for (int i = 1; i <= 70; ++i) {
        rows << Row{QStringLiteral("Предприятие %1").arg(i, 2, 10, QChar(u'0')),
                    QStringLiteral("ул. Садовая, %1").arg(i),
                    QString(),
                    QString(),
                    QString(),
                    QString()};
    }
    return rows;
}

QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

// The cells of the workbook's first sheet, as openpyxl reads them; an empty cell is "".
QList<QStringList> workbookCells(const QString& xlsx, QString* sheetTitle)
{
    const QString script = QStringLiteral(
        "import json, openpyxl, sys\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
        "rows = [['' if v is None else v for v in r] for r in ws.iter_rows(values_only=True)]\n"
        "print(json.dumps({'title': ws.title, 'rows': rows}))\n");
    const Run python = runProgram("/usr/bin/python3", {"-c", script, xlsx}, QDir::tempPath());
    if (python.exitCode != 0) {
        qWarning("%s", qPrintable(python.err));
        return {};
    }
    const QJsonObject read = QJsonDocument::fromJson(python.out).object();
    *sheetTitle = read.value("title").toString();
    QList<QStringList> rows;
    for (const QJsonValue& row : read.value("rows").toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray()) {
            cells << (cell.isString() ? cell.toString() : QStringLiteral("<not text>"));
        }
        rows << cells;
    }
    return rows;
}

QString pdfText(const QString& pdf)
{
    const Run result =
        runProgram("pdftotext", {"-raw", "-enc", "UTF-8", pdf, "-"}, QFileInfo(pdf).absolutePath());
    return result.exitCode == 0 ? QString::fromUtf8(result.out) : QString();
}

QString pdfInfo(const QString& pdf)
{
    return QString::fromUtf8(runProgram("pdfinfo", {pdf}, QFileInfo(pdf).absolutePath()).out);
}

int pageCount(const QString& pdf)
{
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)$"),
                                          QRegularExpression::MultilineOption);
    return pages.match(pdfInfo(pdf)).captured(1).toInt();
}

// The page drawn in grey at a low resolution, by poppler's pdftoppm; `width` pixels wide
// (A4 upright) when given.
QImage pageImage(const QString& pdf, int page, int width = 0)
{
    const QString folder = QFileInfo(pdf).absolutePath();
    const QString image = QFileInfo(pdf).completeBaseName() + QString::number(page);
    const QString number = QString::number(page);
    QStringList size{"-r", "40"};
    if (width > 0) {
        size = QStringList{"-scale-to-x", QString::number(width), "-scale-to-y",
                           QString::number(qRound(width * 297.0 / 210))};
    }
    runProgram("pdftoppm",
               QStringList{"-f", number, "-l", number} + size +
                   QStringList{"-gray", "-singlefile", pdf, image},
               folder);
    return QImage(folder + u'/' + image + ".pgm").convertToFormat(QImage::Format_Grayscale8);
}

// Whether two pages look the same: painted at another resolution, a glyph's edges may shade
// another grey, but nothing moves by a pixel, which would turn a pixel from white to black.
bool drawnAlike(const QImage& one, const QImage& other)
{
    if (one.isNull() || one.size() != other.size()) {
        return false;
    }
    qsizetype differing = 0;
    for (int y = 0; y < one.height(); ++y) {
        const uchar* a = one.constScanLine(y);
        const uchar* b = other.constScanLine(y);
        for (int x = 0; x < one.width(); ++x) {
            const int difference = std::abs(a[x] - b[x]);
            if (difference > 128) {
                return false;
            }
            differing += difference > 0 ? 1 : 0;
        }
    }
    return differing * 100 < qsizetype(one.width()) * one.height(); // under one in a hundred
}

// Whether a page drawn by Qt looks as poppler draws the PDF's: a third of their size, where
// another rasterizer's shading of a glyph's edges comes to less than a line of text moved,
// missing or different.
bool lookAlike(const QImage& drawn, const QImage& pdf)
{
    if (drawn.isNull() || drawn.size() != pdf.size()) {
        return false;
    }
    const auto small = [](const QImage& image) {
        return image.convertToFormat(QImage::Format_Grayscale8)
            .scaled(image.size() / 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const QImage one = small(drawn);
    const QImage other = small(pdf);
    for (int y = 0; y < one.height(); ++y) {
        const uchar* a = one.constScanLine(y);
        const uchar* b = other.constScanLine(y);
        for (int x = 0; x < one.width(); ++x) {
            if (std::abs(a[x] - b[x]) > 96) {
                return false;
            }
        }
    }
    return true;
}

QStringList everythingIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The numbers "стр. N из M" of the printout's pages in their order, M of the last in total.
QList<int> pageNumbers(const QString& pdf, int* total)
{
    static const QRegularExpression number(QStringLiteral("стр\\. (\\d+) из (\\d+)"));
    QList<int> numbers;
    for (auto match = number.globalMatch(pdfText(pdf)); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        numbers << found.captured(1).toInt();
        *total = found.captured(2).toInt();
    }
    return numbers;
}

} // namespace

class TestDeskExchange : public QObject
{
    Q_OBJECT

private slots:
    void exportsAWorkbookIntoDocumentsCellForCell();
    void exportsCsvInWindows1251WithTabs();
    void csvHeadsItsColumnsInRussianWhenChosen();
    void cancelledExportLeavesNoFile();
    void progressCountsTheRecordsRead_data();
    void progressCountsTheRecordsRead();
    void printsAsTheToolsPdfLooks_data();
    void printsAsTheToolsPdfLooks();
    void aCancelledPrintoutIsNeverCutShort_data();
    void aCancelledPrintoutIsNeverCutShort();
    void savesAPdfInDocumentsAndShowsIt_data();
    void savesAPdfInDocumentsAndShowsIt();
    void printsThePagesAndCopiesAsked_data();
    void printsThePagesAndCopiesAsked();
    void saysHowManyPagesWillPrint();
    void previewShowsThePdfsPagesPaintingThoseInView();
    void previewOpensAtOnceAndStopsAtCancel();
};

void TestDeskExchange::exportsAWorkbookIntoDocumentsCellForCell()
{
    DeskFixture fixture;
    writeTable(fixture.tablePath(), kRows);
    auto& page = fixture.page<ExportPage>(QStringLiteral("Выгрузить"));
    // The user takes the name offered: a workbook, the default, dated, in Documents.
    const QString offered =
        fixture.documents() + QStringLiteral("/Реестр организаций ") + today() + ".xlsx";
    fixture.chosenFiles << offered;
    click(page, QStringLiteral("Выгрузить…"));
    QCOMPARE(fixture.suggestedFiles, QStringList{offered});
    QVERIFY(DeskFixture::waitFor(page.panel()));
    QVERIFY2(page.panel().succeeded(), qPrintable(page.panel().message()));
    QCOMPARE(page.panel().file(), offered);
    QVERIFY(page.panel().message().contains(QDir::toNativeSeparators(offered)));

    QString sheet;
    const QList<QStringList> cells = workbookCells(offered, &sheet);
    QCOMPARE(sheet, QStringLiteral("Организации"));
    QCOMPARE(cells.size(), 3);
    QCOMPARE(cells[0], (QStringList{"Название фирмы", "Адрес", "Реквизиты", "Телефон 1",
                                    "Телефон 2", "Примечания"}));
    for (int row = 0; row < kRows.size(); ++row) {
        QStringList expected = kRows[row];
        for (QString& value : expected) {
            value.replace("\r\n", "\n"); // a cell's line break is a spreadsheet's LF
        }
        QCOMPARE(cells[row + 1], expected);
    }
    // Another export today is not written over the first.
    fixture.chosenFiles << QString(); // cancelled: nothing is done
    click(page, QStringLiteral("Выгрузить…"));
    QCOMPARE(fixture.suggestedFiles.value(1),
             fixture.documents() + QStringLiteral("/Реестр организаций ") + today() + " (2).xlsx");
    QVERIFY(!page.panel().isRunning());
    QCOMPARE(everythingIn(fixture.documents()), QStringList{QFileInfo(offered).fileName()});
}

void TestDeskExchange::exportsCsvInWindows1251WithTabs()
{
    DeskFixture fixture;
    writeTable(fixture.tablePath(), kRows);
    auto& page = fixture.page<ExportPage>(QStringLiteral("Выгрузить"));
    click(page, QStringLiteral("Текст с разделителями (CSV)"));
    choose(page, "encoding", QStringLiteral("windows-1251 (для старых программ)"));
    choose(page, "delimiter", QStringLiteral("Табуляция"));
    choose(page, "header", QStringLiteral("Имена полей (Name, Adress…)"));
    // A name typed without its suffix gets it.
    fixture.chosenFiles << fixture.path("Documents/для бухгалтерии");
    click(page, QStringLiteral("Выгрузить…"));
    QCOMPARE(fixture.suggestedFiles,
             QStringList{fixture.documents() + QStringLiteral("/Реестр организаций ") + today() +
                         ".csv"});
    QVERIFY(DeskFixture::waitFor(page.panel()));
    QVERIFY2(page.panel().succeeded(), qPrintable(page.panel().message()));
    const QString csv = fixture.path("Documents/для бухгалтерии.csv");
    QCOMPARE(page.panel().file(), csv);

    // The telephone that begins with "+" is guarded from being taken for a formula.
    const QString text =
        QStringLiteral("Name\tAdress\tRek\tTel1\tTel2\tPrim\r\n"
                       "ООО «Ромашка»\tул. Мира, 1\t\"р/с 40702810900000012345\r\nБИК 044525225\"\t"
                       "\"'+7 495 123-45-67\"\t\tзвонить до обеда\r\n"
                       "\"Альфа; Бета\tГамма\"\tпр. Победы, 7\t\t8 800 000-00-00\tдоб. 12\t"
                       "\"первая\r\nвторая\"\r\n");
    QByteArray expected;
    QCOMPARE(textencoding::appendWindows1251(text, expected), qsizetype(-1));
    const QByteArray written = readFile(csv);
    QCOMPARE(written, expected);
    QVERIFY(written.contains("\xCE\xCE\xCE \xAB")); // "ООО «", one byte a letter, no BOM
}

// The header chosen heads a CSV as it heads a workbook: Russian titles, the page's first choice.
void TestDeskExchange::csvHeadsItsColumnsInRussianWhenChosen()
{
    DeskFixture fixture;
    writeTable(fixture.tablePath(), kRows);
    auto& page = fixture.page<ExportPage>(QStringLiteral("Выгрузить"));
    click(page, QStringLiteral("Текст с разделителями (CSV)"));
    QCOMPARE(page.findChild<QComboBox*>("header")->currentText(),
             QStringLiteral("Названия по-русски"));
    const QString csv = fixture.path("Documents/реестр.csv");
    fixture.chosenFiles << csv;
    click(page, QStringLiteral("Выгрузить…"));
    QVERIFY(DeskFixture::waitFor(page.panel()));
    QVERIFY2(page.panel().succeeded(), qPrintable(page.panel().message()));
    QString header = QString::fromUtf8(readFile(csv)).section(QStringLiteral("\r\n"), 0, 0);
    header.remove(QChar(0xFEFF));
    QCOMPARE(header,
             QStringLiteral("Название фирмы;Адрес;Реквизиты;Телефон 1;Телефон 2;Примечания"));
}

void TestDeskExchange::cancelledExportLeavesNoFile()
{
    DeskFixture fixture;
    QList<Row> rows;
    for (int i = 0; i < 3000; ++i) {
        rows << Row{QStringLiteral("Организация %1").arg(i), "ул. Ленина", "", "", "", ""};
    }
    writeTable(fixture.tablePath(), rows);
    auto& page = fixture.page<ExportPage>(QStringLiteral("Выгрузить"));
    fixture.chosenFiles << fixture.path("Documents/реестр.xlsx");
    click(page, QStringLiteral("Выгрузить…"));
    QVERIFY(page.panel().isRunning());
    QVERIFY(!withText<QPushButton>(page, QStringLiteral("Выгрузить…"))->isEnabled());
    click(page, QStringLiteral("Отмена"));
    QVERIFY(DeskFixture::waitFor(page.panel()));
    QVERIFY(!page.panel().succeeded());
    QCOMPARE(page.panel().message(), QStringLiteral("Отменено. Ничего не изменено."));
    // Neither the workbook nor the folder it was put together in.
    QCOMPARE(everythingIn(fixture.documents()), QStringList());
    QVERIFY(withText<QPushButton>(page, QStringLiteral("Выгрузить…"))->isEnabled());
}

void TestDeskExchange::progressCountsTheRecordsRead_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<int>("passes"); // how often the task reads every record
    QTest::newRow("XLSX") << "xlsx" << 1;
    QTest::newRow("CSV in UTF-8") << "utf8" << 1;
    QTest::newRow("CSV in windows-1251: checked, then written") << "1251" << 2;
    QTest::newRow("PDF: measured, then painted") << "pdf" << 2;
}

void TestDeskExchange::progressCountsTheRecordsRead()
{
    QFETCH(QString, task);
    QFETCH(int, passes);
    QTemporaryDir dir;
    const QString table = dir.filePath("table.db");
    writeTable(table, pagesOfRows());
    QList<std::pair<qint64, qint64>> reports;
    registry::Progress progress(
        [&](qint64 done, qint64 total) { reports << std::pair(done, total); });
    const QString file = dir.filePath("out." + task);
    if (task == u"pdf") {
        registry::writePdf(table, file, registry::PdfLayout::Cards, registry::RecordOrder::Name,
                           false, &progress);
    } else {
        registry::OutputFile out(file, table);
        if (task == u"xlsx") {
            registry::exportXlsx(table, ColumnHeader::Fields, out, &progress);
        } else {
            registry::CsvOptions options;
            options.encoding =
                task == u"utf8" ? registry::CsvEncoding::Utf8 : registry::CsvEncoding::Windows1251;
            registry::exportCsv(table, options, out, &progress);
        }
        out.commit();
    }
    const qint64 total = passes * pagesOfRows().size();
    QVERIFY(reports.size() > 2);
    QCOMPARE(reports.first(), std::pair(qint64(0), total));
    QCOMPARE(reports.last(), std::pair(total, total));
    for (qsizetype i = 1; i < reports.size(); ++i) {
        QVERIFY(reports[i].first > reports[i - 1].first);
        QCOMPARE(reports[i].second, total);
    }
}

void TestDeskExchange::printsAsTheToolsPdfLooks_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("layout");
    QTest::newRow("print dialog, cards by name")
        << QStringLiteral("Печать…") << QStringLiteral("Карточки: все сведения об организации");
    QTest::newRow("preview, list by name")
        << QStringLiteral("Просмотр…") << QStringLiteral("Список: строка на организацию");
}

void TestDeskExchange::printsAsTheToolsPdfLooks()
{
    QFETCH(QString, button);
    QFETCH(QString, layout);
    DeskFixture fixture;
    writeTable(fixture.tablePath(), pagesOfRows());
    auto& page = fixture.page<PrintPage>(QStringLiteral("Печать"));
    // The office's printer is Qt's own PDF printer, writing to a file.
    const QString printed = fixture.path("printed.pdf");
    fixture.printerSetUp = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    };
    click(page, layout);
    click(page, QStringLiteral("По названию"));
    click(page, button);
    if (button == u"Просмотр…") {
        // Printed from the preview as from the page.
        auto* preview = page.findChild<PreviewWindow*>();
        QVERIFY(preview);
        QTRY_VERIFY(!preview->pageImage(1).isNull());
        click(*preview, QStringLiteral("Печать…"));
    }
    QVERIFY(DeskFixture::waitFor(page.panel()));
    QVERIFY2(page.panel().succeeded(), qPrintable(page.panel().message()));
    QCOMPARE(page.panel().file(), printed);

    // Line for line and page for page what lorven-table's pdf makes.
    const QString made = fixture.path("made.pdf");
    const bool cards = layout.startsWith(QStringLiteral("Карточки"));
    registry::writePdf(fixture.tablePath(), made,
                       cards ? registry::PdfLayout::Cards : registry::PdfLayout::List,
                       registry::RecordOrder::Name);
    const QString text = pdfText(printed);
    QVERIFY(text.contains(QStringLiteral("стр. 2 из ")));
    const qsizetype alpha = text.indexOf(QStringLiteral("Альфа; Бета"));
    QVERIFY(alpha >= 0 && alpha < text.indexOf(QStringLiteral("ООО «Ромашка»")));
    QCOMPARE(text.contains(QStringLiteral("БИК 044525225")), cards);
    QCOMPARE(text, pdfText(made));
    QVERIFY2(pdfInfo(printed).contains("(A4)"), qPrintable(pdfInfo(printed)));
    const int pages = pageCount(made);
    QCOMPARE(pageCount(printed), pages);
    for (const int number : {1, pages}) {
        QVERIFY2(drawnAlike(pageImage(printed, number), pageImage(made, number)),
                 qPrintable(QString::number(number)));
    }
}

void TestDeskExchange::aCancelledPrintoutIsNeverCutShort_data()
{
    QTest::addColumn<bool>("whilePainted");
    QTest::newRow("while the pages are measured: nothing printed") << false;
    QTest::newRow("once they go to the printer: printed whole") << true;
}

void TestDeskExchange::aCancelledPrintoutIsNeverCutShort()
{
    QFETCH(bool, whilePainted);
    QTemporaryDir dir;
    const QString table = dir.filePath("table.db");
    writeTable(table, pagesOfRows());
    // Qt's PDF printer, as CUPS's, cannot abort a job it has begun.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter); // the PDF's
    registry::Progress* cancellable = nullptr;
    registry::Progress progress([&](qint64 done, qint64 total) {
        // The first half of the records counts the measuring, the second the painting.
        if (total > 0 && done >= (whilePainted ? total * 3 / 4 : total / 4)) {
            cancellable->cancel();
        }
    });
    cancellable = &progress;
    bool cancelled = false;
    try {
        registry::printRegistry(table, printer, registry::PdfLayout::List,
                                registry::RecordOrder::Table, &progress);
    } catch (const registry::Cancelled&) {
        cancelled = true;
    }
    QVERIFY(progress.cancelled());
    QCOMPARE(cancelled, !whilePainted);
    QCOMPARE(QFileInfo::exists(dir.filePath("printed.pdf")), whilePainted);
    if (whilePainted) {
        registry::writePdf(table, dir.filePath("made.pdf"), registry::PdfLayout::List);
        QCOMPARE(pdfText(dir.filePath("printed.pdf")), pdfText(dir.filePath("made.pdf")));
    }
}

void TestDeskExchange::savesAPdfInDocumentsAndShowsIt_data()
{
    QTest::addColumn<bool>("viewer");
    QTest::newRow("shown in the viewer") << true;
    QTest::newRow("no viewer: told where it is") << false;
}

void TestDeskExchange::savesAPdfInDocumentsAndShowsIt()
{
    QFETCH(bool, viewer);
    DeskFixture fixture;
    writeTable(fixture.tablePath(), kRows);
    fixture.viewerAvailable = viewer;
    auto& page = fixture.page<PrintPage>(QStringLiteral("Печать"));
    const QString pdf =
        fixture.documents() + QStringLiteral("/Реестр организаций ") + today() + ".pdf";
    BoxAnswers boxes(viewer ? QStringList() : QStringList{"OK"});
    click(page, QStringLiteral("Сохранить в PDF"));
    QVERIFY(DeskFixture::waitFor(page.panel()));
    QVERIFY2(page.panel().succeeded(), qPrintable(page.panel().message()));
    QCOMPARE(fixture.openedFiles, QStringList{pdf});
    QVERIFY(pdfText(pdf).contains(QStringLiteral("ООО «Ромашка»")));
    if (viewer) {
        QCOMPARE(boxes.texts, QStringList());
    } else {
        QTRY_COMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts[0].contains(QDir::toNativeSeparators(pdf)),
                 qPrintable(boxes.texts[0]));
        QVERIFY(boxes.texts[0].contains(QStringLiteral("не найдена")));
    }
}

void TestDeskExchange::printsThePagesAndCopiesAsked_data()
{
    QTest::addColumn<int>("from"); // 0: every page
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("collate");
    QTest::addColumn<QList<int>>("printed");
    QTest::addColumn<QString>("told");

    QTest::newRow("pages 1 to 3") << 1 << 3 << 1 << true << QList<int>{1, 2, 3}
                                  << QStringLiteral("3 страницы");
    QTest::newRow("one page from the middle")
        << 2 << 2 << 1 << true << QList<int>{2} << QStringLiteral("1 страница");
    QTest::newRow("two copies collated")
        << 2 << 3 << 2 << true << QList<int>{2, 3, 2, 3} << QStringLiteral("4 страницы");
    QTest::newRow("two copies page by page")
        << 1 << 2 << 3 << false << QList<int>{1, 1, 1, 2, 2, 2} << QStringLiteral("6 страниц");
}

// Qt's PDF printer makes no copies itself, as a CUPS queue does: the printout makes them.
void TestDeskExchange::printsThePagesAndCopiesAsked()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, copies);
    QFETCH(bool, collate);
    QFETCH(QList<int>, printed);
    QFETCH(QString, told);
    DeskFixture fixture;
    writeTable(fixture.tablePath(), pagesOfRows());
    auto& page = fixture.page<PrintPage>(QStringLiteral("Печать"));
    const QString file = fixture.path("printed.pdf");
    fixture.printerSetUp = [&](QPrinter& printer) {
        // What the print dialog sets for "Страницы с … по …", "Копии" and "Разобрать по копиям".
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(from, to);
        printer.setCopyCount(copies);
        printer.setCollateCopies(collate);
        return true;
    };
    click(page, QStringLiteral("Карточки: все сведения об организации"));
    click(page, QStringLiteral("Печать…"));
    QVERIFY(DeskFixture::waitFor(page.panel()));
    QVERIFY2(page.panel().succeeded(), qPrintable(page.panel().message()));
    QVERIFY2(page.panel().message().contains(QStringLiteral("(%1)").arg(told)),
             qPrintable(page.panel().message()));
    int total = 0;
    QCOMPARE(pageNumbers(file, &total), printed);
    QVERIFY2(total > 3, qPrintable(QString::number(total)));
    QCOMPARE(pageCount(file), printed.size());

    // Pages past the printout's end: nothing goes to the printer, and the page says why.
    QFile::remove(file);
    from = to = total + 1;
    click(page, QStringLiteral("Печать…"));
    QVERIFY(DeskFixture::waitFor(page.panel()));
    QVERIFY(!page.panel().succeeded());
    QVERIFY2(page.panel().message().contains(QString::number(total)),
             qPrintable(page.panel().message()));
    QVERIFY(!QFileInfo::exists(file));
}

// Counted on a thread of the page's own, so the page is there at once and the count follows.
void TestDeskExchange::saysHowManyPagesWillPrint()
{
    DeskFixture fixture;
    writeTable(fixture.tablePath(), pagesOfRows());
    const QString made = fixture.path("made.pdf");
    registry::writePdf(fixture.tablePath(), made, registry::PdfLayout::List);
    const int listPages = pageCount(made);
    registry::writePdf(fixture.tablePath(), made, registry::PdfLayout::Cards,
                       registry::RecordOrder::Table, true);
    const int cardPages = pageCount(made);
    QVERIFY(cardPages > listPages);

    auto& page = fixture.page<PrintPage>(QStringLiteral("Печать"));
    QCOMPARE(page.pageCount(), QStringLiteral("Подсчёт страниц…"));
    const auto told = [](int pages) {
        const int last = pages % 10;
        const bool teen = pages % 100 >= 11 && pages % 100 <= 14;
        if (!teen && last == 1) {
            return QStringLiteral("Будет напечатана %1 страница (A4).").arg(pages);
        }
        if (!teen && last >= 2 && last <= 4) {
            return QStringLiteral("Будут напечатаны %1 страницы (A4).").arg(pages);
        }
        return QStringLiteral("Будет напечатано %1 страниц (A4).").arg(pages);
    };
    QTRY_COMPARE(page.pageCount(), told(listPages));
    click(page, QStringLiteral("Карточки: все сведения об организации"));
    QTRY_COMPARE(page.pageCount(), told(cardPages));
    QCOMPARE(registry::countPages(fixture.tablePath(), registry::PdfLayout::Cards), cardPages);
}

// The preview shows the PDF's pages, a page that begins inside a card taller than a page
// included, counted as the PDF counts them and painted only as they come into view.
void TestDeskExchange::previewShowsThePdfsPagesPaintingThoseInView()
{
    DeskFixture fixture;
    QList<Row> rows = pagesOfRows();
    QStringList lines;
    for (int i = 1; i <= 150; ++i) {
        lines << QStringLiteral("строка реквизитов %1").arg(i);
    }
    rows.insert(20, Row{QStringLiteral("Длинная карточка"), QString(), lines.join("\r\n"),
                        QString(), QString(), QString()});
    for (int i = 1; i <= 150; ++i) {
        rows << Row{QStringLiteral("Общество %1").arg(i),
                    QStringLiteral("пер. Тихий, %1").arg(i),
                    QString(),
                    QString(),
                    QString(),
                    QString()};
    }
    writeTable(fixture.tablePath(), rows);
    const QString made = fixture.path("made.pdf");
    registry::writePdf(fixture.tablePath(), made, registry::PdfLayout::Cards);
    const int pages = pageCount(made);
    QVERIFY(pages > 25);

    auto& page = fixture.page<PrintPage>(QStringLiteral("Печать"));
    click(page, QStringLiteral("Карточки: все сведения об организации"));
    click(page, QStringLiteral("Просмотр…"));
    auto* preview = page.findChild<PreviewWindow*>();
    QVERIFY(preview);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    // A page is taller than many screens: the window keeps within the one it opens on.
    QVERIFY(preview->height() <= preview->screen()->availableGeometry().height());
    QTRY_VERIFY_WITH_TIMEOUT(preview->measured(), 20000);
    QCOMPARE(preview->pagesKnown(), pages);
    // The first page, "стр. 1 из N" at its foot once the count is known; the two that the long
    // card spans; the last.
    const QList<int> looked{1, 3, 4, pages};
    QTRY_VERIFY(!preview->pageImage(1).isNull());
    const int width = preview->pageImage(1).width();
    for (const int number : looked) {
        preview->scrollToPage(number);
        const QImage pdf = pageImage(made, number, width);
        QTRY_VERIFY2(lookAlike(preview->pageImage(number), pdf),
                     qPrintable(QString::number(number)));
    }
    // At most the two pages a view shows at each place looked at, and the first again with
    // its count.
    QVERIFY2(preview->pagesPainted() <= 2 * looked.size() + 1,
             qPrintable(QString::number(preview->pagesPainted())));
}

// The preview opens at once while the pages are still being measured, shows the first page
// and the measuring's progress, and the window answers meanwhile; "Отмена" stops the thread
// at once and closes the preview.
void TestDeskExchange::previewOpensAtOnceAndStopsAtCancel()
{
    DeskFixture fixture;
    // Requisites in a script the page estimate does not measure, each laid out by Qt: pages
    // that take seconds to measure, from a table that takes little to write.
    QList<Row> rows;
    const QString requisites = QStringLiteral("Երևան Հայաստան ").repeated(300);
    for (int i = 1; i <= 3000; ++i) {
        rows << Row{QStringLiteral("Предприятие %1").arg(i),
                    QString(),
                    requisites,
                    QString(),
                    QString(),
                    QString()};
    }
    writeTable(fixture.tablePath(), rows);
    auto& page = fixture.page<PrintPage>(QStringLiteral("Печать"));
    click(page, QStringLiteral("Карточки: все сведения об организации"));
    // The longest the event loop waits for its turn while the preview is made.
    QElapsedTimer sinceTurn;
    qint64 longestWait = 0;
    QTimer turns;
    turns.setInterval(20);
    connect(&turns, &QTimer::timeout, &turns,
            [&] { longestWait = std::max(longestWait, sinceTurn.restart()); });
    QElapsedTimer opening;
    opening.start();
    sinceTurn.start();
    turns.start();
    click(page, QStringLiteral("Просмотр…"));
    QPointer<PreviewWindow> preview = page.findChild<PreviewWindow*>();
    QVERIFY(preview);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    QTRY_VERIFY(!preview->pageImage(1).isNull());
    const qint64 opened = opening.elapsed();
    auto* bar = preview->findChild<QProgressBar*>();
    QVERIFY(bar);
    QTRY_VERIFY(bar->isVisible() && bar->value() > 0);
    QVERIFY2(!preview->measured(), "measured before its progress could be seen");
    QVERIFY2(opened < 2000, qPrintable(QString::number(opened)));
    QVERIFY2(longestWait < 1000, qPrintable(QString::number(longestWait)));

    QElapsedTimer stopping;
    stopping.start();
    click(*preview, QStringLiteral("Отмена"));
    QTRY_VERIFY(preview.isNull());
    QVERIFY2(stopping.elapsed() < 1000, qPrintable(QString::number(stopping.elapsed())));
    QVERIFY2(longestWait < 1000, qPrintable(QString::number(longestWait)));
}

QTEST_MAIN(TestDeskExchange)
#include "tst_desk_exchange.moc"
