// lorven-table export and import, run as a user would, checked byte by byte and against the
// table file read with SQLite directly; XLSX workbooks read back cell by cell from their XML;
// XLSX and ODS workbooks made by other writers imported.

#include "registry/core/Registry.h"
#include "registry/core/TextEncoding.h"
#include "registry/exchange/Csv.h"
#include "registry/exchange/CsvTransfer.h"
#include "registry/exchange/ImportSource.h"
#include "registry/exchange/NumberFormat.h"
#include "registry/exchange/WorkbookReader.h"
#include "tests/support/ToolFixture.h"
#include "tests/support/WorkbookFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <SQLiteCpp/Database.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <tuple>

using namespace toolfixture;
using namespace workbookfixture;

namespace {

const QByteArray kBom("\xEF\xBB\xBF");
constexpr QChar kMark(0xFEFF); // U+FEFF, which a decoder takes for a byte-order mark
const QByteArray kHeader("Name;Adress;Rek;Tel1;Tel2;Prim\r\n");

// Values a spreadsheet or a careless export would spoil, all of which windows-1251 can hold.
QList<Row> hostileRows1251()
{
    return {
        row("<b>ООО</b> &amp; «Ёлка»", "ул. \"Мира\"; д. 1, к. 2", "ИНН 1\r\nКПП 2\r\n",
            "+7 (495) 123-45-67", "-1", "=1+2\r\n'строка"),
        row("@дом", "'=A1", "\r\nс пустой первой строки", "'", "''", "\"\""),
        row("", "", "", "", "", ""),
        row("\tтабуляция", "a\tb", "перевод\r\nстроки\r\n", " пробелы ", "'+", "№ € ™ •"),
        row(QString(50, u'Ж'), QString(50, u';'), QString(3000, u'м'), "=", "+", "-"),
    };
}

// Texts beyond windows-1251: outside the Basic Multilingual Plane, right to left, CJK.
QList<Row> hostileRowsUnicode()
{
    QString fiftyOutsideTheBmp;
    for (int i = 0; i < 50; ++i) {
        fiftyOutsideTheBmp += QString::fromUcs4(U"\U0001F600");
    }
    return hostileRows1251() +
           QList<Row>{row("😀 Смайл 𝄞", "שלום עולם", "مرحبا\r\nبالعالم", "漢字", "", "אבג 123"),
                      row(fiftyOutsideTheBmp, "\u200F\u202Eобратно", "", "", "", "\U0010FFFF"),
                      // Longer than the pieces import reads: quotes and CR LF fall across them.
                      row("Длинная", "", QString("строка \"в\"\r\n").repeated(20000)),
                      // Kept whole end to end: a NUL, and a U+FEFF a decoder takes for a mark
                      // (built from QChar: a literal one is dropped on the way into QString).
                      row(kMark + QString("ООО с меткой"), QString::fromUtf16(u"до\0после", 8),
                          kMark, "", "", QString(kMark) + QChar(0))};
}

// A part of an XLSX file, as unzip gives it; empty when it is missing.
QByteArray xlsxPart(const QString& xlsx, const QString& part)
{
    const Run unzip = runProgram("unzip", {"-p", xlsx, part}, QFileInfo(xlsx).path());
    return unzip.exitCode == 0 ? unzip.out : QByteArray();
}

// Undoes the "_xHHHH_" escapes of an XLSX text, as a spreadsheet reads it.
QString unescapeXlsx(const QString& text)
{
    static const QRegularExpression escape("_x([0-9A-Fa-f]{4})_");
    QString result;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator i = escape.globalMatch(text); i.hasNext();) {
        const QRegularExpressionMatch match = i.next();
        result += QStringView(text).sliced(from, match.capturedStart() - from);
        result += QChar(static_cast<char16_t>(match.captured(1).toUShort(nullptr, 16)));
        from = match.capturedEnd();
    }
    return result + text.sliced(from);
}

// The one worksheet of an XLSX file, read back from its XML as a spreadsheet would.
struct Sheet
{
    QList<Row> rows;           // every row's text cells, from the first column on
    QList<QStringList> styles; // each cell's style index, as rows
    QStringList notText;       // cells that are not text, by reference
    QString frozen;            // the pane's "ySplit state"
    QList<double> widths;      // the columns' widths
    QList<bool> boldStyles;    // by style index
    QList<bool> wrappedStyles; // by style index
};

Sheet readSheet(const QString& xlsx)
{
    Sheet sheet;
    // Which styles are bold and which wrap: cellXfs' xf elements name fonts by index.
    QXmlStreamReader styles(xlsxPart(xlsx, "xl/styles.xml"));
    QList<bool> boldFonts;
    QStringView section;
    while (!styles.atEnd()) {
        styles.readNext();
        const QStringView name = styles.name();
        if (styles.isEndElement() && name == section) {
            section = {};
        } else if (!styles.isStartElement()) {
        } else if (name == u"fonts" || name == u"cellXfs") {
            section = name == u"fonts" ? u"fonts" : u"cellXfs";
        } else if (section == u"fonts" && name == u"font") {
            boldFonts << false;
        } else if (section == u"fonts" && name == u"b") {
            boldFonts.last() = true;
        } else if (section == u"cellXfs" && name == u"xf") {
            sheet.boldStyles << boldFonts.value(styles.attributes().value("fontId").toInt());
            sheet.wrappedStyles << false;
        } else if (section == u"cellXfs" && name == u"alignment") {
            sheet.wrappedStyles.last() = styles.attributes().value("wrapText") == u"1";
        }
    }

    QXmlStreamReader xml(xlsxPart(xlsx, "xl/worksheets/sheet1.xml"));
    static const QRegularExpression reference("^([A-Z]+)([0-9]+)$");
    QString cellType;
    int column = 0;
    while (!xml.atEnd()) {
        if (!xml.readNext() || !xml.isStartElement()) {
            continue;
        }
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == u"pane") {
            sheet.frozen =
                QStringLiteral("%1 %2").arg(attributes.value("ySplit"), attributes.value("state"));
        } else if (xml.name() == u"col") {
            sheet.widths << attributes.value("width").toDouble();
        } else if (xml.name() == u"row") {
            // A row without cells is not written at all.
            while (sheet.rows.size() < attributes.value("r").toInt()) {
                sheet.rows << Row();
                sheet.styles << QStringList();
            }
        } else if (xml.name() == u"c") {
            const QRegularExpressionMatch match = reference.match(attributes.value("r").toString());
            column = match.captured(1).front().unicode() - u'A';
            cellType = attributes.value("t").toString();
            if (cellType != u"inlineStr") {
                sheet.notText << match.captured(0);
            }
            while (sheet.rows.last().size() <= column) {
                sheet.rows.last() << QString();
                sheet.styles.last() << QString();
            }
            sheet.styles.last()[column] = attributes.value("s").toString();
        } else if (xml.name() == u"t" && cellType == u"inlineStr") {
            sheet.rows.last()[column] += unescapeXlsx(xml.readElementText());
        }
    }
    if (xml.hasError()) {
        sheet.notText << "XML: " + xml.errorString();
    }
    for (Row& cells : sheet.rows) {
        while (cells.size() < 6) {
            cells << QString();
        }
    }
    return sheet;
}

// The zip archive at path with the checksum of its part `name` changed, in the part's own header
// and in the archive's directory alike: what it unpacks to no longer matches.
void damageChecksum(const QString& path, const QByteArray& name)
{
    QByteArray zip = readFile(path);
    bool damaged = false;
    for (const auto& [signature, crcAt, nameAt] : {std::tuple{QByteArray("PK\x03\x04"), 14, 30},
                                                   std::tuple{QByteArray("PK\x01\x02"), 16, 46}}) {
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 1)) {
            if (zip.mid(at + nameAt, name.size()) == name) {
                zip[at + crcAt] = static_cast<char>(zip[at + crcAt] ^ 0x5A);
                damaged = true;
            }
        }
    }
    QVERIFY(damaged);
    writeFile(path, zip);
}

// parts with part put in place of the one of its name.
QList<ZipEntry> withPart(QList<ZipEntry> parts, const ZipEntry& part)
{
    for (ZipEntry& each : parts) {
        if (each.name == part.name) {
            each = part;
        }
    }
    return parts;
}

} // namespace

