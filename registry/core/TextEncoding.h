#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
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

// Which encoding a file's bytes are in, decided from all of them, given in pieces. A
// byte-order mark names UTF-8, UTF-16LE or UTF-16BE. Without one, bytes that are valid UTF-8
// are UTF-8. Bytes that are not are windows-1251 (which decodes every byte) only when the file
// as a whole reads as it: fewer of its non-ASCII bytes form UTF-8 characters than do not.
// Otherwise the file is UTF-8 with faults, as is a file marked UTF-8 that holds a byte that is
// not, and faultAt() says where the first one is.
class EncodingDetector
{
public:
    void add(QByteArrayView piece);
    // After the last piece: the offset of the first byte that is not UTF-8 in a file that is
    // UTF-8 otherwise, or -1.
    qsizetype faultAt();
    bool windows1251();
    // After the last piece, in a file read as windows-1251: the offset of the first line that
    // reads as UTF-8 instead (every non-ASCII byte of it part of a UTF-8 character, and at
    // least two such characters, which windows-1251 text all but never makes), or -1.
    qsizetype utf8LineAt();
    // The encoding when not windows-1251, and how many bytes of mark to skip.
    QStringConverter::Encoding encoding() const { return m_encoding; }
    qsizetype markSize() const { return m_markSize; }

private:
    void count(QByteArrayView bytes, bool last);
    void endLine(qsizetype nextLineStart);
    void settle();

    QByteArray m_head;            // the first bytes, up to a mark's length
    QByteArray m_carry;           // a character cut by the end of the last piece
    qsizetype m_offset = 0;       // of m_carry's first byte in the file
    qsizetype m_inCharacters = 0; // non-ASCII bytes that form UTF-8 characters
    qsizetype m_outside = 0;      // non-ASCII bytes that do not
    qsizetype m_firstFault = -1;
    qsizetype m_lineStart = 0;      // offset of the line being counted
    qsizetype m_lineCharacters = 0; // UTF-8 characters of more than one byte in it
    bool m_lineFaulty = false;      // whether it holds a byte outside UTF-8 characters
    qsizetype m_firstUtf8Line = -1;
    bool m_settled = false;
    QStringConverter::Encoding m_encoding = QStringConverter::Utf8;
    qsizetype m_markSize = 0;
};

// Decodes a file's bytes, given in pieces from its start, as the detector found; the mark is
// dropped and everything after it kept (a second U+FEFF included).
class PieceDecoder
{
public:
    explicit PieceDecoder(EncodingDetector& detector);
    QString decode(QByteArrayView piece);

private:
    bool m_windows1251;
    qsizetype m_skip;
    QStringDecoder m_decoder;
};

struct Decoded
{
    QString text;
    // For UTF-8 with faults: the offset of the first byte that is not part of a UTF-8
    // character; the text is then empty. -1 when the bytes decoded.
    qsizetype faultAt = -1;
};

// A whole file decoded as EncodingDetector and PieceDecoder do.
Decoded decodeDetected(QByteArrayView bytes);

} // namespace textencoding
