#pragma once

#include <QString>
#include <QStringView>

namespace kit {

// The number of Unicode characters in the text (a surrogate pair counts once).
int characterCount(QStringView text);

// The text with every line break written as Qt writes it, one LF: CR LF, a lone CR and a
// lone LF each become LF.
QString toLineFeeds(QStringView text);

// Whether the text begins with a printable character, a surrogate pair being one character:
// what a key press must carry to count as typing.
bool startsPrintable(QStringView text);

} // namespace kit