class TestCsv : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void exportWritesTheseBytes_data();
    void exportWritesTheseBytes();
    void exportRefusesWhatWindows1251CannotHold_data();
    void exportRefusesWhatWindows1251CannotHold();
    void windows1251MatchesTheSystemConverter();
    void importDetectsEncodingAndDelimiter_data();
    void importDetectsEncodingAndDelimiter();
    void roundTripGivesBackEveryValue_data();
    void roundTripGivesBackEveryValue();
    void importFaultLeavesTheTableUntouched_data();
    void importFaultLeavesTheTableUntouched();
    void importNeedsAnExistingTable();
    void importReadsARegularFileOrStandardInput_data();
    void importReadsARegularFileOrStandardInput();
    void encodingIsDecidedByTheWholeFile_data();
    void encodingIsDecidedByTheWholeFile();
    void headerNamesAField_data();
    void headerNamesAField();
    void importMakesMemoLineBreaksCrLf_data();
    void importMakesMemoLineBreaksCrLf();
    void xlsxReadsBackCellByCell_data();
    void xlsxReadsBackCellByCell();
    void xlsxRefusesWhatItCannotHold_data();
    void xlsxRefusesWhatItCannotHold();
    void workbookImportsCellByCell_data();
    void workbookImportsCellByCell();
    void guardComesOffWhereverTheValueComesFrom_data();
    void guardComesOffWhereverTheValueComesFrom();
    void csvThroughASpreadsheetComesBackWhole();
    void workbookFaultLeavesTheTableUntouched_data();
    void workbookFaultLeavesTheTableUntouched();
    void numberShowsAsTheSpreadsheetShowsIt_data();
    void numberShowsAsTheSpreadsheetShowsIt();
    void previewAndLoadJudgeRowsAlike_data();
    void previewAndLoadJudgeRowsAlike();
    void importMendsOnlyWhatItIsAskedTo_data();
    void importMendsOnlyWhatItIsAskedTo();
    void linesAreCountedPastTwoToThe31();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    Run run(const QStringList& arguments) { return runTool(arguments, m_dir->path()); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCsv::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestCsv::exportWritesTheseBytes_data()
{
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty table: header only, UTF-8 with a byte-order mark")
        << QList<Row>{} << QStringList{} << kBom + kHeader;
    QTest::newRow("quotes, delimiters and memo line breaks are quoted")
        << QList<Row>{row("ООО \"Ромашка\"; филиал", "ул. Мира, 1", "ИНН 1\r\nКПП 2", "", "",
                          "одна\nстрока")}
        << QStringList{}
        << kBom + kHeader +
               QString("\"ООО \"\"Ромашка\"\"; филиал\";ул. Мира, 1;\"ИНН 1\r\nКПП 2\";;;"
                       "\"одна\nстрока\"\r\n")
                   .toUtf8();
    QTest::newRow("comma: fields with commas are quoted, semicolons are not")
        << QList<Row>{row("А;Б", "ул. Мира, 1")} << QStringList{"--delimiter", ","}
        << kBom + "Name,Adress,Rek,Tel1,Tel2,Prim\r\n" +
               QString("А;Б,\"ул. Мира, 1\",,,,\r\n").toUtf8();
    QTest::newRow("tab: fields with tabs are quoted")
        << QList<Row>{row("a\tb", "c;d")} << QStringList{"--delimiter", "tab"}
        << kBom + "Name\tAdress\tRek\tTel1\tTel2\tPrim\r\n\"a\tb\"\tc;d\t\t\t\t\r\n";
    QTest::newRow("formula guard: = + - @ tab CR and ' get one ' in front, and quotes")
        << QList<Row>{row("=1+2", "+7 (495) 123-45-67", "-5", "@SUM(A1)", "'=x", "'ok"),
                      row("\tx", "\r\ny", "a=b", "1+1", "o'clock", "5-")}
        << QStringList{}
        << kBom + kHeader +
               "\"'=1+2\";\"'+7 (495) 123-45-67\";\"'-5\";\"'@SUM(A1)\";\"''=x\";\"''ok\"\r\n"
               "\"'\tx\";\"'\r\ny\";a=b;1+1;o'clock;5-\r\n";
    QTest::newRow("Russian titles")
        << QList<Row>{row("А")} << QStringList{"--header", "ru"}
        << kBom + QString(
                      "Название фирмы;Адрес;Реквизиты;Телефон 1;Телефон 2;Примечания\r\nА;;;;;\r\n")
                      .toUtf8();
    QTest::newRow("windows-1251: its own bytes and no byte-order mark")
        << QList<Row>{row("Ромашка", "№ 5", "Ёё\r\n€", "«»", "", "")}
        << QStringList{"--encoding", "windows-1251"}
        << kHeader + "\xD0\xEE\xEC\xE0\xF8\xEA\xE0;\xB9 5;\"\xA8\xB8\r\n\x88\";\xAB\xBB;;\r\n";
}

void TestCsv::exportWritesTheseBytes()
{
    QFETCH(QList<Row>, rows);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, expected);
    writeTable(path("table.db"), rows);

    const Run toStdout = run(QStringList{"export", "table.db"} + options);
    QCOMPARE(toStdout.err, QString());
    QCOMPARE(toStdout.exitCode, 0);
    QCOMPARE(toStdout.out, expected);

    const Run toFile = run(QStringList{"export", "table.db", "-o", "out.csv"} + options);
    QCOMPARE(toFile.exitCode, 0);
    QCOMPARE(toFile.out, QByteArray());
    QCOMPARE(readFile(path("out.csv")), expected);
}

void TestCsv::exportRefusesWhatWindows1251CannotHold_data()
{
    QTest::addColumn<QString>("prim");
    QTest::addColumn<QString>("character");
    // An off-by-one check at either end would let the export pass with the record's line lost.
    QTest::newRow("at the start") << "😀 рад видеть"
                                  << "U+1F600";
    QTest::newRow("inside") << "рад 😀 видеть"
                            << "U+1F600";
    QTest::newRow("at the end") << "рад видеть 😀"
                                << "U+1F600";
    QTest::newRow("alone, in the Basic Multilingual Plane") << "漢"
                                                            << "U+6F22";
}

void TestCsv::exportRefusesWhatWindows1251CannotHold()
{
    QFETCH(QString, prim);
    QFETCH(QString, character);
    writeTable(path("table.db"), {row("ООО Первое"), row("ООО «Смайл»", "Москва", "", "", "", prim),
                                  row("ООО Третье")});

    for (const QStringList& output : {QStringList{"-o", "out.csv"}, QStringList{}}) {
        const Run result =
            run(QStringList{"export", "table.db", "--encoding", "windows-1251"} + output);
        QCOMPARE(result.exitCode, 1);
        for (const QString& part :
             {QString("record 2"), QString("ООО «Смайл»"), QString("Prim"), character}) {
            QVERIFY2(result.err.contains(part), qPrintable(result.err));
        }
        QCOMPARE(result.out, QByteArray());
        QVERIFY(!QFile::exists(path("out.csv")));
    }
}

void TestCsv::windows1251MatchesTheSystemConverter()
{
    // An independent table (ICU's) finds a slip in ours; 0x98 is unassigned, ICU differs there.
    QStringDecoder system("windows-1251");
    if (!system.isValid()) {
        QSKIP("Qt has no windows-1251 converter here");
    }
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        if (byte == 0x98) {
            continue;
        }
        const QByteArray bytes(1, static_cast<char>(byte));
        const QString ours = textencoding::fromWindows1251(bytes);
        QCOMPARE(ours, system.decode(bytes));
        QByteArray back;
        QCOMPARE(textencoding::appendWindows1251(ours, back), qsizetype(-1));
        QCOMPARE(back, bytes);
    }
}

void TestCsv::importDetectsEncodingAndDelimiter_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<Row>>("expected");
    QTest::addColumn<QString>("warning");

    QTest::newRow("UTF-8 with a byte-order mark, ';', CR LF")
        << kBom + kHeader +
               QString("ООО Ромашка;Москва;\"ИНН 1\r\nКПП 2\";\"'+7 1\";;\r\n").toUtf8()
        << QList<Row>{row("ООО Ромашка", "Москва", "ИНН 1\r\nКПП 2", "+7 1")} << QString();
    QTest::newRow("UTF-8 without a mark, ',', LF, columns in any order and case")
        << QString("tel1,NAME,adress\n+7 2,\"Ромашка, ООО\",Тверь\n\n").toUtf8()
        << QList<Row>{row("Ромашка, ООО", "Тверь", "", "+7 2")} << QString();
    QTest::newRow("windows-1251, tab")
        << QByteArray("Name\tPrim\r\n\xD0\xEE\xEC\xE0\xF8\xEA\xE0\t\xB9 1\r\n")
        << QList<Row>{row("Ромашка", "", "", "", "", "№ 1")} << QString();
    // As spreadsheets read it: coordinates, inches.
    QTest::newRow("a quote inside a field that does not begin with one is text")
        << QString("Name;Adress;Prim\r\nООО \"Ромашка\";37°36'37.8\"N;\"a\"\"b\"\r\n").toUtf8()
        << QList<Row>{row("ООО \"Ромашка\"", "37°36'37.8\"N", "", "", "", "a\"b")} << QString();
    QTest::newRow("UTF-16 with a byte-order mark, tab, as a spreadsheet's Unicode text")
        << QByteArray(QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)
                          .encode(QStringLiteral("Name\tAdress\r\nЯ 😀\tЁ\r\n")))
        << QList<Row>{row("Я 😀", "Ё")} << QString();
    QTest::newRow("a column of another name is named and ignored")
        << QByteArray("Name;E-mail;Prim\r\nA;a@b.ru;c\r\n")
        << QList<Row>{row("A", "", "", "", "", "c")} << "column 2 \"E-mail\"";
    QString manyColumns = "Name";
    QString manyValues = "A";
    for (int i = 1; i <= 20; ++i) {
        manyColumns += QStringLiteral(";X%1").arg(i);
        manyValues += QStringLiteral(";%1").arg(i);
    }
    QTest::newRow("many columns of other names: a few warnings, then a count")
        << (manyColumns + "\r\n" + manyValues + "\r\n").toUtf8() << QList<Row>{row("A")}
        << "lorven-table import: warning: 15 more warning(s) like these\n";
    QTest::newRow("the main window's captions, misspelling included")
        << QString("Назнание фирмы:;Телефон №1;Примечания:\r\nА;+7 1;б\r\n").toUtf8()
        << QList<Row>{row("А", "", "", "+7 1", "", "б")} << QString();
    QTest::newRow("header only") << kHeader << QList<Row>{} << QString();
    // Named in the warning with its control characters shown, never sent to the terminal.
    QTest::newRow("a title with terminal escapes")
        << QByteArray("Name;\x1b[2J\x1b[31mX\x07\\\r\nА;1\r\n") << QList<Row>{row("А")}
        << "column 2 \"\\x1b[2J\\x1b[31mX\\x07\\\\\" names no field";
    // Export puts a ' before = + - @ tab CR and '; any other leading ' is the value's own, as in
    // a workbook saved back as CSV.
    QTest::newRow("a leading ' is taken off only where export puts one")
        << kHeader + QString("'=1+2;'+7 1;'-5;'@x;''ok;\"'\tx\"\r\n"
                             "'Ромашка;';\"'\r\nстрока\";'5;'';д'Артаньян\r\n")
                         .toUtf8()
        << QList<Row>{row("=1+2", "+7 1", "-5", "@x", "'ok", "\tx"),
                      row("'Ромашка", "'", "\r\nстрока", "'5", "'", "д'Артаньян")}
        << QString();
}

