#pragma once

#include "registry/exchange/Csv.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>
#include <memory>
#include <optional>

// Reading a sheet of an XLSX or ODS workbook, as an office's spreadsheet saves it,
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

// A cell whose value the file does not hold as the spreadsheet showed it.
struct CellFault
{
    enum Kind
    {
        FormulaWithoutValue, // saved by a program that does not compute formulas
        LostDigits // a number past the 15 digits a spreadsheet keeps, or stored as an exponent
    };
    Kind kind;
    qsizetype column = 0; // 1-based
    QString value;        // LostDigits: the number as the file stores it
};

// The rows of a workbook's sheet, one at a time, each cell's value as the spreadsheet shows it:
// text as it is (line breaks kept), numbers in their cell's format, as far as it is a plain one
// (see NumberFormat.h). A merged cell's value is given to every row it covers, in its first
// column. Rows without a value are skipped. The first row read sets the width: later rows have
// it, or, where a value lies right of it, reach as far as the last value (the row's judge,
// record::rowProblems, refuses such a row).
class WorkbookReader
{
public:
    explicit WorkbookReader(const QString& path, const WorkbookLimits& limits = {});
    // The sheet of that name; an empty name is the first sheet. A name the workbook does not
    // have is refused, naming the sheets it has.
    WorkbookReader(const QString& path, const QString& sheet, const WorkbookLimits& limits = {});
    ~WorkbookReader();
    WorkbookReader(const WorkbookReader&) = delete;
    WorkbookReader& operator=(const WorkbookReader&) = delete;

    // Every sheet of the workbook by name, in its order, and the one being read.
    const QStringList& sheets() const;
    QString sheet() const;

    // The next row: line is its number on the sheet, fields its cells from column A. Nothing
    // at the end of the sheet.
    std::optional<csv::Record> next();
    // Of the row next() gave last: whether the sheet hides it, and the cells whose values the
    // file lost, by column.
    bool hidden() const;
    const QList<CellFault>& faults() const;

    class Sheet; // one kind of workbook's sheet, in the source

private:
    std::unique_ptr<Sheet> m_sheet;
    qsizetype m_width = -1; // the first row's, once read
    bool m_hidden = false;
    QList<CellFault> m_faults;
};

} // namespace registry
