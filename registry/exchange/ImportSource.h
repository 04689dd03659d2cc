#pragma once

#include "registry/core/Organization.h"
#include "registry/duplicates/Duplicates.h"
#include "registry/exchange/Csv.h"
#include "registry/exchange/WorkbookReader.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Taking records in from a file an office's spreadsheet saves: a CSV file or a sheet of an XLSX
// or ODS workbook. The data is found as a clerk would find it: the sheet that holds it, the
// header row below titles and empty rows, the columns by the titles offices give them. The
// command line's import matches the header to fields by itself; the desk lets the user look at
// the rows and choose the sheet, the header row and each column's field first. Both read and
// judge the rows through the same code here.
namespace registry {

class Progress;

// The field (a position in kOrganizationFields) each column of a file feeds, by column;
// nothing for a column that is not loaded.
using ColumnFields = record::ColumnFields;

// What the user may let an import mend in a value going to a one-line field, which it would
// otherwise refuse: each line break made one blank, and a value longer than the field holds
// cut to its size, never inside a character (record::keptText). Line breaks go first, so a
// value of two short lines stays whole.
struct ImportFixUps
{
    bool lineBreaksAsSpaces = false;
    bool cutLongValues = false;
};

// How a file is read for an import, the same for its survey and its load.
struct ImportOptions
{
    // The workbook's sheet by its name; empty: the one sheet that holds data (see
    // ImportSurvey::dataSheets). A CSV file has none.
    QString sheet;
    // The header's row: its line in a CSV file, its number on the sheet; 0: found, the first
    // row that names at least two fields (record::headerFieldCount), else one field.
    qint64 headerLine = 0;
    // The load only: columns (0-based) not fed to a field whose values are added to the notes
    // (Prim) as "Title: value" lines, after what a column fed to Prim holds (noteLines).
    std::vector<qsizetype> noteColumns;
};

// How many rows with values the header is looked for in, from the top.
inline constexpr int kHeaderSearchRows = 50;

// A column of the header that names no field: not loaded, unless its values go to the notes.
struct UnknownColumn
{
    qsizetype column = 0; // 0-based
    QString title;        // as the header has it, trimmed
};

// The "Title: value" lines of the given columns of a row, one a line, CR LF between them, in
// the columns' order; a column whose value is empty gives none. A value's own line breaks are
// kept, as CR LF.
QString noteLines(const csv::Record& header, const std::vector<qsizetype>& columns,
                  const QStringList& values);

// The rows of a file to import: a CSV file, its encoding and delimiter detected, or a sheet of an
// XLSX or ODS workbook (see WorkbookReader), recognised by content. The sheet and the header
// are found, or taken from options, on opening; rows whose values are all blank are no rows. A
// fault of the file throws RegistryError, one of its text or of a row csv::ParseError with the
// row's line.
class ImportSource
{
public:
    explicit ImportSource(const QString& path, const ImportOptions& options = {});
    ~ImportSource();
    ImportSource(const ImportSource&) = delete;
    ImportSource& operator=(const ImportSource&) = delete;

    const csv::Record& header() const { return m_header; }
    // Whether the header was found naming a field or taken where options said; otherwise it is
    // the first row with values.
    bool headerFound() const { return m_headerFound; }
    // The rows with values above the header (titles, notes), at most kHeaderSearchRows.
    const QList<csv::Record>& rowsAbove() const { return m_rowsAbove; }
    // The sheet read and every sheet of the workbook, in its order; empty for a CSV file.
    const QString& sheet() const { return m_sheet; }
    const QStringList& sheets() const { return m_sheets; }
    // The sheets that hold data (a header is found in them), in the workbook's order; the one
    // read among them. Empty for a CSV file.
    const QStringList& dataSheets() const { return m_dataSheets; }
    // The sheets that hold values but no header, which are not read.
    const QStringList& sheetsWithoutHeader() const { return m_sheetsWithoutHeader; }
    // More than one sheet holds data and the options named none: the first is read, but the
    // load refuses it.
    bool sheetChoiceNeeded() const { return m_sheetChoiceNeeded; }