void TestCsv::importDetectsEncodingAndDelimiter()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<Row>, expected);
    QFETCH(QString, warning);
    writeTable(path("table.db"), {});
    writeFile(path("in.csv"), file);

    const Run result = run({"import", "table.db", "in.csv"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(QString::fromUtf8(result.out),
             QString("Imported %1 organization(s) into table.db.\n").arg(expected.size()));
    if (warning.isEmpty()) {
        QCOMPARE(result.err, QString());
    } else {
        QVERIFY2(result.err.startsWith("lorven-table import: warning: ") &&
                     result.err.contains(warning),
                 qPrintable(result.err));
        QVERIFY2(result.err.count(u'\n') <= 6, qPrintable(result.err));
    }
    QCOMPARE(readRows(path("table.db")), expected);
}

void TestCsv::roundTripGivesBackEveryValue_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<Row>>("rows");

    QTest::newRow("UTF-8, ';'") << QStringList{} << hostileRowsUnicode();
    QTest::newRow("UTF-8, ','") << QStringList{"--delimiter", ","} << hostileRowsUnicode();
    QTest::newRow("UTF-8, tab") << QStringList{"--delimiter", "tab"} << hostileRowsUnicode();
    QTest::newRow("windows-1251, ';'")
        << QStringList{"--encoding", "windows-1251"} << hostileRows1251();
    QTest::newRow("UTF-8, Russian titles") << QStringList{"--header", "ru"} << hostileRowsUnicode();
    QTest::newRow("windows-1251, Russian titles")
        << QStringList{"--encoding", "windows-1251", "--header", "ru"} << hostileRows1251();
}

void TestCsv::roundTripGivesBackEveryValue()
{
    QFETCH(QStringList, options);
    QFETCH(QList<Row>, rows);
    if (rows.size() > 5) {
        QCOMPARE(rows.constLast().constFirst().front(), kMark); // the fixture holds what it says
    }
    writeTable(path("from.db"), rows);
    writeTable(path("to.db"), {});

    QCOMPARE(run(QStringList{"export", "from.db", "-o", "out.csv"} + options).exitCode, 0);
    const Run result = run({"import", "to.db", "out.csv"});
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    // A record of nothing at all is no row to take in.
    rows.removeAll(row("", "", "", "", "", ""));
    QCOMPARE(readRows(path("to.db")), rows);
}

void TestCsv::importFaultLeavesTheTableUntouched_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason"); // the whole message after "in.csv, "

    QTest::newRow("quote never closed")
        << "Name;Prim\r\nА;б\r\nВ;\"не закрыта\r\nГ;д\r\n"
        << "line 3: the quoted field that begins here is never closed";
    QTest::newRow("too many fields") << "Name;Prim\r\nА;б\r\nВ;г;д\r\n"
                                     << "line 3: 3 field(s) where the header has 2";
    QTest::newRow("too few fields") << "Name;Prim\r\nА\r\n"
                                    << "line 2: 1 field(s) where the header has 2";
    QTest::newRow("name of 51 characters") << "Name\r\n" + QString(51, u'Я')
                                           << "line 2: Name has 51 characters; the table holds "
                                              "at most 50";
    QTest::newRow("telephone too long, after a memo of three lines")
        << "Name;Rek;Tel2\r\nА;\"1\r\n2\n3\";ok\r\nБ;;" + QString(60, u'7')
        << "line 5: Tel2 has 60 characters; the table holds at most 50";
    QTest::newRow("telephone too long, after a memo longer than a piece of the file")
        << "Name;Rek;Tel2\r\nА;\"" + QString("x\r\n").repeated(40000) + "\";ok\r\nБ;;" +
               QString(60, u'7')
        << "line 40003: Tel2 has 60 characters; the table holds at most 50";
    QTest::newRow("a quote never closed, longer than any record")
        << "Name;Prim\r\nА;б\r\nВ;\"" + QString(17 * 1024 * 1024, u'x')
        << "line 3: the record that begins here runs past 16777216 characters, more than the "
           "table holds (a quote never closed?)";
    QTest::newRow("text after a closing quote")
        << "Name\r\n\"ООО\" Ромашка\r\n"
        << "line 2: text follows the closing quote of a field";
    QTest::newRow("a field named twice") << "Name;Prim;name\r\nА;б;в\r\n"
                                         << "line 1: columns 1 and 3 both name Name";
    QTest::newRow("no field named")
        << "Город;Сайт\r\nА;б\r\n"
        << "line 1: the header names none of the fields Name, Adress, Rek, Tel1, Tel2, Prim";
    QTest::newRow("empty file") << ""
                                << "line 1: there is no header line";
}

void TestCsv::importFaultLeavesTheTableUntouched()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    const QList<Row> before{row("ООО Было", "Москва", "ИНН\r\nКПП")};
    writeTable(path("table.db"), before);
    writeFile(path("in.csv"), file.toUtf8());

    const Run result = run({"import", "table.db", "in.csv"});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QByteArray());
    QVERIFY2(result.err.endsWith(", " + reason + ". Nothing was imported.\n"),
             qPrintable(result.err));
    QCOMPARE(readRows(path("table.db")), before);
}

void TestCsv::importNeedsAnExistingTable()
{
    writeFile(path("in.csv"), kHeader + "А;;;;;\r\n");
    writeFile(path("empty.db"), QByteArray());

    const Run missing = run({"import", "missing.db", "in.csv"});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.err.contains("missing.db"), qPrintable(missing.err));
    QVERIFY(!QFile::exists(path("missing.db")));

    const Run noTable = run({"import", "empty.db", "in.csv"});
    QCOMPARE(noTable.exitCode, 1);
    QVERIFY2(noTable.err.contains("empty.db has no organization table"), qPrintable(noTable.err));
    QCOMPARE(readFile(path("empty.db")), QByteArray());

    // A page the engine cannot read: the records would go in and be lost with it.
    QList<Row> many;
    for (int i = 0; i < 300; ++i) {
        many << row(QStringLiteral("Организация %1").arg(i), "", QString(200, u'р'));
    }
    writeTable(path("damaged.db"), many);
    QByteArray damaged = readFile(path("damaged.db"));
    const int pageSize = (static_cast<uchar>(damaged[16]) << 8) | static_cast<uchar>(damaged[17]);
    damaged.replace(4 * pageSize, pageSize, QByteArray(pageSize, '\xFF'));
    writeFile(path("damaged.db"), damaged);
    const Run refused = run({"import", "damaged.db", "in.csv"});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.startsWith("lorven-table import: cannot import into damaged.db: the table "
                                    "file is damaged (*** in database main ***; Page 5: ") &&
                 refused.err.count(u'\n') == 1,
             qPrintable(refused.err));
    QCOMPARE(readFile(path("damaged.db")), damaged);

    // A column of another program's whose default fills every record added with megabytes:
    // refused before a record goes in, where a few rows would fill the disk.
    SQLite::Database(QFile::encodeName(path("growing.db")).toStdString(),
                     SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
        .exec(
            "CREATE TABLE \"table\" (id INTEGER PRIMARY KEY, Name VARCHAR(50), Adress VARCHAR(50), "
            "Rek TEXT, Tel1 VARCHAR(50), Tel2 VARCHAR(50), Prim TEXT, "
            "Extra BLOB DEFAULT (zeroblob(15000000)))");
    const QByteArray growing = readFile(path("growing.db"));
    const Run unbounded = run({"import", "growing.db", "in.csv"});
    QCOMPARE(unbounded.exitCode, 1);
    QVERIFY2(unbounded.err.contains("its column Extra has the default zeroblob(15000000), which "
                                    "would put more than 4096 bytes into every record added"),
             qPrintable(unbounded.err));
    QCOMPARE(readFile(path("growing.db")), growing);
}

