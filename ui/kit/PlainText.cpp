#include "ui/kit/PlainText.h"

namespace kit {

int characterCount(QStringView text)
{
    int count = 0;
    for (const QChar c : text) {
        if (!c.isLowSurrogate())
            ++count;
    }
    return count;
}

QString toLineFeeds(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            result += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

bool startsPrintable(QStringView text)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    if (first.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate())
        return QChar::isPrint(QChar::surrogateToUcs4(first, text[1]));
    return first.isPrint();
}

} // namespace kit
