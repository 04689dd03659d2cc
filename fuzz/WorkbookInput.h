#pragma once

#include <QByteArrayView>

// Takes `bytes` as a workbook given to import, in one of two ways. Bytes that begin with "@@"
// are the parts of a zip archive, each "@@NAME\n" and its content up to the next "\n@@", zipped
// here with their checksums right, so that a fuzzer's changes reach the XML itself; any other
// bytes are the workbook file as they stand. The file is then read three ways, as import reads
// it: row by row through the workbook reader, surveyed as the desk surveys it before choosing
// the fields, and imported into an empty table file under the fields the survey suggests.
// A refusal of the file (registry::RegistryError, or csv::ParseError from the reader) is an
// answer. The three must agree: the survey reads the file exactly when the reader does, and
// counts the rows after the header; the import takes the file exactly when the survey finds
// no problem under those fields (and one of them goes to a field), and then every row. Any
// other failure, or a disagreement, leaves as an exception.
void walkWorkbook(QByteArrayView bytes);
