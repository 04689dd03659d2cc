#include "ui/RecordView.h"

#include "store/RecordRules.h"
#include "ui/kit/Button.h"
#include "ui/kit/Label.h"
#include "ui/kit/LabeledEdit.h"
#include "ui/kit/MemoEdit.h"

namespace windows {

kit::Label* makeLabel(const QString& caption, QPoint position, QWidget* parent)
{
    auto* label = new kit::Label(caption, parent);
    label->move(position);
    return label;
}

kit::LabeledEdit* makeEdit(const QString& caption, QRect geometry, QWidget* parent)
{
    auto* edit = new kit::LabeledEdit(caption, parent);
    edit->setGeometry(geometry);
    edit->setTypingLimit(record::kLineCharacters);
    return edit;
}

kit::MemoEdit* makeMemo(QRect geometry, QWidget* parent)
{
    auto* memo = new kit::MemoEdit(parent);
    memo->setGeometry(geometry);
    // Both memos, Rek and Prim, take as many typed characters.
    memo->setTypingLimit(record::kFields[2].size);
    return memo;
}

kit::Button* makeButton(const QString& caption, const QPixmap& picture, QRect geometry,
                        QWidget* parent)
{
    auto* button = new kit::Button(caption, parent);
    button->setPicture(picture.toImage());
    button->setGeometry(geometry);
    return button;
}

} // namespace windows
