#include "registry/core/ShownText.h"

#include <algorithm>

namespace registry {

namespace {

bool needsShowing(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029 || c == u'\\';
}

void appendShown(QString& shown, char16_t code)
{
    if (code == u'\\') {
        shown += QLatin1String("\\\\");
    } else if (code <= 0xFF) {
        shown += QStringLiteral("\\x%1").arg(code, 2, 16, QChar(u'0'));
    } else {
        shown += QStringLiteral("\\u{%1}").arg(code, 4, 16, QChar(u'0'));
    }
}

} // namespace

QString shownText(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (!needsShowing(code)) {
            shown += c;
        } else {
            appendShown(shown, code);
        }
    }
    return shown;
}

QString shownMessage(QStringView message)
{
    const auto staysAsItIs = [](QChar c) {
        const char16_t code = c.unicode();
        return !needsShowing(code) || code == u'\n' || code == u'\t' || code == u'\\';
    };
    if (std::all_of(message.begin(), message.end(), staysAsItIs)) {
        return message.toString();
    }
    QString shown;
    shown.reserve(message.size() + 8);
    for (const QChar c : message) {
        if (staysAsItIs(c)) {
            shown += c;
        } else {
            appendShown(shown, c.unicode());
        }
    }
    return shown;
}

} // namespace registry
