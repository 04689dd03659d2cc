#pragma once

#include <QPlainTextEdit>

namespace kit {

// A multi-line edit. Its text is exchanged with CR LF between lines: a line break the user
// typed (Enter) or the program set is one CR LF; wrapping a long line at the right edge
// adds nothing; nothing follows the last line. Lines wrap at the right edge, Tab moves the
// focus on (it types no tab character), no scroll bars are shown.
class MemoEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    enum class Mode
    {
        Editable,
        // Read-only; Enter is taken and does nothing, so it never reaches the dialog's
        // default button.
        ReadOnly,
    };

    explicit MemoEdit(QWidget* parent = nullptr, Mode mode = Mode::Editable);

    // The whole text with CR LF between lines (the text a memo field stores).
    QString Lines() const { return text(); }
    QString text() const;
    // Replaces the whole text; CR LF, a lone LF or a lone CR each start a new line.
    // Raises no handler of the program.
    void setText(const QString& text);

    // The user cannot make the text longer than `limit` characters, a line break counting
    // as two (its CR LF), by typing, pasting or dropping; text set by the program is shown
    // whole and may then be shortened but not lengthened. 0 means no limit.
    void setTypingLimit(int limit);
    int typingLimit() const { return m_typingLimit; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // How many characters (a line break counting two) may replace the selection.
    int room() const;

    Mode m_mode;
    int m_typingLimit = 0;
};

} // namespace kit
