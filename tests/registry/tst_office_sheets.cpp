// Sheets as offices keep them, imported: title rows above the header, the titles clerks give the
// columns, data behind an instructions sheet or on several sheets, merged and hidden rows,
// formulas saved without their values, numbers a spreadsheet has already rounded. Workbooks made
// by openpyxl (or, for ODS, laid out as LibreOffice writes them), taken in through lorven-table
// import and through the survey the desk reads, and checked on disk.

#include "registry/core/Registry.h"
#include "registry/exchange/ImportSource.h"
#include "tests/support/ToolFixture.h"
#include "tests/support/WorkbookFixture.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace toolfixture;
using namespace workbookfixture;

namespace {

// An ODS sheet of the given rows' XML, named.
QByteArray odsTable(const QString& name, const QString& rows)
{
    return ("<table:table table:name=\"" + name + "\">" + rows + "</table:table>").toUtf8();
}

QString odsText(const QString& text)
{
    return "<table:table-cell office:value-type=\"string\"><text:p>" + text +
           "</text:p></table:table-cell>";
}

} // namespace

class TestOfficeSheets : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void importsTheSheetAsAClerkMeansIt_data();
    void importsTheSheetAsAClerkMeansIt();
    void surveyTellsWhatItFound();
    void callerChoosesSheetHeaderAndNotes();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestOfficeSheets::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestOfficeSheets::importsTheSheetAsAClerkMeansIt_data()
{
    QTest::addColumn<QString>("fill");      // openpyxl's lines, or empty for the ODS below
    QTest::addColumn<QByteArray>("tables"); // an ODS workbook's sheets
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<Row>>("stored"); // when the import takes the file
    QTest::addColumn<QString>("refusal");   // the end of the message when it does not

    const QString header = "ws.append(['Наименование', 'Адрес', 'Телефон'])\n";
    QTest::newRow("a merged title and an empty row above the header, the offices' titles")
        << "ws['A1'] = 'Список организаций на 01.01'\nws.merge_cells('A1:F1')\n"
           "ws.append([])\n"
           "ws.append(['Организация', 'Юр. адрес', 'Тел.', 'Моб.', 'Примечание', 'ИНН'])\n"
           "ws.append(['ООО Альфа', 'Москва', '111', '222', 'давний', '7707083893'])\n"
           "ws.append(['ООО Бета', 'Тверь', None, '333'])\n"
        << QByteArray() << QStringList()
        << QList<Row>{row("ООО Альфа", "Москва", "", "111", "222", "давний"),
                      row("ООО Бета", "Тверь", "", "", "333")}
        << QString();
    QTest::newRow("English titles")
        << "ws.append(['Company', 'Address', 'Phone', 'Mobile', 'Notes'])\n"
           "ws.append(['Alpha Ltd', 'London', '1', '2', 'n'])\n"
        << QByteArray() << QStringList()
        << QList<Row>{row("Alpha Ltd", "London", "", "1", "2", "n")} << QString();
    QTest::newRow("the data behind an instructions sheet")
        << "ws.title = 'Инструкция'\nws['A1'] = 'Заполните лист «Данные»'\n"
           "ws = wb.create_sheet('Данные')\n" +
               header + "ws.append(['ООО Альфа', 'Москва', '111'])\n"
        << QByteArray() << QStringList() << QList<Row>{row("ООО Альфа", "Москва", "", "111")}
        << QString();
    const QString twoSheets = "ws.title = 'Москва'\n" + header +
                              "ws.append(['ООО Альфа', 'Москва'])\n"
                              "ws = wb.create_sheet('Тверь')\n" +
                              header + "ws.append(['ООО Бета', 'Тверь'])\n";
    QTest::newRow("two sheets of data: refused, naming both")
        << twoSheets << QByteArray() << QStringList() << QList<Row>{}
        << "more than one of its sheets holds data (\"Москва\", \"Тверь\"); name the one to "
           "import with --sheet NAME. Nothing was imported.";
    QTest::newRow("two sheets of data, one named")
        << twoSheets << QByteArray() << QStringList{"--sheet", "Тверь"}
        << QList<Row>{row("ООО Бета", "Тверь")} << QString();
    QTest::newRow("a sheet named that the workbook does not have")
        << twoSheets << QByteArray() << QStringList{"--sheet", "Псков"} << QList<Row>{}
        << "the workbook has no sheet \"Псков\"; its sheets are \"Москва\", \"Тверь\"";
    QTest::newRow("no column for the firm's name")
        << "ws.append(['Адрес', 'Телефон'])\nws.append(['Москва', '111'])\n"
        << QByteArray() << QStringList() << QList<Row>{}
        << "line 1: no column of the header names the firm's name (Name, as \"Название "
           "фирмы\" or \"Наименование\" do), which every record has. Nothing was imported.";
    QTest::newRow("a row without its name")
        << header + "ws.append(['ООО Альфа', 'Москва'])\nws.append([None, 'Тверь', '222'])\n"
        << QByteArray() << QStringList() << QList<Row>{}
        << "line 3: the firm's name (Name) is empty; every record has one. Nothing was "
           "imported.";
    QTest::newRow("a lone blank far below the data is no row")
        << header + "ws.append(['ООО Альфа', 'Москва'])\nws['B40'] = ' '\n"
        << QByteArray() << QStringList() << QList<Row>{row("ООО Альфа", "Москва")} << QString();
    QTest::newRow("a formula saved without its value")
        << header + "ws.append(['ООО Альфа', 'Москва'])\nws.append(['ООО Бета', '=B2'])\n"
        << QByteArray() << QStringList() << QList<Row>{}
        << "line 3: cell B3 holds a formula saved without its value; open and save the file in "
           "a spreadsheet program. Nothing was imported.";
    // The header names one field only: the file is read to its end looking for one naming two.
    QTest::newRow("a formula without its value in a column not loaded")
        << "ws.append(['Наименование', 'Сумма'])\nws.append(['ООО Альфа', '=1+1'])\n"
        << QByteArray() << QStringList() << QList<Row>{row("ООО Альфа")} << QString();
    QTest::newRow("a 20-digit account typed as a number")
        << "ws.append(['Наименование', 'Реквизиты'])\n"
           "ws.append(['ООО Альфа', 40702810123456789012])\n"
        << QByteArray() << QStringList() << QList<Row>{}
        << "line 2: cell B2 holds the number 4.070281012345679e+19, of which a spreadsheet "
           "keeps only 15 digits; enter it as text. Nothing was imported.";
    QTest::newRow("a 16-digit number")
        << "ws.append(['Наименование', 'Тел. 2'])\nws.append(['ООО Альфа', 1234567890123456])\n"
        << QByteArray() << QStringList() << QList<Row>{}
        << "cell B2 holds the number 1234567890123456, of which a spreadsheet keeps only 15 "
           "digits; enter it as text. Nothing was imported.";
    QTest::newRow("a 15-digit number is whole")
        << "ws.append(['Наименование', 'Тел. 2'])\nws.append(['ООО Альфа', 123456789012345])\n"
        << QByteArray() << QStringList()
        << QList<Row>{row("ООО Альфа", "", "", "", "123456789012345")} << QString();
    QTest::newRow("a merged address gives every row it covers its value")
        << header + "ws.append(['ООО Альфа', 'Москва', '1'])\nws.append(['ООО Бета', None, '2'])\n"
                    "ws.append(['ООО Гамма', None, '3'])\nws.merge_cells('B2:B3')\n"
        << QByteArray() << QStringList()
        << QList<Row>{row("ООО Альфа", "Москва", "", "1"), row("ООО Бета", "Москва", "", "2"),
                      row("ООО Гамма", "", "", "3")}
        << QString();
    QTest::newRow("hidden rows are loaded")
        << header + "ws.append(['ООО Альфа'])\nws.append(['ООО Бета'])\n"
                    "ws.row_dimensions[2].hidden = True\n"
        << QByteArray() << QStringList() << QList<Row>{row("ООО Альфа"), row("ООО Бета")}
        << QString();

    const QString odsHeader = "<table:table-row>" + odsText("Название") + odsText("Адрес") +
                              odsText("Телефон 1") + "</table:table-row>";
    QTest::newRow("ODS: a merged cell, a title row and data on the second sheet")
        << QString()
        << odsTable("Пусто", "<table:table-row><table:table-cell/></table:table-row>") +
               odsTable("Данные", "<table:table-row>" + odsText("Реестр") + "</table:table-row>" +
                                      odsHeader + "<table:table-row>" + odsText("ООО Альфа") +
                                      "<table:table-cell office:value-type=\"string\" "
                                      "table:number-rows-spanned=\"2\"><text:p>Омск</text:p>"
                                      "</table:table-cell>" +
                                      odsText("1") + "</table:table-row><table:table-row>" +
                                      odsText("ООО Бета") + "<table:covered-table-cell/>" +
                                      odsText("2") + "</table:table-row>")
        << QStringList()
        << QList<Row>{row("ООО Альфа", "Омск", "", "1"), row("ООО Бета", "Омск", "", "2")}
        << QString();
    QTest::newRow("ODS: a formula without its value")
        << QString()
        << odsTable("Лист1", odsHeader + "<table:table-row>" + odsText("ООО Альфа") +
                                 "<table:table-cell table:formula=\"of:=[.B1]\"/>" +
                                 "</table:table-row>")
        << QStringList() << QList<Row>{}
        << "line 2: cell B2 holds a formula saved without its value; open and save the file in "
           "a spreadsheet program. Nothing was imported.";
    QTest::newRow("ODS: a number past 15 digits")
        << QString()
        << odsTable("Лист1", odsHeader + "<table:table-row>" + odsText("ООО Альфа") +
                                 odsText("Омск") +
                                 "<table:table-cell office:value-type=\"float\" "
                                 "office:value=\"4.07028101234568E+19\"><text:p>4,07028E+19"
                                 "</text:p></table:table-cell></table:table-row>")
        << QStringList() << QList<Row>{}
        << "line 2: cell C2 holds the number 4.07028101234568E+19, of which a spreadsheet keeps "
           "only 15 digits; enter it as text. Nothing was imported.";
}

