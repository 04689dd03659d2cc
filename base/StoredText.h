#pragma once

#include <QByteArrayView>
#include <QString>

// A text read from the table. QString::fromUtf8 drops a leading U+FEFF as a byte-order mark,
// but a stored text passes unchanged, so the mark it drops is put back.
inline QString storedText(QByteArrayView utf8)
{
    QString text = QString::fromUtf8(utf8);
    if (utf8.startsWith("\xEF\xBB\xBF"))
        text.prepend(QChar(0xFEFF));
    return text;
}
