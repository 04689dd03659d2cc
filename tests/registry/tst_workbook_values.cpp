// The workbook reader on each kind of value a spreadsheet stores, one small workbook a kind,
// written part by part so that each holds exactly the kind its row names: the value read back
// as the spreadsheet shows it, or the refusal a malformed one earns.

#include "registry/exchange/Csv.h"
#include "registry/exchange/WorkbookReader.h"
#include "tests/support/WorkbookFixture.h"

#include <QTemporaryDir>
#include <QTest>
#include <exception>

using namespace workbookfixture;

namespace {

// The cell formats every XLSX workbook of the table has, by their index in cellXfs.
enum Style
{
    General,
    BuiltInDate, // built-in format 14
    AmPm,
    TwoSections,
    Thousands,
    Millions,
    DateTime
};

const QByteArray kStyles =
    "<styleSheet><numFmts count=\"5\">"
    "<numFmt numFmtId=\"164\" formatCode=\"h:mm AM/PM\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"0.0;&quot;минус &quot;0.0\"/>"
    "<numFmt numFmtId=\"166\" formatCode=\"#,##0,\"/>"
    "<numFmt numFmtId=\"167\" formatCode=\"0.0,,\"/>"
    "<numFmt numFmtId=\"168\" formatCode=\"dd.mm.yyyy hh:mm:ss\"/></numFmts>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\"/></cellStyleXfs><cellXfs count=\"7\">"
    "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
    "<xf numFmtId=\"166\"/><xf numFmtId=\"167\"/><xf numFmtId=\"168\"/></cellXfs></styleSheet>";

// The smallest XLSX workbook a spreadsheet opens, around its sheet's rows and shared texts.
QList<ZipEntry> xlsx(const QByteArray& rows, const QByteArray& sharedStrings = "")
{
    return xlsxParts(rows, sharedStrings, kStyles);
}

// A number cell of the XLSX sheet, in a cell format of the table.
QByteArray number(const char* reference, const char* value, Style style = General)
{
    return QByteArray("<c r=\"") + reference + "\" s=\"" + QByteArray::number(style) + "\"><v>" +
           value + "</v></c>";
}

// An ODS workbook of one sheet of those rows' XML.
QList<ZipEntry> ods(const QByteArray& rows)
{
    return odsParts("<table:table table:name=\"Лист1\">" + rows + "</table:table>");
}

const QByteArray kOdsTitles = "<table:table-row><table:table-cell office:value-type=\"string\">"
                              "<text:p>Name</text:p></table:table-cell><table:table-cell "
                              "office:value-type=\"string\"><text:p>Tel1</text:p></table:"
                              "table-cell><table:table-cell office:value-type=\"string\"><text:p>"
                              "Tel2</text:p></table:table-cell></table:table-row>";

// The rows a reader gives, each as "line: cell|cell", up to a refusal, given as "refused:
// line N: reason" for a fault in a row and "refused: reason" for one in the workbook.
QStringList readAll(const QString& path)
{
    QStringList rows;
    try {
        registry::WorkbookReader reader(path);
        while (const std::optional<csv::Record> record = reader.next()) {
            rows << QString::number(record->line) + QStringLiteral(": ") +
                        record->fields.join(u'|');
        }
    } catch (const csv::ParseError& error) {
        rows << QStringLiteral("refused: line %1: %2").arg(error.line()).arg(error.reason());
    } catch (const std::exception& error) {
        rows << QStringLiteral("refused: ") + QString::fromUtf8(error.what());
    }
    return rows;
}

} // namespace

class TestWorkbookValues : public QObject
{
    Q_OBJECT

private slots:
    void readsEachKindOfValue_data();
    void readsEachKindOfValue();
};