void TestOfficeSheets::importsTheSheetAsAClerkMeansIt()
{
    QFETCH(QString, fill);
    QFETCH(QByteArray, tables);
    QFETCH(QStringList, options);
    QFETCH(QList<Row>, stored);
    QFETCH(QString, refusal);
    const QString file = path(fill.isEmpty() ? "in.ods" : "in.xlsx");
    if (fill.isEmpty()) {
        writeZip(file, odsParts(tables));
    } else {
        writeWithOpenpyxl(file, fill);
    }
    const QList<Row> before{row("ООО Было")};
    writeTable(path("table.db"), before);

    const Run result = runTool(QStringList{"import", "table.db", file} + options, m_dir->path());
    if (refusal.isEmpty()) {
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QCOMPARE(readRows(path("table.db")), before + stored);
    } else {
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.trimmed().endsWith(refusal), qPrintable(result.err));
        QCOMPARE(readRows(path("table.db")), before);
    }
}

// What the desk shows before a load: the row the header was found on and the rows above it, the
// sheets and those with data, the columns it does not know, the rows the sheet hides.
void TestOfficeSheets::surveyTellsWhatItFound()
{
    writeWithOpenpyxl(path("in.xlsx"),
                      "ws.title = 'Клиенты'\nws['A1'] = 'Клиенты'\n"
                      "ws.append(['Наименование', 'Город', 'Тел.', 'ИНН'])\n"
                      "ws.append(['ООО Альфа', 'Москва', '1', '7707083893'])\n"
                      "ws.append(['ООО Бета', 'Тверь', '2'])\n"
                      "ws.append(['ООО Гамма', 'Омск', '3'])\n"
                      "ws.row_dimensions[4].hidden = True\n"
                      "ws = wb.create_sheet('Пояснения')\nws['B3'] = 'см. первый лист'\n"
                      "ws = wb.create_sheet('Поставщики')\n"
                      "ws.append(['Фирма', 'Адрес'])\nws.append(['ООО Дельта', 'Псков'])\n");
    const registry::ImportSurvey survey(path("in.xlsx"), 10);
    QCOMPARE(survey.headerLine(), 2);
    QVERIFY(survey.headerFound());
    QCOMPARE(survey.rowsAbove().size(), 1);
    QCOMPARE(survey.rowsAbove().front().fields, QStringList{"Клиенты"});
    QCOMPARE(survey.sheet(), "Клиенты");
    QCOMPARE(survey.sheets(), (QStringList{"Клиенты", "Пояснения", "Поставщики"}));
    QCOMPARE(survey.dataSheets(), (QStringList{"Клиенты", "Поставщики"}));
    QCOMPARE(survey.sheetsWithoutHeader(), QStringList{"Пояснения"});
    QVERIFY(survey.sheetChoiceNeeded());
    QCOMPARE(survey.rowCount(), 3);
    QCOMPARE(survey.hiddenRows(), QList<qint64>{4});
    const QList<registry::UnknownColumn> unknown = survey.unknownColumns();
    QCOMPARE(unknown.size(), 2);
    QCOMPARE(unknown[0].column, 1);
    QCOMPARE(unknown[0].title, "Город");
    QCOMPARE(unknown[1].column, 3);
    QCOMPARE(unknown[1].title, "ИНН");
    // The survey reads the first sheet of data, but the load refuses until one is chosen.
    writeTable(path("table.db"), {});
    QVERIFY_THROWS_EXCEPTION(
        registry::RegistryError,
        registry::importRecords(path("table.db"), path("in.xlsx"), survey.suggestedFields()));
    QCOMPARE(readRows(path("table.db")), QList<Row>{});
}