    // The next row after the header, as wide as the header as far as its values allow, or
    // nothing at the end.
    std::optional<csv::Record> next();
    // Of the row next() gave last: whether the sheet hides it, and its cells whose values were
    // lost before the file was read (a workbook's only).
    bool rowHidden() const;
    const QList<CellFault>& cellFaults() const;
    // A CSV file's records may span lines; a workbook's row is one line. Values of either may
    // come guarded against formulas (csv::unguard), a workbook's where a spreadsheet saved one
    // of our CSV files as a workbook.
    bool isCsv() const;

    // The fields the header's titles name (record::fieldsNamedBy), as the import takes them: a
    // column naming no field is told through warn and not loaded, and so is a sheet not read
    // that holds values. Throws csv::ParseError when two columns name one field, or none names
    // the firm's name.
    ColumnFields matchedFields(const std::function<void(const QString&)>& warn) const;

    // The organization a row makes with its columns fed to fields: a memo's line breaks become
    // CR LF, as the program writes them. A row of another width than the header, a line break
    // in another field and a value longer than such a field holds throw csv::ParseError with
    // the line, unless fixUps mend them.
    Organization organizationOf(const csv::Record& row, const ColumnFields& fields,
                                const ImportFixUps& fixUps = {}) const;

    class File; // a CSV file or a workbook, in the source

private:
    struct Row; // a row read, with what the workbook says of it
    std::optional<Row> nextRow();
    void findHeader(qint64 headerLine);

    std::unique_ptr<File> m_file;
    csv::Record m_header;
    bool m_headerFound = false;
    QList<csv::Record> m_rowsAbove;
    QString m_sheet;
    QStringList m_sheets;
    QStringList m_dataSheets;
    QStringList m_sheetsWithoutHeader;
    bool m_sheetChoiceNeeded = false;
    std::vector<Row> m_ahead; // read while the header was looked for, given before the file's
    std::size_t m_aheadAt = 0;
    std::unique_ptr<Row> m_last;
};

// A problem a row would bring to an import: the line it is found on, and what is wrong.
struct RowProblem
{
    qint64 line = 0;
    QString text;
};

// One reading of a whole file, for choosing its fields before it is imported: its header, its
// first rows, how many rows it has, and what in each column a one-line field cannot take, so
// that the problems of any choice of fields are known without reading the file again.
class ImportSurvey
{
public:
    // Reads the file at path as options say, keeping its first keptRows rows; advances progress
    // row by row (the total not known). A fault of the file throws RegistryError naming the file
    // and the line. A workbook of which more than one sheet holds data is read, when options
    // name no sheet, at the first of them (sheetChoiceNeeded).
    ImportSurvey(const QString& path, int keptRows, Progress* progress = nullptr,
                 const ImportOptions& options = {});

    const csv::Record& header() const { return m_header; }
    // The header's line in the file or row on the sheet; whether it was found (or given) or is
    // only the first row with values, which names no field.
    qint64 headerLine() const { return m_header.line; }
    bool headerFound() const { return m_headerFound; }
    // The rows with values above the header, at most kHeaderSearchRows: where another header
    // row may be chosen.
    const QList<csv::Record>& rowsAbove() const { return m_rowsAbove; }
    const QList<csv::Record>& firstRows() const { return m_firstRows; }
    qint64 rowCount() const { return m_rowCount; }

    // The sheet read, every sheet of the workbook, those that hold data and those that hold
    // values but no header (not read); all empty for a CSV file.
    const QString& sheet() const { return m_sheet; }
    const QStringList& sheets() const { return m_sheets; }
    const QStringList& dataSheets() const { return m_dataSheets; }
    const QStringList& sheetsWithoutHeader() const { return m_sheetsWithoutHeader; }
    // More than one sheet holds data and the options named none: the load refuses the file
    // until a sheet is chosen.
    bool sheetChoiceNeeded() const { return m_sheetChoiceNeeded; }

