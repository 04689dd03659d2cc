#include "ui/kit/Button.h"

#include "ui/kit/EventEntry.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Picture.h"

#include <QIcon>
#include <QKeyEvent>

namespace kit {

Button::Button(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    setFont(defaultFont());
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { runHandler(m_handler); });
}

void Button::setPicture(const QImage& picture)
{
    setIcon(QIcon(transparentPicture(picture)));
    setIconSize(picture.size());
}

void Button::onClick(std::function<void()> handler)
{
    m_handler = std::move(handler);
}

void Button::Click()
{
    if (m_handler)
        m_handler();
}

void Button::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

} // namespace kit
