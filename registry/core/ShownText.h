#pragma once

#include <QString>
#include <QStringView>

namespace registry {

// Text taken from a file, made safe to put in a message for a terminal or a window: control
// characters (C0, DEL, C1; line breaks and tabs among them), the marks that turn text around
// (U+202A to U+202E, U+2066 to U+2069) and the line and paragraph separators are shown as
// \xHH or \u{HHHH}, and a backslash as two, so that nothing from the file moves the cursor,
// starts an escape sequence or rearranges the message. Everything else is as it is.
QString shownText(QStringView text);

// A whole message for a terminal, whatever text of a file or the table it holds: the same
// characters shown as shownText shows them, except the message's own line breaks and tabs and
// a backslash, which stay as they are. Every message of the table tool passes through it last.
QString shownMessage(QStringView message);

} // namespace registry
