#pragma once

#include <QString>
#include <QStringView>
#include <QTextBoundaryFinder>

// How the program counts and cuts a text's characters, for every limit it sets ("at most 50
// characters"): a character is a Unicode code point, a surrogate pair counting once and a lone
// surrogate once; a cut never parts what reads as one character (a surrogate pair, a letter
// and its combining marks, CR LF). QtCore only and header-only, so that the store and the
// control layer share it without either linking the other.
namespace characters {

inline qsizetype count(QStringView text)
{
    qsizetype result = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()))
            ++result;
    }
    return result;
}

// The longest beginning of text of at most `most` characters that ends where a character the
// reader sees ends: a cut that would part a letter from its combining mark falls before the
// letter.
inline QString cut(const QString& text, qsizetype most)
{
    if (text.size() <= most)
        return text; // a UTF-16 unit is at most one character
    if (most <= 0)
        return QString();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    qsizetype counted = 0;
    for (qsizetype next = graphemes.toNextBoundary(); next > 0; next = graphemes.toNextBoundary()) {
        counted += count(QStringView(text).sliced(end, next - end));
        if (counted > most)
            break;
        end = next;
    }
    return text.left(end);
}

} // namespace characters
