#pragma once

#include "registry/core/Organization.h"

#include <QString>

// The organization table as an XLSX workbook, for the spreadsheet of an office that prefers one
// to CSV. Failures throw registry::RegistryError naming the table and the reason.
namespace registry {

class OutputFile;
class Progress;

// A spreadsheet cell holds at most this many characters (UTF-16 code units).
inline constexpr qsizetype kXlsxCellLength = 32767;

// Writes the whole table to out as one worksheet: a bold header row that stays in view while
// the rows scroll, then every record in table order. Every value is a text cell, so no value
// is ever taken for a formula or a number and none needs a guard; columns are as wide as their
// content (up to a limit), requisites and notes wrap, their line breaks LF as spreadsheets write
// them. Memory stays flat however large the table: rows go to a temporary file as they are
// written. Does not commit out. Reports records done of the table's to progress; a cancel
// throws Cancelled with out not committed and the workbook's temporary folder removed.
void exportXlsx(const QString& tablePath, ColumnHeader header, OutputFile& out,
                Progress* progress = nullptr);

} // namespace registry
