#include "ui/kit/Label.h"

#include "ui/kit/Fonts.h"

namespace kit {

Label::Label(const QString& caption, QWidget* parent) : QLabel(parent)
{
    setFont(defaultFont());
    setTextFormat(Qt::PlainText);
    setCaption(caption);
}

void Label::setCaption(const QString& caption)
{
    setText(caption);
    adjustSize();
}

} // namespace kit
