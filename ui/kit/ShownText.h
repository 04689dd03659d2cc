#pragma once

#include <QString>

class QLabel;

// A bounded part of any value for a window to lay out: a label, a list's cell or a message box
// given a name of a million characters, or a file's whole text in one line, would spend seconds
// laying it out or exhaust the memory for its glyphs. The part shown ends with "…"; the whole
// text stays to be had on demand.
namespace kit {

// The most characters, and lines, a window lays out of one value.
inline constexpr qsizetype kShownCharacters = 1000;
inline constexpr qsizetype kShownLines = 20;

// The beginning of text a window lays out: at most `most` characters (never parting one the
// reader sees as one) and kShownLines lines, with "…" where it was cut.
QString shownPart(const QString& text, qsizetype most = kShownCharacters);
// Whether shownPart cuts text.
bool isCut(const QString& text, qsizetype most = kShownCharacters);

// Sets label to shownPart(text). When that is cut, its tooltip says so and a double click
// shows the whole text in a box of the Russian flavour (its details).
void setShownText(QLabel* label, const QString& text);

} // namespace kit
