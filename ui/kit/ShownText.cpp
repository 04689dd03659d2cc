#include "ui/kit/ShownText.h"

#include "text/Characters.h"
#include "ui/kit/EventEntry.h"
#include "ui/kit/MessageBoxes.h"

#include <QEvent>
#include <QLabel>

namespace kit {

namespace {

// Where the text's kShownLines-th line ends, or its size.
qsizetype linesEnd(const QString& text)
{
    qsizetype lines = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' ||
            (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n'))) {
            if (++lines == kShownLines)
                return text[i] == u'\n' && i > 0 && text[i - 1] == u'\r' ? i - 1 : i;
        }
    }
    return text.size();
}

// Holds a cut label's whole text and shows it on a double click.
class WholeText : public QObject
{
public:
    WholeText(QLabel* label, const QString& text) : QObject(label), m_label(label), m_text(text)
    {
        setObjectName(QStringLiteral("kitWholeText"));
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && event->type() == QEvent::MouseButtonDblClick) {
            runHandler([this] { tell(m_label, m_label->window()->windowTitle(), m_text); });
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLabel* m_label;
    QString m_text;
};

} // namespace

namespace {

// How much of text shownPart keeps: all of it, or less.
qsizetype shownSize(const QString& text, qsizetype most)
{
    // A character is at most two UTF-16 units: the cut never needs more of a long text, and
    // never looks at the rest of it.
    QString head = text.left(2 * most + 2);
    head.truncate(linesEnd(head));
    return characters::cut(head, most).size();
}

} // namespace

QString shownPart(const QString& text, qsizetype most)
{
    const qsizetype size = shownSize(text, most);
    return size == text.size() ? text : text.left(size) + u'…';
}

bool isCut(const QString& text, qsizetype most)
{
    return shownSize(text, most) != text.size();
}

void setShownText(QLabel* label, const QString& text)
{
    delete label->findChild<QObject*>(QStringLiteral("kitWholeText"), Qt::FindDirectChildrenOnly);
    label->setText(shownPart(text));
    if (!isCut(text)) {
        label->setToolTip({});
        return;
    }
    label->setToolTip(QStringLiteral("Показано начало текста: щёлкните дважды, чтобы увидеть его "
                                     "целиком."));
    new WholeText(label, text);
}

} // namespace kit