void TestCsv::importReadsARegularFileOrStandardInput_data()
{
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("refusal"); // empty: imported
    const QString notRegular =
        "it is not a regular file; give what a pipe carries as - (standard input)";
    QTest::newRow("a named pipe, refused at once") << "fifo.csv" << notRegular;
    QTest::newRow("a device") << "/dev/null" << notRegular;
    QTest::newRow("standard input, read whole") << "-"
                                                << "";
}

void TestCsv::importReadsARegularFileOrStandardInput()
{
    QFETCH(QString, csv);
    QFETCH(QString, refusal);
    writeTable(path("table.db"), {});
    QCOMPARE(mkfifo(QFile::encodeName(path("fifo.csv")).constData(), 0600), 0);
    QProcess import;
    import.setWorkingDirectory(m_dir->path());
    import.start(toolPath(), {"import", "table.db", csv});
    // More than a piece of the file, so that it is read in several.
    const QByteArray text = kHeader + QString("ООО Ромашка;;;;;\r\n").repeated(5000).toUtf8();
    QVERIFY(import.waitForStarted());
    import.write(text);
    import.closeWriteChannel();
    QVERIFY(import.waitForFinished(20000));
    const QString err = QString::fromUtf8(import.readAllStandardError());
    if (refusal.isEmpty()) {
        QVERIFY2(import.exitCode() == 0, qPrintable(err));
        QCOMPARE(readRows(path("table.db")).size(), 5000);
    } else {
        QCOMPARE(import.exitCode(), 1);
        QCOMPARE(err, "lorven-table import: cannot read " + csv + ": " + refusal + "\n");
        QCOMPARE(readRows(path("table.db")), QList<Row>{});
    }
}

void TestCsv::encodingIsDecidedByTheWholeFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("name");   // the name imported, when the file is taken
    QTest::addColumn<QString>("reason"); // the whole message after "in.csv, ", when refused

    const QByteArray utf8 = QString("Name\r\nООО Первая\r\nООО Вторая\r\n").toUtf8();
    QTest::newRow("UTF-8 but one byte, on line 3")
        << QByteArray(utf8).insert(utf8.lastIndexOf("\r\n"), '\xFF') << QString()
        << "line 3: byte 0xff at offset 46 is not UTF-8, though the rest of the file is; save "
           "it again as UTF-8 or as windows-1251";
    QTest::newRow("marked UTF-8 with a windows-1251 letter, on line 2")
        << kBom + "Name\nПервая \xC0\n"
        << QString()
        << "line 2: byte 0xc0 at offset 21 is not UTF-8, though the rest of the file is; save "
           "it again as UTF-8 or as windows-1251";
    QTest::newRow("windows-1251 with one UTF-8 line, on line 3")
        << QByteArray("Name\r\n\xCF\xE5\xF0\xE2\xE0\xFF \xF4\xE8\xF0\xEC\xE0\r\n") +
               QString("Вторая\r\n").toUtf8() +
               QByteArray("\xD2\xF0\xE5\xF2\xFC\xFF \xF4\xE8\xF0\xEC\xE0\r\n")
        << QString()
        << "line 3: this line is UTF-8, though the rest of the file is windows-1251; save the "
           "whole file again in one encoding";
    // "А»" happens to be valid UTF-8 (U+043B), but most of the file is not.
    QTest::newRow("windows-1251 with a chance UTF-8 pair")
        << QByteArray("Name\r\n\xCE\xCE\xCE \xAB\xD0\xCE\xCC\xC0\xD8\xCA\xC0\xBB\r\n")
        << "ООО «РОМАШКА»" << QString();
}

void TestCsv::encodingIsDecidedByTheWholeFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    writeTable(path("table.db"), {});
    writeFile(path("in.csv"), file);

    const Run result = run({"import", "table.db", "in.csv"});
    if (reason.isEmpty()) {
        QCOMPARE(result.err, QString());
        QCOMPARE(readRows(path("table.db")), QList<Row>{row(name)});
    } else {
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err,
                 "lorven-table import: in.csv, " + reason + ". Nothing was imported.\n");
        QCOMPARE(readRows(path("table.db")), QList<Row>{});
    }
}

void TestCsv::headerNamesAField_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("field"); // -1: none

    QTest::newRow("field name") << "Adress" << 1;
    QTest::newRow("field name, other case and blanks") << "  tEl 1 " << 3;
    QTest::newRow("Russian title") << "Название фирмы" << 0;
    QTest::newRow("Russian title in capitals") << "ПРИМЕЧАНИЯ" << 5;
    QTest::newRow("Russian title with a colon") << "Телефон 2:" << 4;
    QTest::newRow("caption, misspelled as the window has it") << "Назнание фирмы:" << 0;
    QTest::newRow("caption with №") << "Телефон №1" << 3;
    QTest::newRow("caption with № apart and no colon") << "телефон № 2" << 4;
    QTest::newRow("caption of a memo") << "Реквизиты:" << 2;
    QTest::newRow("blanks between the letters") << "А д р е с" << 1;
    QTest::newRow("telephone without its number: the first") << "Телефон" << 3;
    QTest::newRow("two colons") << "Адрес::" << -1;
    QTest::newRow("colon inside") << "Адрес:1" << -1;
    QTest::newRow("another column") << "Город" << -1;
    // The titles offices give the columns.
    QTest::newRow("office: Наименование") << "Наименование" << 0;
    QTest::newRow("office: Организация with a colon") << "Организация:" << 0;
    QTest::newRow("office: Фирма") << "ФИРМА" << 0;
    QTest::newRow("office: Company") << "company" << 0;
    QTest::newRow("office: Юр. адрес") << "Юр.адрес" << 1;
    QTest::newRow("office: Address") << "Address" << 1;
    QTest::newRow("office: Тел. 2") << "Тел. № 2" << 4;
    QTest::newRow("office: Моб.") << "Моб." << 3;
    QTest::newRow("office: Phone") << "Phone" << 3;
    QTest::newRow("office: Примечание(я)") << "Примечание(я)" << 5;
    QTest::newRow("office: Комментарий") << "Комментарий" << 5;
    QTest::newRow("office: Notes") << "NOTES" << 5;
    QTest::newRow("office: Банковские реквизиты") << "Банковские реквизиты" << 2;
    QTest::newRow("only № and a colon") << " №: " << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestCsv::headerNamesAField()
{
    QFETCH(QString, header);
    QFETCH(int, field);
    QCOMPARE(record::fieldNamedBy(header).value_or(-1), field);
}

void TestCsv::importMakesMemoLineBreaksCrLf_data()
{
    QTest::addColumn<QString>("records"); // after the header "Name;Rek;Tel1;Prim", line 1
    QTest::addColumn<QList<Row>>("expected");
    QTest::addColumn<QString>("reason"); // the message after "in.csv, ", when refused

    QTest::newRow("bare LF") << "А;\"ИНН\nКПП\";;\"1\n\"\r\n"
                             << QList<Row>{row("А", "", "ИНН\r\nКПП", "", "", "1\r\n")}
                             << QString();
    QTest::newRow("lone CR") << "А;\"ИНН\rКПП\";;\r\n"
                             << QList<Row>{row("А", "", "ИНН\r\nКПП")} << QString();
    QTest::newRow("CR LF stays") << "А;\"ИНН\r\nКПП\";;\r\n"
                                 << QList<Row>{row("А", "", "ИНН\r\nКПП")} << QString();
    QTest::newRow("LF CR, CR CR LF, and at both ends")
        << "А;\"\nа\n\rб\r\r\nв\r\";;\r\n"
        << QList<Row>{row("А", "", "\r\nа\r\n\r\nб\r\n\r\nв\r\n")} << QString();
    QTest::newRow("in a name") << "\"ООО\nРомашка\";;;\r\n"
                               << QList<Row>{}
                               << "line 2: Name holds a line break; only Rek and Prim may";
    QTest::newRow("lone CR in a telephone, after memos of three lines")
        << "А;;;\r\nБ;\"1\n2\r3\";\"+7\r495\";\r\n"
        << QList<Row>{} << "line 5: Tel1 holds a line break; only Rek and Prim may";
}

void TestCsv::importMakesMemoLineBreaksCrLf()
{
    QFETCH(QString, records);
    QFETCH(QList<Row>, expected);
    QFETCH(QString, reason);
    writeTable(path("table.db"), {});
    writeFile(path("in.csv"), ("Name;Rek;Tel1;Prim\r\n" + records).toUtf8());

    const Run result = run({"import", "table.db", "in.csv"});
    if (reason.isEmpty()) {
        QCOMPARE(result.err, QString());
        QCOMPARE(result.exitCode, 0);
    } else {
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err,
                 "lorven-table import: in.csv, " + reason + ". Nothing was imported.\n");
    }
    QCOMPARE(readRows(path("table.db")), expected);
}

