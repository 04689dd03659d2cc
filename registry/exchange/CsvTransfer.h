#pragma once

#include "registry/core/Organization.h"
#include "registry/exchange/ImportSource.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <functional>
#include <optional>

// Moving the organization table to and from the CSV files an office's spreadsheet opens.
// Failures throw registry::RegistryError with a message naming the file and the reason.
namespace registry {

enum class CsvEncoding
{
    Utf8,       // with a byte-order mark, which tells a spreadsheet the encoding
    Windows1251 // without one
};

struct CsvOptions
{
    CsvEncoding encoding = CsvEncoding::Utf8;
    QChar delimiter = u';';
    ColumnHeader header = ColumnHeader::Fields;
};

class OutputFile;
class Progress;

// Writes the whole table as CSV to out, record by record (memory stays flat however large the
// table): a header row of the six column names or titles, then every record in table order, lines
// ended by CR LF. A character that windows-1251 cannot hold fails the export before anything is
// written, naming the record by its position and name. Does not commit out. Reports records
// done of those to read (twice as many for windows-1251, checked before written) to progress;
// a cancel throws Cancelled with out not committed, so nothing appears.
void exportCsv(const QString& tablePath, const CsvOptions& options, OutputFile& out,
               Progress* progress = nullptr);

// Appends the records of the CSV file at csvPath to the organization table of the existing
// file tablePath, all of them or, on any fault, none. The encoding and the delimiter are
// detected. An XLSX or ODS workbook is read the same way, the rows of its sheet that holds data
// as records (see ImportSource; options name the sheet where more than one holds data, and may
// give the header's row). Header columns are matched to fields by record::fieldsNamedBy; one of
// them must name the firm's name. A column that names no field, and a sheet not read that
// holds values, are reported through warn and ignored; a field without a column stays empty.
// Line breaks in a memo become CR LF, as the program writes them; one in another field fails
// the import, unless fixUps mend it (see ImportFixUps).
// Returns the number of records added.
qint64 importCsv(const QString& tablePath, const QString& csvPath,
                 const std::function<void(const QString&)>& warn, const ImportFixUps& fixUps = {},
                 const ImportOptions& options = {});

} // namespace registry
