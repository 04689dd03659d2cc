#include "ui/kit/PlainText.h"

#include <QMimeData>

namespace kit {

QString pastedText(const QMimeData& data)
{
    QString text = data.text();
    for (const QString& format :
         {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain")}) {
        if (!data.hasFormat(format))
            continue;
        // Put back only the mark that decoding the bytes took away.
        const QByteArray bytes = data.data(format);
        if (bytes.startsWith("\xEF\xBB\xBF") && text == QString::fromUtf8(bytes))
            text.prepend(QChar(0xFEFF));
        break;
    }
    return text;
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
