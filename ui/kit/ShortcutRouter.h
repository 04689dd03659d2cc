#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QWidget;

namespace kit {

// Routes a window's own shortcut keys before the focused control sees them. Installed as
// an application event filter; it looks at KeyPress and ShortcutOverride events for
// widgets inside `window` only while that window is the active window and no modal
// widget is open. A key that matches a registered key exactly (the same key with exactly
// the same Shift/Ctrl/Alt/Meta modifiers; keypad counts as the plain key) runs its
// handler through runHandler on KeyPress and is consumed; the focused control never
// receives it. Anything else passes untouched.
//
// Ctrl with a letter matches whatever the keyboard layout: with Ctrl held, Qt reports the
// Latin key of the same physical key (Ctrl+S under a Cyrillic layout too), so the key code
// alone is enough.
class ShortcutRouter : public QObject
{
    Q_OBJECT
public:
    // Installs itself on the application; removed again when destroyed.
    explicit ShortcutRouter(QWidget* window);
    ~ShortcutRouter() override;

    // `key` is one key combination such as QKeySequence(Qt::Key_Insert) or
    // QKeySequence(Qt::CTRL | Qt::Key_S). The handler receives the widget that had the
    // focus (the event's receiver).
    void addShortcut(const QKeySequence& key, std::function<void(QWidget* focused)> handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Route
    {
        QKeyCombination key;
        std::function<void(QWidget*)> handler;
    };

    const Route* routeFor(QObject* watched, QEvent* event) const;

    QPointer<QWidget> m_window;
    std::vector<Route> m_routes;
};

} // namespace kit
