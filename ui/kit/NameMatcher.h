#pragma once

#include <QByteArrayView>
#include <QString>
#include <vector>

namespace kit {

// A text sought among names held as UTF-8, prepared once for a whole scan. For the bytes of a
// name, matches() answers what QString's comparison of the decoded name (a leading U+FEFF
// kept) with the text answers, without building a string: a well-formed name is compared
// unit by unit as it is decoded, letter case folded per code point exactly as
// Qt::CaseInsensitive folds it; a name holding a byte sequence that is not well-formed UTF-8
// is decoded whole, as QString decodes it, and compared as a string.
class NameMatcher
{
public:
    enum class Kind
    {
        BeginsWith,             // the name's first units are the text's, unit for unit
        BeginsWithIgnoringCase, // the same, letter case ignored
        Equals,                 // the name is the text, unit for unit
    };

    // An empty text begins every name.
    NameMatcher(const QString& text, Kind kind);

    bool matches(QByteArrayView utf8) const;

private:
    bool matchesDecoded(QByteArrayView utf8) const;

    QString m_text;
    Kind m_kind;
    std::vector<char32_t> m_units; // the text's UTF-16 units, folded when case is ignored
};

} // namespace kit
