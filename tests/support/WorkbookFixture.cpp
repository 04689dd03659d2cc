#include "tests/support/WorkbookFixture.h"

#include "tests/support/ToolFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <minizip/zip.h>

namespace workbookfixture {

void writeZip(const QString& path, const QList<ZipEntry>& entries)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    QVERIFY(zip);
    for (const ZipEntry& entry : entries) {
        const zip_fileinfo info{};
        const bool raw = entry.declaredSize >= 0;
        QCOMPARE(zipOpenNewFileInZip2_64(zip, entry.name.toUtf8().constData(), &info, nullptr, 0,
                                         nullptr, 0, nullptr, entry.stored ? 0 : Z_DEFLATED,
                                         entry.stored ? 0 : Z_DEFAULT_COMPRESSION, raw ? 1 : 0, 1),
                 ZIP_OK);
        QCOMPARE(zipWriteInFileInZip(zip, entry.bytes.constData(),
                                     static_cast<unsigned>(entry.bytes.size())),
                 ZIP_OK);
        QCOMPARE(raw ? zipCloseFileInZipRaw64(zip, static_cast<ZPOS64_T>(entry.declaredSize), 0)
                     : zipCloseFileInZip(zip),
                 ZIP_OK);
    }
    QCOMPARE(zipClose(zip, nullptr), ZIP_OK);
}

QList<ZipEntry> odsParts(const QByteArray& tables)
{
    return {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", -1, true},
            {"content.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
             "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
             "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
             "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
             "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:body><office:spreadsheet>" +
                 tables + "</office:spreadsheet></office:body></office:document-content>"}};
}

QByteArray odsSheet(const QList<QStringList>& rows)
{
    QString sheet = QStringLiteral("<table:table table:name=\"Лист1\">");
    for (const QStringList& cells : rows) {
        sheet += u"<table:table-row>";
        for (const QString& cell : cells) {
            if (cell.isEmpty()) {
                sheet += u"<table:table-cell/>";
                continue;
            }
            sheet += u"<table:table-cell office:value-type=\"string\">";
            for (const QString& paragraph : cell.split(u'\n')) {
                sheet += "<text:p>" + paragraph.toHtmlEscaped() + "</text:p>";
            }
            sheet += u"</table:table-cell>";
        }
        sheet += u"</table:table-row>";
    }
    return (sheet + QStringLiteral("</table:table>")).toUtf8();
}

void writeOds(const QString& path, const QList<QStringList>& rows)
{
    writeZip(path, odsParts(odsSheet(rows)));
}

void writeWithOpenpyxl(const QString& path, const QString& fill)
{
    const QString script = "import openpyxl, sys\nwb = openpyxl.Workbook()\nws = wb.active\n" +
                           fill + "\nwb.save(sys.argv[1])\n";
    const toolfixture::Run python =
        toolfixture::runProgram("/usr/bin/python3", {"-c", script, path}, QFileInfo(path).path());
    QVERIFY2(python.exitCode == 0, qPrintable(python.err));
}

QList<ZipEntry> xlsxParts(const QByteArray& sheet, const QByteArray& sharedStrings,
                          const QByteArray& styles)
{
    QList<ZipEntry> parts{
        {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas."
                                "openxmlformats.org/package/2006/content-types\"/>"},
        {"_rels/.rels",
         "<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
         "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
         "</Relationships>"},
        {"xl/workbook.xml",
         "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships\"><sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
         "</workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" "
         "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"x/sharedStrings\" "
         "Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"x/styles\" "
         "Target=\"/xl/styles.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet><sheetData>" + sheet + "</sheetData></worksheet>"}};
    if (!sharedStrings.isNull()) {
        parts << ZipEntry{"xl/sharedStrings.xml", "<sst>" + sharedStrings + "</sst>"};
    }
    if (!styles.isNull()) {
        parts << ZipEntry{"xl/styles.xml", styles};
    }
    return parts;
}

} // namespace workbookfixture
