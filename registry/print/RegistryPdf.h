#pragma once

#include "TableTool.h"

#include <QString>

// The registry printed: an A4 PDF with the fonts embedded, so its text is selectable and
// searchable. Needs a QGuiApplication (any platform, offscreen included) for its fonts.
// Failures throw tabletool::TableToolError.
namespace tabletool {

enum class PdfLayout
{
    List, // one line of name, address and telephones per record, column titles on every page
    Cards // every record whole, requisites and notes included; a card stays on one page when
          // it fits on one
};

// Writes the records of the table at tablePath, in the given order, to pdfPath (standard output
// for "-"), as OutputFile does: the file appears only when it is complete, and a path that is
// not a regular file, the table itself or (unless replaceDatabase) an SQLite database is
// refused. Every page is headed "Реестр организаций" with the table
// file's folder and the date, and numbered "стр. N из M".
void writePdf(const QString& tablePath, const QString& pdfPath, PdfLayout layout,
              RecordOrder order = RecordOrder::Table, bool replaceDatabase = false);

} // namespace tabletool