// The desk's choices: the sheet, another header row, the unknown columns into the notes.
void TestOfficeSheets::callerChoosesSheetHeaderAndNotes()
{
    writeWithOpenpyxl(path("in.xlsx"),
                      "ws.title = 'Клиенты'\nws.append(['Name', 'Adress'])\n"
                      "ws.append(['ООО Альфа', 'Москва'])\n"
                      "ws = wb.create_sheet('Поставщики')\n"
                      "ws.append(['Реестр поставщиков'])\n"
                      "ws.append(['Фирма', 'Сайт', 'Примечание', 'ИНН'])\n"
                      "ws.append(['ООО Дельта', 'delta.ru', 'старый', '7707083893'])\n"
                      "ws.append(['ООО Эпсилон', None, None, '7707083894'])\n");
    registry::ImportOptions options;
    options.sheet = "Поставщики";
    const registry::ImportSurvey survey(path("in.xlsx"), 10, nullptr, options);
    QCOMPARE(survey.sheet(), "Поставщики");
    QVERIFY(!survey.sheetChoiceNeeded());
    QCOMPARE(survey.headerLine(), 2);
    QCOMPARE(survey.rowCount(), 2);

    options.noteColumns = {1, 3};
    writeTable(path("table.db"), {});
    QCOMPARE(registry::importRecords(path("table.db"), path("in.xlsx"), survey.suggestedFields(),
                                     nullptr, 0, {}, nullptr, 0, options),
             2);
    QCOMPARE(readRows(path("table.db")),
             (QList<Row>{
                 row("ООО Дельта", "", "", "", "", "старый\r\nСайт: delta.ru\r\nИНН: 7707083893"),
                 row("ООО Эпсилон", "", "", "", "", "ИНН: 7707083894")}));

    // A header row given is taken as it is: here the title, which names no field.
    options.headerLine = 1;
    const registry::ImportSurvey titled(path("in.xlsx"), 10, nullptr, options);
    QCOMPARE(titled.headerLine(), 1);
    QCOMPARE(titled.header().fields, QStringList{"Реестр поставщиков"});
    QCOMPARE(titled.rowCount(), 3);
    QCOMPARE(titled.suggestedFields(), registry::ColumnFields(1));
}

QTEST_GUILESS_MAIN(TestOfficeSheets)
#include "tst_office_sheets.moc"
