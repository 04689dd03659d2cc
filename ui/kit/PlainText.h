#pragma once

#include <QString>
#include <QStringView>

class QMimeData;

namespace kit {

// The text a paste or a drop takes from data. A display's clipboard carries text between
// programs as UTF-8, whose decoding drops a leading U+FEFF as a byte-order mark; here it is
// part of the text and is kept.
QString pastedText(const QMimeData& data);

// The text with every line break written as Qt writes it, one LF: CR LF, a lone CR and a
// lone LF each become LF.
QString toLineFeeds(QStringView text);

// Whether the text begins with a printable character, a surrogate pair being one character:
// what a key press must carry to count as typing.
bool startsPrintable(QStringView text);

} // namespace kit
