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

struct Decoded
{
    QString text;
    // For UTF-8 with faults: the offset of the first byte that is not part of a UTF-8
    // character; the text is then empty. -1 when the bytes decoded.
    qsizetype faultAt = -1;
};

// Decodes a text file whose encoding is not declared. A byte-order mark names UTF-8, UTF-16LE
// or UTF-16BE (and is dropped). Without one, bytes that are valid UTF-8 are UTF-8. Bytes that
// are not are windows-1251 (which decodes every byte) only when the file as a whole reads as
// it: fewer of its non-ASCII bytes form UTF-8 characters than do not. Otherwise the file is
// UTF-8 with faults, as is a file marked UTF-8 that holds a byte that is not, and faultAt
// says where the first one is.
Decoded decodeDetected(QByteArrayView bytes);

} // namespace textencoding
