#include "ui/kit/MenuItem.h"

#include "ui/kit/EventEntry.h"
#include "ui/kit/Picture.h"

#include <QIcon>

namespace kit {

MenuItem::MenuItem(const QString& caption, QObject* parent) : QAction(parent), m_caption(caption)
{
    updateText();
    connect(this, &QAction::triggered, this, [this] { runHandler(m_handler); });
}

void MenuItem::setShortcutText(const QString& shortcutText)
{
    m_shortcutText = shortcutText;
    updateText();
}

void MenuItem::setPicture(const QImage& picture)
{
    setIcon(QIcon(transparentPicture(picture)));
}

void MenuItem::onClick(std::function<void()> handler)
{
    m_handler = std::move(handler);
}

void MenuItem::Click()
{
    if (m_handler)
        m_handler();
}

void MenuItem::updateText()
{
    // "&&" shows one '&' and marks no letter; a menu shows what follows a tab right-aligned
    // in its shortcut column.
    QString text = m_caption;
    text.replace(u'&', QStringLiteral("&&"));
    if (!m_shortcutText.isEmpty())
        text += u'\t' + m_shortcutText;
    setText(text);
}

} // namespace kit