void TestCsv::xlsxReadsBackCellByCell_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<Row>("header");

    QTest::newRow("by the extension")
        << QStringList{"-o", "out.xlsx"} << Row{"Name", "Adress", "Rek", "Tel1", "Tel2", "Prim"};
    QTest::newRow("Russian titles, --format, standard output")
        << QStringList{"--format", "xlsx", "-o", "-", "--header", "ru"}
        << Row{"Название фирмы", "Адрес", "Реквизиты", "Телефон 1", "Телефон 2", "Примечания"};
}

void TestCsv::xlsxReadsBackCellByCell()
{
    QFETCH(QStringList, options);
    QFETCH(Row, header);
    QList<Row> rows;
    for (const Row& hostile : hostileRowsUnicode()) {
        if (hostile[2].size() <= 32767) { // a longer memo is refused below
            rows << hostile;
        }
    }
    rows << row("_x0041_ _X0041_ _x004_", "_x005F_x0041_", QString(32767, u'м'), "0012", "1E5",
                "=HYPERLINK(\"http://x\")")
         << row("Многострочная", "", "ИНН 1\r\nКПП 2\r\n", "", "", "одна\r\n\r\nдве");
    writeTable(path("table.db"), rows);

    const Run result = run(QStringList{"export", "table.db"} + options);
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    if (options.contains("-")) {
        writeFile(path("out.xlsx"), result.out);
    } else {
        QCOMPARE(result.out, QByteArray());
    }
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"out.xlsx", "table.db"}));

    // A memo's line breaks are LF inside the cell, as spreadsheets write them, never the CR as
    // an escape that other readers show; import makes them CR LF again.
    QVERIFY(!xlsxPart(path("out.xlsx"), "xl/worksheets/sheet1.xml").contains("_x000D_"));
    // A value that itself begins with the guard against formulas gets one more, which import
    // takes off: it takes the guard off a workbook's values as off a CSV file's.
    QList<Row> cellTexts = rows;
    for (Row& cells : cellTexts) {
        cells[2].replace("\r\n", "\n");
        cells[5].replace("\r\n", "\n");
        for (QString& cell : cells) {
            if (cell.size() > 1 && cell[0] == u'\'' && QString("=+-@\t\r'").contains(cell[1])) {
                cell.prepend(u'\'');
            }
        }
    }
    const Sheet sheet = readSheet(path("out.xlsx"));
    QCOMPARE(sheet.notText, QStringList());
    QCOMPARE(sheet.rows, QList<Row>{header} + cellTexts);
    QCOMPARE(sheet.frozen, "1 frozen");
    for (int r = 0; r < sheet.styles.size(); ++r) {
        for (int column = 0; column < sheet.styles[r].size(); ++column) {
            const int style = sheet.styles[r][column].toInt();
            if (sheet.rows[r][column].isEmpty()) {
                continue;
            }
            QCOMPARE(sheet.boldStyles.value(style), r == 0);
            QCOMPARE(sheet.wrappedStyles.value(style), r > 0 && (column == 2 || column == 5));
        }
    }
    // The 50-character names show whole; the longest memo line is held to a screen's width.
    QCOMPARE(sheet.widths.size(), 6);
    QVERIFY2(sheet.widths[0] >= 50 && sheet.widths[2] <= 62,
             qPrintable(QString::number(sheet.widths[0])));
    // And import takes the workbook back whole, values beginning with "'" included; a row
    // with no value at all is a blank row of the sheet, which import passes over.
    writeTable(path("to.db"), {});
    const Run imported = run({"import", "to.db", "out.xlsx"});
    QCOMPARE(imported.err, QString());
    rows.removeAll(row(""));
    QCOMPARE(readRows(path("to.db")), rows);
}

void TestCsv::xlsxRefusesWhatItCannotHold_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("a memo longer than a cell holds")
        << QStringList{"-o", "out.xlsx"} << 1
        << "cannot export table.db to XLSX: record 2 \"ООО Длинное\": its Prim has 32768 "
           "characters, more than a spreadsheet cell holds (32767); export it as CSV";
    QTest::newRow("an encoding") << QStringList{"-o", "out.XLSX", "--encoding", "utf-8"} << 2
                                 << "--encoding is for CSV";
    QTest::newRow("a delimiter") << QStringList{"--format", "xlsx", "-o", "out", "--delimiter", ","}
                                 << 2 << "--delimiter is for CSV";
    QTest::newRow("no file") << QStringList{"--format", "xlsx"} << 2
                             << "an XLSX export wants its file: -o OUT.xlsx (or -o - for "
                                "standard output)";
    QTest::newRow("another format")
        << QStringList{"--format", "ods"} << 2 << "--format wants csv or xlsx, not 'ods'";
    QTest::newRow("another header")
        << QStringList{"--header", "en"} << 2 << "--header wants fields or ru, not 'en'";
}

void TestCsv::xlsxRefusesWhatItCannotHold()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    writeTable(path("table.db"),
               {row("ООО Первое"), row("ООО Длинное", "", "", "", "", QString(32768, u'м'))});

    const Run result = run(QStringList{"export", "table.db"} + options);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.out, QByteArray());
    QVERIFY2(result.err.startsWith((exitCode == 2 ? "lorven-table: " : "lorven-table export: ") +
                                   message),
             qPrintable(result.err));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"table.db"});
}

void TestCsv::workbookImportsCellByCell_data()
{
    QTest::addColumn<QString>("file");
    // Columns in another order, Russian titles and captions, a column of no field; a telephone
    // typed as a number, an amount and an index in number formats, a bank account kept as text,
    // a line break inside a cell, a value guarded against formulas, an empty row between, and a
    // second sheet that is not read.
    QTest::newRow("XLSX by openpyxl") << "in.xlsx";
    QTest::newRow("ODS as LibreOffice writes it") << "in.ods";
    QTest::newRow("ODS without a name of its kind") << "in.dat";
}

void TestCsv::workbookImportsCellByCell()
{
    QFETCH(QString, file);
    const QString nbsp(QChar(0x00A0));
    if (file.endsWith(".xlsx")) {
        writeWithOpenpyxl(
            path(file),
            "ws.append(['Телефон №1', 'Назнание фирмы:', 'Примечания', 'Адрес', 'Реквизиты', "
            "'Заметка'])\n"
            "ws.append([84951234567, 'ООО «Ромашка»', 'первая\\nвторая', 'ул. Мира,  1', "
            "'40702810900000012345', 'x'])\n"
            "ws.append([1234.5, 'ЗАО Вектор', None, \"'=A1\"])\n"
            "ws['A3'].number_format = '#,##0.00'\n"
            "ws['A5'] = 123\nws['A5'].number_format = '00000'\nws['B5'] = 'ИП Пропуск'\n"
            "ws['A6'] = 123\nws['A6'].number_format = '00000'\nws['B6'] = 'ИП Пропуск'\n"
            "wb.create_sheet('Второй')['A1'] = 'не читается'");
    } else {
        const QByteArray cell = "<table:table-cell office:value-type=\"string\"><text:p>";
        const QByteArray end = "</text:p></table:table-cell>";
        writeZip(
            path(file),
            odsParts(
                "<table:table table:name=\"Лист1\"><table:table-column table:number-columns-"
                "repeated=\"6\"/><table:table-row>" +
                cell + "Телефон №1" + end + cell + "Назнание фирмы:" + end + cell + "Примечания" +
                end + cell + "Адрес" + end + cell + "Реквизиты" + end + cell + "Заметка" + end +
                "<table:table-cell table:number-columns-repeated=\"16378\"/></table:table-row>"
                "<table:table-row><table:table-cell office:value-type=\"float\" "
                "office:value=\"84951234567\"><text:p>84951234567</text:p></table:table-cell>" +
                cell + "ООО «Ромашка»" + end +
                "<table:table-cell office:value-type=\"string\"><office:annotation><dc:creator>"
                "Бухгалтер</dc:creator><text:p>комментарий</text:p></office:annotation><text:p>"
                "первая</text:p><text:p>вторая</text:p></table:table-cell>" +
                cell + "ул. Мира,<text:s/> 1" + end + cell + "40702810900000012345" + end + cell +
                "x" + end +
                "</table:table-row><table:table-row><table:table-cell office:value-type=\"float\" "
                "office:value=\"1234.5\"><text:p>1" +
                nbsp.toUtf8() + "234,50</text:p></table:table-cell>" + cell + "ЗАО Вектор" + end +
                "<table:covered-table-cell/>" + cell + "'=A1" + end +
                "</table:table-row><table:table-row><table:table-cell table:number-columns-"
                "repeated=\"16384\"/></table:table-row><table:table-row table:number-rows-"
                "repeated=\"2\"><table:table-cell office:value-type=\"float\" office:value=\"123\">"
                "<text:p>00123</text:p></table:table-cell>" +
                cell + "ИП <text:span>Пропуск</text:span>" + end +
                "</table:table-row><table:table-row table:number-rows-repeated=\"1048570\">"
                "<table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>"
                "</table:table><table:table table:name=\"Второй\"><table:table-row>" +
                cell + "не читается" + end + "</table:table-row></table:table>"));
    }
    const QList<Row> before{row("ООО Было")};
    writeTable(path("table.db"), before);

    const Run result = run({"import", "table.db", file});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.err.contains("\"Заметка\" names no field"), qPrintable(result.err));
    const QList<Row> expected =
        before + QList<Row>{row("ООО «Ромашка»", "ул. Мира,  1", "40702810900000012345",
                                "84951234567", "", "первая\r\nвторая"),
                            row("ЗАО Вектор", "=A1", "", "1" + nbsp + "234,50"),
                            row("ИП Пропуск", "", "", "00123"), row("ИП Пропуск", "", "", "00123")};
    QCOMPARE(readRows(path("table.db")), expected);
}

