#include "ui/kit/MemoEdit.h"

#include "text/Characters.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/PlainText.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <limits>

namespace kit {

namespace {

// Qt separates paragraphs with U+2029 and lines within one (Shift+Enter) with U+2028; both
// are a line break the user typed.
QString withCrLf(QString text)
{
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return text;
}

bool isPlainTyping(const QKeyEvent* event)
{
    const QString text = event->text();
    return startsPrintable(text) &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool isEnter(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

MemoEdit::MemoEdit(QWidget* parent, Mode mode) : QPlainTextEdit(parent), m_mode(mode)
{
    setFont(defaultFont());
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setReadOnly(mode == Mode::ReadOnly);
}

QString MemoEdit::text() const
{
    return withCrLf(document()->toRawText());
}

void MemoEdit::setText(const QString& text)
{
    setPlainText(toLineFeeds(text));
}

void MemoEdit::setTypingLimit(int limit)
{
    m_typingLimit = limit;
}

int MemoEdit::room() const
{
    if (m_typingLimit <= 0)
        return std::numeric_limits<int>::max();
    const auto length = static_cast<int>(characters::count(text()));
    const int ceiling = qMax(m_typingLimit, length);
    return ceiling - (length - characters::count(withCrLf(textCursor().selectedText())));
}

void MemoEdit::keyPressEvent(QKeyEvent* event)
{
    if (m_mode == Mode::ReadOnly && isEnter(event)) {
        event->accept();
        return;
    }
    if (!isReadOnly() && (isEnter(event) || isPlainTyping(event))) {
        const QString insertion = isEnter(event) ? QStringLiteral("\r\n") : event->text();
        if (characters::count(insertion) > room()) {
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MemoEdit::insertFromMimeData(const QMimeData* source)
{
    // A display's clipboard may offer its text under "text/plain;charset=utf-8" alone, which
    // hasText() does not count.
    const QString pasted = pastedText(*source);
    if (m_typingLimit <= 0 && pasted == source->text()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QString insertion = toLineFeeds(pasted);
    insertion.replace(u'\n', QStringLiteral("\r\n"));
    QMimeData fitting;
    fitting.setText(toLineFeeds(characters::cut(insertion, room())));
    QPlainTextEdit::insertFromMimeData(&fitting);
}

void MemoEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    if (m_typingLimit <= 0 || commit.isEmpty()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent fitting(event->preeditString(), event->attributes());
    fitting.setCommitString(characters::cut(commit, room()), event->replacementStart(),
                            event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&fitting);
}

} // namespace kit
