#include "registry/core/TextEncoding.h"

#include <algorithm>
#include <array>

namespace textencoding {

namespace {

// Code points of the bytes 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F in order.
constexpr std::array<char16_t, 64> kUpperHalf{
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};
constexpr char16_t kFirstLetter = 0x0410;
constexpr char16_t kLastLetter = 0x044F;

int windows1251Byte(char16_t unit)
{
    if (unit < 0x80) {
        return unit;
    }
    if (unit >= kFirstLetter && unit <= kLastLetter) {
        return 0xC0 + (unit - kFirstLetter);
    }
    for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
        if (kUpperHalf[i] == unit) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

bool startsWith(QByteArrayView bytes, std::initializer_list<unsigned char> prefix)
{
    return bytes.size() >= static_cast<qsizetype>(prefix.size()) &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                      [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
}

// The length of the UTF-8 character at the start of bytes, or 0 when none starts there:
// no overlong form, no surrogate, nothing above U+10FFFF.
qsizetype utf8CharacterLength(QByteArrayView bytes)
{
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    qsizetype length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (bytes.size() < length || at(1) < low || at(1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (at(i) < 0x80 || at(i) > 0xBF)
            return 0;
    }
    return length;
}

// How many bytes a character with this lead byte takes, 0 for a byte no character begins with.
qsizetype utf8LengthOf(unsigned char lead)
{
    return lead >= 0xC2 && lead <= 0xDF   ? 2
           : lead >= 0xE0 && lead <= 0xEF ? 3
           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                          : 0;
}

} // namespace

qsizetype appendWindows1251(QStringView text, QByteArray& out)
{
    const qsizetype start = out.size();
    out.reserve(start + text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int byte = windows1251Byte(text[i].unicode());
        if (byte < 0) {
            out.truncate(start);
            return i;
        }
        out.append(static_cast<char>(byte));
    }
    return -1;
}

QString fromWindows1251(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* to = text.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *to++ = byte < 0x80   ? QChar(byte)
                : byte < 0xC0 ? QChar(kUpperHalf[byte - 0x80])
                              : QChar(static_cast<char16_t>(kFirstLetter + (byte - 0xC0)));
    }
    return text;
}

void EncodingDetector::add(QByteArrayView piece)
{
    if (m_head.size() < 3)
        m_head += piece.first(std::min<qsizetype>(piece.size(), 3 - m_head.size()));
    if (m_carry.isEmpty()) {
        count(piece, false);
    } else {
        count(m_carry + piece.toByteArray(), false);
    }
}

void EncodingDetector::count(QByteArrayView bytes, bool last)
{
    const QByteArray kept = m_carry; // bytes may view it
    m_carry.clear();
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            if (byte == '\n' || byte == '\r') {
                endLine(m_offset + i + 1);
            }
            ++i;
            continue;
        }
        const qsizetype length = utf8LengthOf(byte);
        if (!last && length > 0 && i + length > bytes.size()) {
            m_carry = bytes.sliced(i).toByteArray(); // the rest comes with the next piece
            break;
        }
        if (length > 0 && utf8CharacterLength(bytes.sliced(i)) == length) {
            m_inCharacters += length;
            ++m_lineCharacters;
            i += length;
            continue;
        }
        if (m_firstFault < 0)
            m_firstFault = m_offset + i;
        ++m_outside;
        m_lineFaulty = true;
        ++i;
    }
    m_offset += i;
    if (last) {
        endLine(m_offset);
    }
}

void EncodingDetector::endLine(qsizetype nextLineStart)
{
    if (m_firstUtf8Line < 0 && !m_lineFaulty && m_lineCharacters >= 2) {
        m_firstUtf8Line = m_lineStart;
    }
    m_lineStart = nextLineStart;
    m_lineCharacters = 0;
    m_lineFaulty = false;
}

void EncodingDetector::settle()
{
    if (m_settled)
        return;
    count(m_carry, true);
    m_settled = true;
    const QByteArrayView head(m_head);
    if (startsWith(head, {0xFF, 0xFE})) {
        m_encoding = QStringConverter::Utf16LE;
        m_markSize = 2;
    } else if (startsWith(head, {0xFE, 0xFF})) {
        m_encoding = QStringConverter::Utf16BE;
        m_markSize = 2;
    } else if (startsWith(head, {0xEF, 0xBB, 0xBF})) {
        m_markSize = 3;
    }
}

qsizetype EncodingDetector::faultAt()
{
    settle();
    if (m_encoding != QStringConverter::Utf8 || m_firstFault < 0 || windows1251())
        return -1;
    return m_firstFault;
}

bool EncodingDetector::windows1251()
{
    settle();
    return m_markSize == 0 && m_firstFault >= 0 && m_inCharacters < m_outside;
}

qsizetype EncodingDetector::utf8LineAt()
{
    return windows1251() ? m_firstUtf8Line : -1;
}

PieceDecoder::PieceDecoder(EncodingDetector& detector)
    : m_windows1251(detector.windows1251()), m_skip(detector.markSize()),
      m_decoder(detector.encoding(), QStringConverter::Flag::ConvertInitialBom)
{}

QString PieceDecoder::decode(QByteArrayView piece)
{
    const qsizetype skipped = std::min(m_skip, piece.size());
    m_skip -= skipped;
    piece = piece.sliced(skipped);
    return m_windows1251 ? fromWindows1251(piece) : m_decoder.decode(piece);
}

Decoded decodeDetected(QByteArrayView bytes)
{
    EncodingDetector detector;
    detector.add(bytes);
    if (const qsizetype fault = detector.faultAt(); fault >= 0)
        return {QString(), fault};
    PieceDecoder decoder(detector);
    return {decoder.decode(bytes)};
}

} // namespace textencoding
