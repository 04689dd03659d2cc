#pragma once

#include <QAction>
#include <QImage>
#include <functional>

namespace kit {

// An item of a menu bar or a popup menu. Its caption has no accelerator letter ('&' shows
// as itself). A shortcut text ("Ins", "Del", "Ctrl+S") is shown right of the caption
// without registering a shortcut: the window routes those keys itself (ShortcutRouter).
class MenuItem : public QAction
{
    Q_OBJECT
public:
    explicit MenuItem(const QString& caption, QObject* parent = nullptr);

    void setShortcutText(const QString& shortcutText);
    // Shown beside the caption; the colour of its lower-left pixel is drawn transparent.
    void setPicture(const QImage& picture);

    // The handler of the item. Choosing the item runs it through runHandler.
    void onClick(std::function<void()> handler);

    // The programmatic click: runs the handler synchronously, directly, so its exceptions
    // reach the caller.
    void Click();

private:
    void updateText();

    QString m_caption;
    QString m_shortcutText;
    std::function<void()> m_handler;
};

} // namespace kit