void TestWorkbookValues::readsEachKindOfValue_data()
{
    QTest::addColumn<QList<ZipEntry>>("parts");
    QTest::addColumn<QStringList>("rows");

    // The reading shown above East Asian text is no part of the text.
    QTest::newRow("phonetic runs in a shared text")
        << xlsx("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                "</row>",
                "<si><r><t>東</t></r><r><t>京</t></r><rPh sb=\"0\" eb=\"2\"><t>トウキョウ</t>"
                "</rPh><phoneticPr fontId=\"1\"/></si><si><t>ООО Ёлка</t><rPh sb=\"0\" "
                "eb=\"3\"><t>オー</t></rPh></si>")
        << QStringList{"1: 東京|ООО Ёлка"};
    // "_x005F_" escapes the underscore of what would read as an escape; a short one is text.
    QTest::newRow("escapes in a shared text")
        << xlsx("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
                "<si><t>ИНН_x000D__x000A_КПП _x0041_ _x005F_x0041_ _x004_</t></si>")
        << QStringList{"1: ИНН\r\nКПП A _x0041_ _x004_"};
    QTest::newRow("boolean cells")
        << xlsx("<row r=\"1\"><c r=\"A1\" t=\"b\"><v>1</v></c><c r=\"B1\" t=\"b\"><v>0</v></c>"
                "</row>")
        << QStringList{"1: ИСТИНА|ЛОЖЬ"};
    QTest::newRow("built-in date format 14")
        << xlsx("<row r=\"1\">" + number("A1", "45000", BuiltInDate) + "</row>")
        << QStringList{"1: 15.03.2023"};
    QTest::newRow("AM/PM time") << xlsx("<row r=\"1\">" + number("A1", "0.75", AmPm) +
                                        number("B1", "0.5208333333", AmPm) +
                                        number("C1", "0.0208333333", AmPm) + "</row>")
                                << QStringList{"1: 6:00 PM|12:30 PM|12:30 AM"};
    // With two sections zero takes the first, and a negative number the second, unsigned.
    QTest::newRow("two-section format with zero")
        << xlsx("<row r=\"1\">" + number("A1", "0", TwoSections) +
                number("B1", "-2.5", TwoSections) + number("C1", "3", TwoSections) + "</row>")
        << QStringList{"1: 0,0|минус 2,5|3,0"};
    // A comma after the last digit shows thousands; two of them, millions.
    QTest::newRow("trailing comma scales")
        << xlsx("<row r=\"1\">" + number("A1", "1234567", Thousands) +
                number("B1", "1234567", Millions) + "</row>")
        << QStringList{QString::fromUtf8("1: 1\u00A0235|1,2")};
    // 23:59:59.95 shows as the next day's midnight, its date moved on with it.
    QTest::newRow("time rounding to the next day")
        << xlsx("<row r=\"1\">" + number("A1", "45000.99999942", DateTime) + "</row>")
        << QStringList{"1: 16.03.2023 00:00:00"};
    // Shared texts 0 and 1 exist; 2 is one past the end.
    QTest::newRow("shared text index equal to the count")
        << xlsx("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\" "
                "t=\"s\"><v>2</v></c></row>",
                "<si><t>Name</t></si><si><t>Tel1</t></si>")
        << QStringList{"1: Tel1", "refused: line 2: cell A2 refers to shared text 2, which the "
                                  "workbook does not have"};
    // A second row 2 would overwrite or mix with the first: the sheet is refused.
    QTest::newRow("duplicate row numbers")
        << xlsx("<row r=\"1\">" + number("A1", "1") + "</row><row r=\"2\">" + number("A2", "2") +
                "</row><row r=\"2\">" + number("A2", "3") + "</row>")
        << QStringList{"1: 1", "2: 2",
                       "refused: line 3: row number \"2\" after row 2 is out of order or beyond "
                       "the last row a sheet has"};
    // The row reaches its last value, past the header, for the row's judge to refuse; an
    // empty cell with a style past it widens nothing.
    QTest::newRow("a value one column right of the header")
        << xlsx("<row r=\"1\">" + number("A1", "1") + number("B1", "2") + "</row><row r=\"2\">" +
                number("A2", "3") + number("C2", "4") + "<c r=\"D2\" s=\"1\"/></row><row r=\"3\">" +
                number("A3", "5") + "<c r=\"C3\" s=\"1\"/></row>")
        << QStringList{"1: 1|2", "2: 3||4", "3: 5|"};

    // The parser gives a text in pieces: at references and sections, and where the part's
    // unpacking cuts it. A cell's text is all of them, whatever prefix its writer gave the names.
    QTest::newRow("references and sections in a text")
        << xlsx("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>ООО &quot;Ёлка&quot; &amp; "
                "Co&#x0A;<!-- a note --><?pi here?>&lt;1&gt;<![CDATA[ <2> "
                "]]>&#1071;</t></is></c></row>")
        << QStringList{"1: ООО \"Ёлка\" & Co\n<1> <2> Я"};
    QTest::newRow("a text across pieces of the part, its names prefixed")
        << xlsx("<x:row r=\"1\"><x:c r=\"A1\" x:t=\"inlineStr\"><x:is><x:t>" +
                QString(300000, u'я').toUtf8() + "</x:t></x:is></x:c></x:row>")
        << QStringList{"1: " + QString(300000, u'я')};

    // Empty cells written once with a repeat count still take their columns.
    QTest::newRow("ODS number cell after repeated columns")
        << ods(kOdsTitles +
               "<table:table-row><table:table-cell table:number-columns-repeated=\"2\"/>"
               "<table:table-cell office:value-type=\"float\" office:value=\"1234.5\">"
               "<text:p>1234,5</text:p></table:table-cell></table:table-row>"
               "<table:table-row><table:table-cell office:value-type=\"float\" "
               "office:value=\"7\" table:number-columns-repeated=\"2\"><text:p>7</text:p>"
               "</table:table-cell><table:table-cell office:value-type=\"float\" "
               "office:value=\"8\"><text:p>8</text:p></table:table-cell></table:table-row>")
        << QStringList{"1: Name|Tel1|Tel2", "2: ||1234,5", "3: 7|7|8"};
    QTest::newRow("ODS runs of spaces")
        << ods("<table:table-row><table:table-cell office:value-type=\"string\"><text:p>"
               "ул.<text:s text:c=\"3\"/>Мира,<text:s/>д. 1</text:p></table:table-cell>"
               "</table:table-row>")
        << QStringList{"1: ул.   Мира, д. 1"};
    // A clerk typed the digits into a cell of a number format: a number, shown as typed; a
    // writer that leaves the shown text out gives the value.
    QTest::newRow("ODS telephone typed as a number")
        << ods(kOdsTitles +
               "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>ООО Ёлка"
               "</text:p></table:table-cell><table:table-cell office:value-type=\"float\" "
               "office:value=\"84951234567\"><text:p>84951234567"
               "</text:p></table:table-cell><table:table-cell office:value-type=\"float\" "
               "office:value=\"89161234567\"/></table:table-row>")
        << QStringList{"1: Name|Tel1|Tel2", "2: ООО Ёлка|84951234567|89161234567"};
}

void TestWorkbookValues::readsEachKindOfValue()
{
    QFETCH(QList<ZipEntry>, parts);
    QFETCH(QStringList, rows);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const bool isOds = parts.constFirst().name == u"mimetype";
    const QString path = dir.filePath(isOds ? "in.ods" : "in.xlsx");
    writeZip(path, parts);
    QCOMPARE(readAll(path), rows);
}

QTEST_GUILESS_MAIN(TestWorkbookValues)
#include "tst_workbook_values.moc"
