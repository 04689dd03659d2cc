#pragma once

#include <QByteArrayView>

// Takes `bytes` as a CSV file given to import: imports it into an empty table file through
// import's own streaming reader (pieces of 64 KiB), which must take no file that the whole
// file parsed at once refuses and as many records as that finds; then decodes it as import
// does (byte-order marks, UTF-8, windows-1251, UTF-8 with faults), finds the delimiter and
// parses it whole. A malformed file
// may be refused with csv::ParseError or a decoding fault; that is an answer. Every record
// parsed must then come back unchanged through the writer (each value written as export writes
// it and read again), the header's titles may name only fields that exist, and each value's
// line breaks must become CR LF one for one, as a memo's do. Any other failure, or a value
// that does not come back, leaves as an exception.
void walkCsvText(QByteArrayView bytes);