// The same cells as a CSV file, an XLSX and an ODS workbook hold them: the guard against formulas
// (a ' before = + - @ tab CR or ') comes off each alike, and any other leading ' stays.
void TestCsv::guardComesOffWhereverTheValueComesFrom_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("CSV") << "in.csv";
    QTest::newRow("XLSX by openpyxl") << "in.xlsx";
    QTest::newRow("ODS") << "in.ods";
}

void TestCsv::guardComesOffWhereverTheValueComesFrom()
{
    QFETCH(QString, file);
    const QList<Row> cells{
        {"Name", "Adress", "Rek", "Tel1", "Tel2", "Prim"},
        row("'=1+2", "'+7 1", "'-5", "'@x", "''ok", "'\tx"),
        row("'Ромашка", "'", "'x", "'5", "''", "д'Артаньян"),
    };
    if (file.endsWith(".csv")) {
        QByteArray text;
        for (const Row& cellsOfRow : cells) {
            text += cellsOfRow.join(u';').toUtf8() + "\r\n";
        }
        writeFile(path(file), text);
    } else if (file.endsWith(".xlsx")) {
        QString fill;
        for (int r = 0; r < cells.size(); ++r) {
            for (int column = 0; column < cells[r].size(); ++column) {
                QString value = cells[r][column];
                value.replace("\t", "\\t");
                fill += QString("c = ws.cell(%1, %2)\nc.value = \"%3\"\nc.data_type = 's'\n")
                            .arg(r + 1)
                            .arg(column + 1)
                            .arg(value);
            }
        }
        writeWithOpenpyxl(path(file), fill);
    } else {
        QByteArray rows;
        for (const Row& cellsOfRow : cells) {
            rows += "<table:table-row>";
            for (const QString& value : cellsOfRow) {
                rows += "<table:table-cell office:value-type=\"string\"><text:p>" +
                        QString(value).replace("\t", "<text:tab/>").toUtf8() +
                        "</text:p></table:table-cell>";
            }
            rows += "</table:table-row>";
        }
        writeZip(path(file),
                 odsParts("<table:table table:name=\"Лист1\">" + rows + "</table:table>"));
    }
    writeTable(path("table.db"), {});

    const Run result = run({"import", "table.db", file});
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(readRows(path("table.db")),
             QList<Row>({row("=1+2", "+7 1", "-5", "@x", "'ok", "\tx"),
                         row("'Ромашка", "'", "'x", "'5", "'", "д'Артаньян")}));
}

// Our CSV file opened in a spreadsheet and saved as a workbook: its cells keep the guards, and
// import gives the table back.
void TestCsv::csvThroughASpreadsheetComesBackWhole()
{
    QList<Row> rows;
    for (const Row& hostile : hostileRowsUnicode()) {
        // What a cell holds: a workbook has no NUL, and a cell no more than 32767 characters.
        if (hostile[2].size() <= 32767 &&
            std::none_of(hostile.begin(), hostile.end(),
                         [](const QString& value) { return value.contains(QChar(0)); })) {
            rows << hostile;
        }
    }
    writeTable(path("from.db"), rows);
    QCOMPARE(run({"export", "from.db", "-o", "out.csv"}).exitCode, 0);
    // As a spreadsheet opens it: its cells as the text they hold, none taken for a formula.
    writeWithOpenpyxl(path("via.xlsx"),
                      "import csv\n"
                      "with open(sys.argv[1][:-len('via.xlsx')] + 'out.csv', newline='', "
                      "encoding='utf-8-sig') as f:\n"
                      "    for r, record in enumerate(csv.reader(f, delimiter=';'), 1):\n"
                      "        for c, value in enumerate(record, 1):\n"
                      "            if value:\n"
                      "                ws.cell(r, c).value = value\n"
                      "                ws.cell(r, c).data_type = 's'\n");
    writeTable(path("to.db"), {});

    const Run result = run({"import", "to.db", "via.xlsx"});
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    rows.removeAll(row("")); // an empty row of the sheet, which import passes over
    QCOMPARE(readRows(path("to.db")), rows);
}

