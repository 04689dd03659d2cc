#include "registry/core/ShownText.h"

namespace registry {

namespace {

bool needsShowing(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029 || c == u'\\';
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
        } else if (code == u'\\') {
            shown += QLatin1String("\\\\");
        } else if (code <= 0xFF) {
            shown += QStringLiteral("\\x%1").arg(code, 2, 16, QChar(u'0'));
        } else {
            shown += QStringLiteral("\\u{%1}").arg(code, 4, 16, QChar(u'0'));
        }
    }
    return shown;
}

} // namespace registry
