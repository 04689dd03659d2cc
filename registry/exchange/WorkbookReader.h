#pragma once

#include "registry/exchange/Csv.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <memory>
#include <optional>

// Reading the first sheet of an XLSX or ODS workbook, as an office's spreadsheet saves it,
// with no office suite: the zip archive through minizip, its XML through QXmlStreamReader.
// A workbook is untrusted input: every part's unpacked size is capped before and while it is
// read, and a part that declares a document type (the way to entity tricks) is refused.
// Failures throw registry::RegistryError naming the file, or csv::ParseError for a fault in
// a row, with the sheet's row number as its line.
namespace registry {

enum class WorkbookKind
{
    None, // not a workbook: read it as CSV
    Xlsx,
    Ods
};

// What the file at path is, by its first bytes: a zip archive holding an XLSX or an ODS
// workbook, or no workbook. A file named .xlsx or .ods that is no zip archive, an old binary
// workbook (XLS) and a password-protected one are refused with a message that says so.
WorkbookKind workbookKind(const QString& path);

// "C" for column 3 (1-based), as a sheet's cell references name columns.
QString workbookColumnName(qsizetype column);

// How much a workbook may unpack to. The sheet streams and may be large; the shared strings
// are held in memory; the other parts are small in any real workbook.
struct WorkbookLimits
{
    qint64 sheetBytes = qint64(2) << 30;
    qint64 sharedStringBytes = qint64(512) << 20;
    qint64 otherPartBytes = qint64(32) << 20;
};

// The rows of a workbook's first sheet, one at a time, each cell's value as the spreadsheet
// shows it: text as it is (line breaks kept), numbers in their cell's format, as far as it is
// a plain one (see NumberFormat.h). Rows without a value are skipped. The first row read is the
// header: later rows have its width, or, where a value lies right of the header's last title,
// reach as far as the last value (the row's judge, record::rowProblems, refuses such a row).
class WorkbookReader
{
public:
    explicit WorkbookReader(const QString& path, const WorkbookLimits& limits = {});
    ~WorkbookReader();
    WorkbookReader(const WorkbookReader&) = delete;
    WorkbookReader& operator=(const WorkbookReader&) = delete;

    // The next row: line is its number on the sheet, fields its cells from column A. Nothing
    // at the end of the sheet.
    std::optional<csv::Record> next();

    class Sheet; // one kind of workbook's first sheet, in the source

private:
    std::unique_ptr<Sheet> m_sheet;
    qsizetype m_width = -1; // the header's, once read
};

} // namespace registry