void TestCsv::workbookFaultLeavesTheTableUntouched_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<ZipEntry>>("parts"); // none: the file is the first part's bytes
    QTest::addColumn<QString>("reason");

    const QByteArray header = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Name</t></is></c>"
                              "<c r=\"B1\" t=\"inlineStr\"><is><t>Rek</t></is></c></row>";
    const auto text = [](const QByteArray& reference, const QByteArray& value) {
        return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
    };
    QTest::newRow("named .xlsx, a CSV") << "in.xlsx" << QList<ZipEntry>{{"", "Name\r\nА\r\n"}}
                                        << "cannot read in.xlsx: it is named as a workbook but "
                                           "is no zip archive";
    QTest::newRow("old binary workbook")
        << "in.xls" << QList<ZipEntry>{{"", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)}}
        << "cannot read in.xls: it is an old binary (XLS) or a password-protected workbook";
    QTest::newRow("a zip of something else")
        << "in.zip" << QList<ZipEntry>{{"readme.txt", "hello"}}
        << "cannot read in.zip: it is a zip archive that holds neither an XLSX nor an ODS "
           "workbook";
    QTest::newRow("a text document")
        << "in.odt" << QList<ZipEntry>{{"mimetype", "application/vnd.oasis.opendocument.text"}}
        << "cannot read in.odt: it is an OpenDocument file of another "
           "kind (application/vnd.oasis.opendocument.text)";
    QTest::newRow("entities that swell")
        << "in.xlsx"
        << withPart(xlsxParts(header + "<row r=\"2\">" + text("A2", "&b;") + "</row>"),
                    {"xl/worksheets/sheet1.xml",
                     "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY a "
                     "\"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                     "<worksheet><sheetData>" +
                         header + "<row r=\"2\">" + text("A2", "&b;") +
                         "</row></sheetData></worksheet>"})
        << "cannot read in.xlsx: its part xl/worksheets/sheet1.xml declares a document type";
    QTest::newRow("an external entity")
        << "in.xlsx"
        << withPart(xlsxParts(header + "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c></row>",
                              "<si><t>x</t></si>"),
                    {"xl/sharedStrings.xml",
                     "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY passwd SYSTEM "
                     "\"file:///etc/passwd\">]><sst><si><t>&passwd;</t></si></sst>"})
        << "cannot read in.xlsx: its part xl/sharedStrings.xml declares a document type";
    QTest::newRow("a sheet that would unpack to gigabytes")
        << "in.xlsx"
        << withPart(xlsxParts(header), {"xl/worksheets/sheet1.xml", "x", qint64(5) << 30})
        << "cannot read in.xlsx: its part xl/worksheets/sheet1.xml unpacks to ";
    // Refused within one row, before a record is written: the repeats cost nothing to write.
    QByteArray sameText = "<row r=\"2\">";
    for (int column = 0; column < 800; ++column) {
        sameText += "<c t=\"s\"><v>0</v></c>";
    }
    QTest::newRow("one shared text used again and again")
        << "in.xlsx"
        << xlsxParts(header + sameText + "</row>",
                     "<si><t>" + QByteArray(100000, 'x') + "</t></si>")
        << "cannot read in.xlsx: its sheet repeats text to";
    QTest::newRow("an ODS cell repeated across the sheet")
        << "in.ods"
        << odsParts("<table:table><table:table-row><table:table-cell><text:p>Name</text:p>"
                    "</table:table-cell></table:table-row><table:table-row><table:table-cell "
                    "table:number-columns-repeated=\"16000\"><text:p>" +
                    QByteArray(10000, 'x') +
                    "</text:p></table:table-cell></table:table-row></table:table>")
        << "cannot read in.ods: its sheet repeats text to";
    QTest::newRow("a value right of the header")
        << "in.xlsx" << xlsxParts(header + "<row r=\"3\">" + text("D3", "лишнее") + "</row>")
        << "in.xlsx, line 3: cell D3 holds a value, but the header row has no title above it";
    QTest::newRow("a line break in a name, after a memo of three lines")
        << "in.xlsx"
        << xlsxParts(header + "<row r=\"2\">" + text("A2", "ООО\nРомашка") + text("B2", "1\n2\n3") +
                     "</row>")
        << "in.xlsx, line 2: Name holds a line break; only Rek and Prim may";
    QTest::newRow("a name of 51 characters in a shared text")
        << "in.xlsx"
        << xlsxParts(header + "<row r=\"7\"><c r=\"A7\" t=\"s\"><v>0</v></c></row>",
                     "<si><t>" + QString(51, u'Я').toUtf8() + "</t></si>")
        << "in.xlsx, line 7: Name has 51 characters; the table holds at most 50";
    QTest::newRow("a shared text that is not there")
        << "in.xlsx"
        << xlsxParts(header + "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>7</v></c></row>", "")
        << "in.xlsx, line 2: cell A2 refers to shared text 7, which the workbook does not have";
    QTest::newRow("rows out of order")
        << "in.xlsx"
        << xlsxParts(header + "<row r=\"5\">" + text("A5", "а") + "</row><row r=\"4\">" +
                     text("A4", "б") + "</row>")
        << "in.xlsx, line 6: row number \"4\" after row 5 is out of order";
    // Counts and indexes as large as a file can write them, and XML made to exhaust the reader:
    // each refused within seconds, naming what it is.
    QTest::newRow("a shared text index of 2^63 - 1")
        << "in.xlsx"
        << xlsxParts(header + "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>9223372036854775807</v></c>"
                              "</row>",
                     "<si><t>x</t></si>")
        << "in.xlsx, line 2: cell A2 refers to shared text 9223372036854775807, which the "
           "workbook does not have";
    QTest::newRow("the shared text index one past the last")
        << "in.xlsx"
        << xlsxParts(header + "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row>",
                     "<si><t>x</t></si>")
        << "in.xlsx, line 2: cell A2 refers to shared text 1, which the workbook does not have";
    QTest::newRow("an ODS row repeated 2^63 - 1 times")
        << "in.ods"
        << odsParts("<table:table><table:table-row><table:table-cell><text:p>Name</text:p>"
                    "</table:table-cell></table:table-row><table:table-row "
                    "table:number-rows-repeated=\"9223372036854775807\"><table:table-cell>"
                    "<text:p>x</text:p></table:table-cell></table:table-row></table:table>")
        << "in.ods, line 2: a value lies beyond row 1048576, the last a sheet has";
    QTest::newRow("ODS spaces 2^63 - 1 long")
        << "in.ods"
        << odsParts("<table:table><table:table-row><table:table-cell><text:p>Name</text:p>"
                    "</table:table-cell></table:table-row><table:table-row><table:table-cell>"
                    "<text:p>a<text:s text:c=\"9223372036854775807\"/>b</text:p>"
                    "</table:table-cell></table:table-row></table:table>")
        << "cannot read in.ods: its sheet repeats text to";
    QByteArray attributes = "<c r=\"A2\" t=\"inlineStr\"";
    for (int i = 0; i < 200; ++i) {
        attributes += " a" + QByteArray::number(i) + "=\"\"";
    }
    QTest::newRow("a cell of 200 attributes")
        << "in.xlsx"
        << xlsxParts(header + "<row r=\"2\">" + attributes + "><is><t>x</t></is></c></row>")
        << "cannot read in.xlsx: its part xl/worksheets/sheet1.xml has an element with more than "
           "128 attributes";
    QTest::newRow("elements nested 300 deep")
        << "in.xlsx"
        << xlsxParts(header + "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>" +
                     QByteArray("<b>").repeated(300) + QByteArray("</b>").repeated(300) +
                     "</t></is></c></row>")
        << "cannot read in.xlsx: its part xl/worksheets/sheet1.xml nests elements more than 256 "
           "deep";
    QTest::newRow("17 MB of white space")
        << "in.xlsx" << xlsxParts(header + QByteArray(17 << 20, ' '))
        << "cannot read in.xlsx: its part xl/worksheets/sheet1.xml holds a piece of XML (a text "
           "or a tag) longer than 16777216 bytes";
    QTest::newRow("a cell of 17 million characters in pieces")
        << "in.ods"
        << odsParts("<table:table><table:table-row><table:table-cell><text:p>Name</text:p>"
                    "</table:table-cell></table:table-row><table:table-row><table:table-cell>"
                    "<text:p>" +
                    ("<text:span>" + QByteArray(1000, 'x') + "</text:span>").repeated(17000) +
                    "</text:p></table:table-cell></table:table-row></table:table>")
        << "cannot read in.ods: its part content.xml has a text of ";
    QTest::newRow("a name no cell has, with a mark that turns text around")
        << "in.xlsx"
        << xlsxParts(header + "<row r=\"2\">" +
                     text("\xE2\x80\xAE"
                          "A2",
                          "x") +
                     "</row>")
        << "in.xlsx, line 2: \"\\u{202e}A2\" names no cell";
    QTest::newRow("a damaged checksum")
        << "in.xlsx"
        << xlsxParts(header + "<row r=\"2\">" + text("A2", "а") + "</row>") +
               QList<ZipEntry>{{"damage", "xl/worksheets/sheet1.xml"}}
        << "cannot read in.xlsx: its part xl/worksheets/sheet1.xml is damaged: its checksum "
           "does not match";
    QTest::newRow("a damaged checksum after the sheet ODS reads")
        << "in.ods"
        << odsParts("<table:table><table:table-row><table:table-cell><text:p>Name</text:p>"
                    "</table:table-cell></table:table-row></table:table><table:table/>") +
               QList<ZipEntry>{{"damage", "content.xml"}}
        << "cannot read in.ods: its part content.xml is damaged: its checksum does not match";
    QTest::newRow("a sheet cut short")
        << "in.xlsx"
        << withPart(xlsxParts(header + "<row r=\"2\">" + text("A2", "а")),
                    {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + header + "<row>"})
        << "cannot read in.xlsx: its part xl/worksheets/sheet1.xml, line 1: ";
}

// Refused with the reason and the table byte for byte as it was.
void TestCsv::workbookFaultLeavesTheTableUntouched()
{
    QFETCH(QString, file);
    QFETCH(QList<ZipEntry>, parts);
    QFETCH(QString, reason);
    // A last entry "damage" names the part whose checksum is then damaged.
    std::optional<QByteArray> damaged;
    if (!parts.isEmpty() && parts.constLast().name == u"damage") {
        damaged = parts.takeLast().bytes;
    }
    if (parts.size() == 1 && parts[0].name.isEmpty()) {
        writeFile(path(file), parts[0].bytes);
    } else {
        writeZip(path(file), parts);
    }
    if (damaged) {
        damageChecksum(path(file), *damaged);
    }
    writeTable(path("table.db"), {row("ООО Было", "Москва", "ИНН\r\nКПП")});
    const QByteArray before = readFile(path("table.db"));

    const Run result = run({"import", "table.db", file});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(reason), qPrintable(result.err));
    QCOMPARE(readFile(path("table.db")), before);
}

void TestCsv::numberShowsAsTheSpreadsheetShowsIt_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");
    const QString nbsp(QChar(0x00A0));

    QTest::newRow("a telephone typed as a number") << 84951234567.0 << "General"
                                                   << "84951234567";
    QTest::newRow("binary fractions") << 0.1 + 0.2 << "General"
                                      << "0,3";
    QTest::newRow("huge") << 1.5e20 << "General"
                          << "1,5E+20";
    QTest::newRow("leading zeros") << 123.0 << "00000"
                                   << "00123";
    QTest::newRow("thousands and kopecks") << 1234567.891 << "#,##0.00"
                                           << "1" + nbsp + "234" + nbsp + "567,89";
    QTest::newRow("a telephone format") << 4951234567.0 << "+7 (000) 000-00-00"
                                        << "+7 (495) 123-45-67";
    QTest::newRow("quoted and escaped text") << 5.0 << "\"№ \"0\\ \"шт.\""
                                             << "№ 5 шт.";
    QTest::newRow("percent") << 0.256 << "0.0%"
                             << "25,6%";
    QTest::newRow("optional decimals") << 2.5 << "#.##"
                                       << "2,5";
    QTest::newRow("negative in brackets") << -5.0 << "0;(0)"
                                          << "(5)";
    QTest::newRow("negative with one section") << -1234.0 << "#,##0"
                                               << "-1" + nbsp + "234";
    // No spreadsheet makes a code longer than 255 characters; this one would cost minutes if
    // every comma looked at the rest of the code.
    QTest::newRow("a code of 600,000 commas") << 1234.5 << "#" + QString(600000, u',') + "0"
                                              << "1234,5";
    QTest::newRow("zero as words") << 0.0 << "0;-0;\"нет\""
                                   << "нет";
    QTest::newRow("currency") << 12.0 << "#,##0\\ [$₽-419]"
                              << "12 ₽";
    QTest::newRow("colour and condition dropped") << -3.0 << "[Red]0;[Blue]\\-0"
                                                  << "-3";
    QTest::newRow("scientific") << 12345.678 << "0.00E+00"
                                << "1,23E+04";
    QTest::newRow("a date") << 45292.0 << "dd.mm.yyyy"
                            << "01.01.2024";
    QTest::newRow("a date and time") << 45292.75 << "dd.mm.yyyy h:mm"
                                     << "01.01.2024 18:00";
    QTest::newRow("minutes, not months") << 0.5 + 7.0 / 1440 << "hh:mm:ss"
                                         << "12:07:00";
    QTest::newRow("before March 1900") << 59.0 << "dd.mm.yyyy"
                                       << "28.02.1900";
}

