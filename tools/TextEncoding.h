#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The two encodings a Russian office's spreadsheet reads and writes: UTF-8 and windows-1251.
// The windows-1251 table is our own, so it behaves the same with or without ICU and reports
// what it cannot hold instead of writing a substitute.
namespace textencoding {

// Appends text in windows-1251 to out. Returns the index in text of the first character the
// encoding cannot hold (nothing of it or after it is appended), or -1 when all of it fits.
// 0x98, unassigned in the encoding, stands for U+0098 both ways, as in WHATWG's table.
qsizetype appendWindows1251(QStringView text, QByteArray& out);

QString fromWindows1251(QByteArrayView bytes);

// Decodes a text file whose encoding is not declared: a byte-order mark names UTF-8, UTF-16LE
// or UTF-16BE (and is dropped); otherwise bytes that are valid UTF-8 are UTF-8 and anything
// else is windows-1251, which can decode every byte.
QString decodeDetected(QByteArrayView bytes);

} // namespace textencoding
