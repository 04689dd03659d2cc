#pragma once

#include <QLineEdit>

namespace kit {

class Label;

// A single-line edit with a caption label of its own. The label is a sibling of the edit
// (same parent) and follows it while shown: same left edge, label top = edit top - label
// height - 3.
//
// text()/setText() raise no handler of the program: nothing listens to the edit's change
// signals except what the caller connects itself.
class LabeledEdit : public QLineEdit
{
    Q_OBJECT
public:
    // `parent` must not be null: it owns the label too.
    explicit LabeledEdit(const QString& caption, QWidget* parent);

    Label* label() const { return m_label; }

    // The user cannot make the text longer than `limit` characters by typing, pasting or
    // dropping; text set by the program is shown whole, longer or not, and the user may
    // then shorten it but not lengthen it. 0 means no limit.
    void setTypingLimit(int limit);
    int typingLimit() const { return m_typingLimit; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class LimitValidator;
    friend class LimitValidator;

    void placeLabel();
    // The characters of `text` that fit in place of the selection under the limit.
    QString fitting(const QString& text) const;

    Label* m_label;
    int m_typingLimit = 0;
    int m_lengthBeforeChange = 0; // the text's length before the change being validated
};

} // namespace kit