void TestCsv::numberShowsAsTheSpreadsheetShowsIt()
{
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    QCOMPARE(registry::shownNumber(value, format), shown);
}

// A file of more than 2^31 lines names its late lines rightly: the reader's count, a fault's
// line and a row's problems all go on past a 32-bit number (started near it, not read there).
void TestCsv::linesAreCountedPastTwoToThe31()
{
    constexpr qint64 nearLimit = std::numeric_limits<qint32>::max() - 1;
    csv::Reader reader(u';', csv::Reader::kLongestRecord, nearLimit);
    reader.feed(u"a;b\r\n\"x\r\ny\";c\r\nd;e\r\n\"never closed\r\n");
    reader.finish();
    QCOMPARE(reader.next()->line, nearLimit);
    QCOMPARE(reader.next()->line, nearLimit + 1);
    QCOMPARE(reader.next()->line, nearLimit + 3);
    try {
        reader.next();
        QFAIL("a quote never closed was read as a record");
    } catch (const csv::ParseError& error) {
        QCOMPARE(error.line(), nearLimit + 4);
    }

    // A line break in the name, after a memo of two lines, lies on the row's second line.
    const QList<record::RowProblem> problems =
        record::rowProblems({"x\r\ny", "a\nb"}, nearLimit + 1, true, {2, 0});
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems.front().kind, record::RowProblem::LineBreak);
    QCOMPARE(problems.front().line, nearLimit + 2);
}

QTEST_GUILESS_MAIN(TestCsv)
void TestCsv::previewAndLoadJudgeRowsAlike_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<ZipEntry>>("parts"); // a workbook's; none for a CSV file
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("problem"); // the first, "line N: ..."; empty when all load

    const QByteArray header = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Name</t></is></c>"
                              "<c r=\"B1\" t=\"inlineStr\"><is><t>Rek</t></is></c></row>";
    const auto text = [](const QByteArray& reference, const QByteArray& value) {
        return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
    };
    const QByteArray emoji = QString::fromUcs4(U"\U0001F600").toUtf8();

    // A sheet's value right of the header once failed the whole file in the preview, where a
    // CSV file's row told its line.
    QTest::newRow("a workbook's value right of the header")
        << "in.xlsx"
        << xlsxParts(header + "<row r=\"2\">" + text("A2", "а") + "</row><row r=\"3\">" +
                     text("A3", "б") + text("D3", "лишнее") + "</row>")
        << QByteArray()
        << "line 3: cell D3 holds a value, but the header row has no title above it";
    QTest::newRow("a workbook's empty cell right of the header")
        << "in.xlsx"
        << xlsxParts(header + "<row r=\"2\">" + text("A2", "а") + text("D2", "") + "</row>")
        << QByteArray() << QString();
    QTest::newRow("a CSV row wider than the header")
        << "in.csv" << QList<ZipEntry>{} << QByteArray("Name;Rek\r\nА;б\r\nВ;г;д\r\n")
        << "line 3: 3 field(s) where the header has 2";
    QTest::newRow("a CSV row narrower than the header")
        << "in.csv" << QList<ZipEntry>{} << QByteArray("Name;Rek\r\nА\r\n")
        << "line 2: 1 field(s) where the header has 2";
    QTest::newRow("a workbook's name with a line break")
        << "in.xlsx" << xlsxParts(header + "<row r=\"2\">" + text("A2", "ООО\nРомашка") + "</row>")
        << QByteArray() << "line 2: Name holds a line break; only Rek and Prim may";
    QTest::newRow("a CSV name with a line break, after a memo of three lines")
        << "in.csv" << QList<ZipEntry>{}
        << QByteArray("Rek;Name\r\n\"1\r\n2\r\n3\";\"ООО\r\nРомашка\"\r\n")
        << "line 4: Name holds a line break; only Rek and Prim may";
    QTest::newRow("a name of 51 characters")
        << "in.csv" << QList<ZipEntry>{} << "Name\r\n" + QString(51, u'Я').toUtf8()
        << "line 2: Name has 51 characters; the table holds at most 50";
    QTest::newRow("a name of 50 characters outside the BMP")
        << "in.csv" << QList<ZipEntry>{} << "Name\r\n" + emoji.repeated(50) << QString();
    QTest::newRow("a guarded name of 50 characters, 51 in the file")
        << "in.csv" << QList<ZipEntry>{} << "Name\r\n'=" + QByteArray(49, 'x') << QString();
    QTest::newRow("a memo of many lines and characters")
        << "in.csv" << QList<ZipEntry>{}
        << "Name;Rek\r\nА;\"" + QByteArray(60, 'x') + "\n\r\r\n\"\r\n"
        << QString();
}

// The preview lists the first problem the load refuses the file for, at the same line and in
// the same words; a file without problems loads whole.
void TestCsv::previewAndLoadJudgeRowsAlike()
{
    QFETCH(QString, file);
    QFETCH(QList<ZipEntry>, parts);
    QFETCH(QByteArray, csv);
    QFETCH(QString, problem);
    if (parts.isEmpty()) {
        writeFile(path(file), csv);
    } else {
        writeZip(path(file), parts);
    }
    writeTable(path("table.db"), {});

    const registry::ImportSurvey survey(path(file), 0);
    const registry::ColumnFields fields = survey.suggestedFields();
    const registry::ImportSurvey::Problems found = survey.problemsUnder(fields, 1);
    QString load;
    try {
        QCOMPARE(registry::importRecords(path("table.db"), path(file), fields), survey.rowCount());
    } catch (const registry::RegistryError& e) {
        load = QString::fromUtf8(e.what());
    }
    if (problem.isEmpty()) {
        QCOMPARE(found.count, 0);
        QCOMPARE(load, QString());
        QCOMPARE(readRows(path("table.db")).size(), survey.rowCount());
    } else {
        QCOMPARE(found.count, 1);
        QCOMPARE(QStringLiteral("line %1: %2")
                     .arg(found.first.front().line)
                     .arg(found.first.front().text),
                 problem);
        QCOMPARE(load, path(file) + ", " + problem + ". Nothing was imported.");
    }
}

void TestCsv::importMendsOnlyWhatItIsAskedTo_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("name");     // the name column's value in the file
    QTest::addColumn<QString>("expected"); // as stored; empty: refused
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QString cut = QStringLiteral("--cut-long-values");
    const QString spaces = QStringLiteral("--line-breaks-as-spaces");

    QTest::newRow("cut: 51 letters") << QStringList{cut} << QString(51, u'Я') << QString(50, u'Я');
    // Counted by characters: a cut by UTF-16 units would keep 49 letters, or half the emoji.
    QTest::newRow("cut: a character outside the BMP at the 50th")
        << QStringList{cut} << QString(49, u'Я') + emoji + "Ю" << QString(49, u'Я') + emoji;
    QTest::newRow("cut: never between a letter and its accent")
        << QStringList{cut} << QString(49, u'x') + QString::fromUtf16(u"е\u0301")
        << QString(49, u'x');
    QTest::newRow("cut leaves a line break refused")
        << QStringList{cut} << "ООО\nРомашка" << QString();
    QTest::newRow("spaces: CR LF, LF and CR one blank each")
        << QStringList{spaces} << "а\r\nб\nв\rг"
        << "а б в г";
    QTest::newRow("spaces leave a long value refused")
        << QStringList{spaces} << QString(51, u'Я') << QString();
    QTest::newRow("both: the lines joined, then cut")
        << QStringList{spaces, cut} << QString(30, u'а') + "\r\n" + QString(30, u'б')
        << QString(30, u'а') + " " + QString(19, u'б');
    QTest::newRow("neither") << QStringList{} << "ООО\nРомашка" << QString();
}

// The command line's mends, one code path with the desk's: a value for a one-line field mended
// as asked, a memo left as it is, and the survey judging the rows as the load does.
void TestCsv::importMendsOnlyWhatItIsAskedTo()
{
    QFETCH(QStringList, options);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QByteArray quoted = name.toUtf8();
    writeFile(path("in.csv"), "Name;Prim\r\n\"" + quoted + "\";\"a\nb\"\r\n");
    writeTable(path("table.db"), {});

    const Run result = run(QStringList{"import", "table.db", "in.csv"} + options);
    registry::ImportFixUps fixUps;
    fixUps.cutLongValues = options.contains("--cut-long-values");
    fixUps.lineBreaksAsSpaces = options.contains("--line-breaks-as-spaces");
    const registry::ImportSurvey survey(path("in.csv"), 0);
    const qsizetype problems = survey.problemsUnder(survey.suggestedFields(), 1, fixUps).count;
    if (expected.isEmpty()) {
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(problems, 1);
        QCOMPARE(readRows(path("table.db")), QList<Row>{});
    } else {
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QCOMPARE(problems, 0);
        QCOMPARE(readRows(path("table.db")), QList<Row>{row(expected, "", "", "", "", "a\r\nb")});
    }
}

#include "tst_csv.moc"
