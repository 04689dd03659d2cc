#include "ui/kit/NameMatcher.h"

#include "base/StoredText.h"

namespace kit {

namespace {

constexpr char32_t NotWellFormed = 0xFFFFFFFF;

// The well-formed UTF-8 code point at `at` (which is before `end`), moving `at` past it;
// NotWellFormed for an overlong, truncated or surrogate sequence or a byte that starts none,
// where QString puts replacement characters instead.
char32_t nextCodePoint(const unsigned char*& at, const unsigned char* end)
{
    const unsigned char lead = *at;
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    std::ptrdiff_t length = 0;
    char32_t codePoint = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        least = 0x10000;
    } else {
        return NotWellFormed;
    }
    if (end - at < length)
        return NotWellFormed;
    for (std::ptrdiff_t i = 1; i < length; ++i) {
        if ((at[i] & 0xC0) != 0x80)
            return NotWellFormed;
        codePoint = (codePoint << 6) | (at[i] & 0x3F);
    }
    if (codePoint < least || codePoint > QChar::LastValidCodePoint || QChar::isSurrogate(codePoint))
        return NotWellFormed;
    at += length;
    return codePoint;
}

// A UTF-16 unit folded as Qt::CaseInsensitive folds it: a low surrogate after a high one
// folds as the pair's code point, any other unit as itself. ASCII letters fold to lower case
// and nothing else of ASCII changes, as the Unicode tables say.
char32_t folded(char16_t unit, char16_t previous)
{
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit;
    if (QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(previous))
        return QChar::toCaseFolded(QChar::surrogateToUcs4(previous, unit));
    return QChar::toCaseFolded(char32_t(unit));
}

} // namespace

NameMatcher::NameMatcher(const QString& text, Kind kind) : m_text(text), m_kind(kind)
{
    m_units.reserve(static_cast<std::size_t>(text.size()));
    char16_t previous = 0;
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        m_units.push_back(kind == Kind::BeginsWithIgnoringCase ? folded(unit, previous) : unit);
        previous = unit;
    }
}

bool NameMatcher::matches(QByteArrayView utf8) const
{
    const auto* at = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = at + utf8.size();
    const bool ignoreCase = m_kind == Kind::BeginsWithIgnoringCase;
    const std::size_t wanted = m_units.size();
    std::size_t compared = 0;
    char16_t previous = 0;
    bool pairSplit = false; // the text ended inside a surrogate pair of the name
    while (compared < wanted) {
        if (at == end)
            return false; // the name is shorter
        const char32_t codePoint = nextCodePoint(at, end);
        if (codePoint == NotWellFormed)
            return matchesDecoded(utf8);
        char16_t units[2] = {static_cast<char16_t>(codePoint), 0};
        int count = 1;
        if (QChar::requiresSurrogates(codePoint)) {
            units[0] = QChar::highSurrogate(codePoint);
            units[1] = QChar::lowSurrogate(codePoint);
            count = 2;
        }
        for (int u = 0; u < count; ++u) {
            if (compared == wanted) {
                pairSplit = true;
                break;
            }
            const char32_t unit = ignoreCase ? folded(units[u], previous) : units[u];
            previous = units[u];
            if (unit != m_units[compared++])
                return false;
        }
    }
    return m_kind != Kind::Equals || (at == end && !pairSplit);
}

bool NameMatcher::matchesDecoded(QByteArrayView utf8) const
{
    const QString name = storedText(utf8);
    switch (m_kind) {
    case Kind::BeginsWith:
        return name.size() >= m_text.size() && QStringView(name).first(m_text.size()) == m_text;
    case Kind::BeginsWithIgnoringCase:
        return m_text.isEmpty() || name.startsWith(m_text, Qt::CaseInsensitive);
    case Kind::Equals:
        return name == m_text;
    }
    return false;
}

} // namespace kit
