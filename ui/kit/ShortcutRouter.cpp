#include "ui/kit/ShortcutRouter.h"

#include "ui/kit/EventEntry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace kit {

ShortcutRouter::ShortcutRouter(QWidget* window) : QObject(window), m_window(window)
{
    qApp->installEventFilter(this);
}

ShortcutRouter::~ShortcutRouter()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void ShortcutRouter::addShortcut(const QKeySequence& key,
                                 std::function<void(QWidget* focused)> handler)
{
    Q_ASSERT(key.count() == 1);
    m_routes.push_back({key[0], std::move(handler)});
}

const ShortcutRouter::Route* ShortcutRouter::routeFor(QObject* watched, QEvent* event) const
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return nullptr;
    if (!watched->isWidgetType() || !m_window || QApplication::activeWindow() != m_window ||
        QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return nullptr;
    if (static_cast<QWidget*>(watched)->window() != m_window)
        return nullptr;
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers =
        keyEvent->modifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QKeyCombination pressed(modifiers, static_cast<Qt::Key>(keyEvent->key()));
    for (const Route& route : m_routes) {
        if (route.key == pressed)
            return &route;
    }
    return nullptr;
}

bool ShortcutRouter::eventFilter(QObject* watched, QEvent* event)
{
    const Route* route = routeFor(watched, event);
    if (!route)
        return false;
    // Claiming the override keeps any shortcut of Qt's own from taking the key first; the
    // key press that follows is ours.
    event->accept();
    if (event->type() == QEvent::KeyPress) {
        auto* focused = static_cast<QWidget*>(watched);
        const auto handler = route->handler;
        runHandler([&] { handler(focused); });
    }
    return true;
}

} // namespace kit
