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

} // namespace workbookfixture
