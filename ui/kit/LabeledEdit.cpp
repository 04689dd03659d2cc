#include "ui/kit/LabeledEdit.h"

#include "text/Characters.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Label.h"
#include "ui/kit/PlainText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QValidator>
#include <limits>

namespace kit {

// Refuses a user's change that makes the text longer than the typing limit, or than the
// text was before the change when that was longer already. A change by the program
// (setText, clear) clears the edit's undo history before it is validated, and is always
// accepted: refusing it would leave QLineEdit believing its text invalid, after which it
// undoes no refused edit at all.
class LabeledEdit::LimitValidator : public QValidator
{
public:
    explicit LimitValidator(LabeledEdit& edit) : QValidator(&edit), m_edit(edit) {}

    State validate(QString& input, int& /*position*/) const override
    {
        if (m_edit.m_typingLimit <= 0 || !m_edit.isUndoAvailable())
            return Acceptable;
        const int ceiling = qMax(m_edit.m_typingLimit, m_edit.m_lengthBeforeChange);
        return characters::count(input) <= ceiling ? Acceptable : Invalid;
    }

private:
    LabeledEdit& m_edit;
};

LabeledEdit::LabeledEdit(const QString& caption, QWidget* parent)
    : QLineEdit(parent), m_label(new Label(caption, parent))
{
    Q_ASSERT(parent);
    setFont(defaultFont());
    // QLineEdit would cut a text set by the program at 32767 characters; such a text is
    // shown whole, and the typing limit is the validator's alone.
    setMaxLength(std::numeric_limits<int>::max());
    setValidator(new LimitValidator(*this));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_lengthBeforeChange = static_cast<int>(characters::count(text));
    });
    placeLabel();
}

void LabeledEdit::setTypingLimit(int limit)
{
    m_typingLimit = limit;
}

void LabeledEdit::keyPressEvent(QKeyEvent* event)
{
    // A pasted text is cut at its first line break and then to the room left, as typing
    // would stop there.
    if (m_typingLimit > 0 && event->matches(QKeySequence::Paste) && !isReadOnly()) {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        if (const QMimeData* carried = clipboard ? clipboard->mimeData() : nullptr) {
            const QString text = pastedText(*carried);
            insert(
                fitting(text.left(text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]"))))));
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

QString LabeledEdit::fitting(const QString& text) const
{
    const int ceiling = qMax(m_typingLimit, m_lengthBeforeChange);
    return characters::cut(text,
                           ceiling - (m_lengthBeforeChange - characters::count(selectedText())));
}

void LabeledEdit::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    placeLabel();
}

void LabeledEdit::placeLabel()
{
    m_label->move(x(), y() - m_label->height() - 3);
}

} // namespace kit
