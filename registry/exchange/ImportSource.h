#pragma once

#include "registry/core/Organization.h"
#include "registry/duplicates/Duplicates.h"
#include "registry/exchange/Csv.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Taking records in from a file an office's spreadsheet saves: a CSV file or the first sheet of
// an XLSX or ODS workbook. The command line's import matches the header to fields by itself;
// the desk lets the user look at the rows and choose each column's field first. Both read and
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

// The rows of a file to import: a CSV file, its encoding and delimiter detected, or an XLSX or
// ODS workbook's first sheet (see WorkbookReader), recognised by content. The first row, the
// header, is read on opening. A fault of the file throws RegistryError, one of its text or of
// a row csv::ParseError with the row's line.
class ImportSource
{
public:
    explicit ImportSource(const QString& path);
    ~ImportSource();
    ImportSource(const ImportSource&) = delete;
    ImportSource& operator=(const ImportSource&) = delete;

    const csv::Record& header() const { return m_header; }
    // The next row after the header, or nothing at the end.
    std::optional<csv::Record> next();
    // A CSV file's records may span lines; a workbook's row is one line. Values of either may
    // come guarded against formulas (csv::unguard), a workbook's where a spreadsheet saved one
    // of our CSV files as a workbook.
    bool isCsv() const;

    // The fields the header's titles name (record::fieldNamedBy), as the import takes them: a
    // column naming no field is told through warn and not loaded. Throws csv::ParseError when two
    // columns name one field, or none names any.
    ColumnFields matchedFields(const std::function<void(const QString&)>& warn) const;

    // The organization a row makes with its columns fed to fields: a memo's line breaks become
    // CR LF, as the program writes them. A row of another width than the header, a line break
    // in another field and a value longer than such a field holds throw csv::ParseError with
    // the line, unless fixUps mend them.
    Organization organizationOf(const csv::Record& row, const ColumnFields& fields,
                                const ImportFixUps& fixUps = {}) const;

    class File; // a CSV file or a workbook, in the source

private:
    std::unique_ptr<File> m_file;
    csv::Record m_header;
};

// A problem a row would bring to an import: the line it is found on, and what is wrong.
struct RowProblem
{
    int line = 0;
    QString text;
};

// One reading of a whole file, for choosing its fields before it is imported: its header, its
// first rows, how many rows it has, and what in each column a one-line field cannot take, so
// that the problems of any choice of fields are known without reading the file again.
class ImportSurvey
{
public:
    // Reads the file at path, keeping its first keptRows rows; advances progress row by row
    // (the total not known). A fault of the file throws RegistryError naming the file and the
    // line.
    ImportSurvey(const QString& path, int keptRows, Progress* progress = nullptr);

    const csv::Record& header() const { return m_header; }
    const QList<csv::Record>& firstRows() const { return m_firstRows; }
    qint64 rowCount() const { return m_rowCount; }

    // The fields the header names, as the import matches them; a field named again by a later
    // column is left to the first.
    ColumnFields suggestedFields() const;

    struct Problems
    {
        QList<RowProblem> first; // by line
        qsizetype count = 0;     // of them all
    };
    // What an import under fields would refuse, by line, the first `most` of them told: rows of
    // another width than the header, and line breaks and overlong values in columns going to
    // one-line fields, those that fixUps mend left out.
    Problems problemsUnder(const ColumnFields& fields, qsizetype most,
                           const ImportFixUps& fixUps = {}) const;

private:
    // A value that a one-line field might not take, measured.
    struct CellMeasure
    {
        int valueLine; // where the value begins
        int rowLine;   // where its row begins
        qsizetype lineBreaks;
        qsizetype characters;
        qsizetype spacedCharacters; // with each line break one blank
    };
    csv::Record m_header;
    bool m_fromCsv = true;
    QList<csv::Record> m_firstRows;
    qint64 m_rowCount = 0;
    QList<record::RowProblem> m_widthFaults;
    std::vector<std::vector<CellMeasure>> m_oneLineFaults; // by column
};

// A row of a file that is a firm the registry holds already: the line it begins on, its name
// as it would be added, and the record it duplicates with that record's name.
struct DuplicateRow
{
    int line = 0;
    QString name;
    RegistryMatch match;
    QString recordName;
};

struct DuplicateRows
{
    QList<DuplicateRow> first; // by line
    qsizetype count = 0;       // of them all
};

// The rows of the file at path, its columns fed to fields and mended by fixUps, that are a firm
// a record of the table file tablePath holds (RegistryMatches), the first `most` of them told;
// rows an import would refuse are not looked at. Advances progress row by row. Reads a private
// copy of the table; throws RegistryError naming the file for a fault of either file.
DuplicateRows registryDuplicates(const QString& tablePath, const QString& path,
                                 const ColumnFields& fields, const ImportFixUps& fixUps,
                                 qsizetype most, Progress* progress = nullptr);

// Appends the records of the file at path to the organization table of the existing file
// tablePath, each row's columns fed to fields (as wide as the header; each field fed by one
// column at most, one at least), all of them or, on any fault, none. Advances progress record
// by record, of expectedRows when known (0: not known); Cancelled from it leaves the table as
// it was. Values fixUps mend are taken in mended. With skipped, the rows that are a firm the
// table held before the import (as registryDuplicates finds them, in the import's own
// transaction) are left out and told there, the first `most` of them. Returns the number of
// records added.
int importRecords(const QString& tablePath, const QString& path, const ColumnFields& fields,
                  Progress* progress = nullptr, qint64 expectedRows = 0,
                  const ImportFixUps& fixUps = {}, DuplicateRows* skipped = nullptr,
                  qsizetype most = 0);

} // namespace registry