    // The rows below the header the sheet hides (their numbers, in order).
    const QList<qint64>& hiddenRows() const { return m_hiddenRows; }

    // The fields the header names, as the import matches them; a field named again by a later
    // column is left to the first.
    ColumnFields suggestedFields() const;
    // The header's columns that name no field (under suggestedFields), in order.
    QList<UnknownColumn> unknownColumns() const;

    struct Problems
    {
        QList<RowProblem> first; // by line
        qsizetype count = 0;     // of them all
    };
    // What an import under fields would refuse, by line, the first `most` of them told: rows of
    // another width than the header, line breaks and overlong values in columns going to
    // one-line fields, an empty name, and cells of loaded columns whose values the file lost (a
    // formula saved without its value, a number past the digits a spreadsheet keeps); those
    // that fixUps mend left out.
    Problems problemsUnder(const ColumnFields& fields, qsizetype most,
                           const ImportFixUps& fixUps = {}) const;

private:
    // A value that a one-line field might not take, measured.
    struct CellMeasure
    {
        qint64 valueLine; // where the value begins
        qint64 rowLine;   // where its row begins
        qsizetype lineBreaks;
        qsizetype characters;
        qsizetype spacedCharacters; // with each line break one blank
    };
    // A cell whose value was lost, found as it was read.
    struct LostCell
    {
        qint64 line;
        CellFault fault;
    };
    csv::Record m_header;
    bool m_headerFound = false;
    QList<csv::Record> m_rowsAbove;
    QString m_sheet;
    QStringList m_sheets;
    QStringList m_dataSheets;
    QStringList m_sheetsWithoutHeader;
    bool m_sheetChoiceNeeded = false;
    QList<qint64> m_hiddenRows;
    bool m_fromCsv = true;
    QList<csv::Record> m_firstRows;
    qint64 m_rowCount = 0;
    QList<record::RowProblem> m_widthFaults;
    std::vector<std::vector<CellMeasure>> m_oneLineFaults; // by column
    std::vector<std::vector<qint64>> m_emptyLines;         // by column: rows it holds nothing in
    std::vector<std::vector<LostCell>> m_lostCells;        // by column
};

// A row of a file that is a firm the registry holds already: the line it begins on, its name
// as it would be added, and the record it duplicates with that record's name.
struct DuplicateRow
{
    qint64 line = 0;
    QString name;
    RegistryMatch match;
    QString recordName;
};

struct DuplicateRows
{
    QList<DuplicateRow> first; // by line
    qsizetype count = 0;       // of them all
};

// The rows of the file at path, read as options say, its columns fed to fields and mended by
// fixUps, that are a firm a record of the table file tablePath holds (RegistryMatches), the
// first `most` of them told; rows an import would refuse are not looked at. Advances progress
// row by row. Reads a private copy of the table; throws RegistryError naming the file for a
// fault of either file.
DuplicateRows registryDuplicates(const QString& tablePath, const QString& path,
                                 const ColumnFields& fields, const ImportFixUps& fixUps,
                                 qsizetype most, Progress* progress = nullptr,
                                 const ImportOptions& options = {});

// Appends the records of the file at path, read as options say, to the organization table of the
// existing file tablePath, each row's columns fed to fields (as wide as the header; each field
// fed by one column at most; the name by one), all of them or, on any fault, none. Advances
// progress record by record, of expectedRows when known (0: not known); Cancelled from it
// leaves the table as it was. Values fixUps mend are taken in mended. With skipped, the rows
// that are a firm the table held before the import (as registryDuplicates finds them, in the
// import's own transaction) are left out and told there, the first `most` of them. Returns the
// number of records added.
qint64 importRecords(const QString& tablePath, const QString& path, const ColumnFields& fields,
                     Progress* progress = nullptr, qint64 expectedRows = 0,
                     const ImportFixUps& fixUps = {}, DuplicateRows* skipped = nullptr,
                     qsizetype most = 0, const ImportOptions& options = {});

} // namespace registry
