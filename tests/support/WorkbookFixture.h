#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// Workbooks made for the import's suites as other programs write them: XLSX by openpyxl, ODS
// as LibreOffice lays it out, and zip archives of any parts, hostile ones included. A failure
// to make one fails the running test.
namespace workbookfixture {

// One file in a zip archive. A declared size writes bytes as they are, as if already deflated,
// under that uncompressed size: an archive that lies.
struct ZipEntry
{
    QString name;
    QByteArray bytes;
    qint64 declaredSize = -1;
    bool stored = false; // not compressed, as an ODS file's mimetype must be
};

// A zip archive of entries, in their order, written through minizip.
void writeZip(const QString& path, const QList<ZipEntry>& entries);

// The parts of an ODS workbook: its mimetype first and stored, then a content part with the
// sheets' XML (table:table elements) as LibreOffice writes it.
QList<ZipEntry> odsParts(const QByteArray& tables);

// The parts of the smallest XLSX workbook a spreadsheet opens, around one sheet's rows (the
// XML inside sheetData), with its shared texts and styles where they are not null.
QList<ZipEntry> xlsxParts(const QByteArray& sheet, const QByteArray& sharedStrings = {},
                          const QByteArray& styles = {});

// One sheet, named "Лист1", of text cells: an empty text is an empty cell, and a line break
// begins a cell's next paragraph.
QByteArray odsSheet(const QList<QStringList>& rows);

// An ODS workbook of one such sheet.
void writeOds(const QString& path, const QList<QStringList>& rows);

// An XLSX workbook written by openpyxl (Debian: python3-openpyxl) from Python lines that fill
// the sheet "ws" of the workbook "wb".
void writeWithOpenpyxl(const QString& path, const QString& fill);

} // namespace workbookfixture

Q_DECLARE_METATYPE(workbookfixture::ZipEntry)
