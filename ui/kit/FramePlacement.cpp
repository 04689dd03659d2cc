#include "ui/kit/FramePlacement.h"

#include "ui/kit/MainForm.h"

#include <QEvent>
#include <QMargins>
#include <QWidget>

namespace kit {

namespace {

// Watches a placed window until its frame is known, then moves it if that frame belongs
// elsewhere. Owned by the window; goes when done, or when the window is hidden before it got
// a frame.
class FrameWatcher : public QObject
{
public:
    FrameWatcher(QWidget* window, FramePlace place)
        : QObject(window), m_window(window), m_place(std::move(place))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Hide:
            finish();
            break;
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate: // the frame may come without moving the inside
            if (hasFrame()) {
                finish();
                const QRect frame = m_window->frameGeometry();
                const QPoint place = m_place(frame.size());
                if (place != frame.topLeft())
                    m_window->move(place);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool hasFrame() const { return m_window->frameGeometry().size() != m_window->size(); }

    void finish()
    {
        m_window->removeEventFilter(this);
        deleteLater();
    }

    QWidget* m_window;
    FramePlace m_place;
};

} // namespace

void placeFrame(QWidget* window, FramePlace place)
{
    const QRect frame = window->frameGeometry();
    const bool frameKnown = frame.size() != window->size();
    // Before the window system has framed the window, a frame like the main form's.
    const MainForm* mainForm = MainForm::mainForm();
    const bool likeMainForm =
        !frameKnown && mainForm && mainForm != window && mainForm->isVisible();
    const QRect known = likeMainForm ? mainForm->frameGeometry() : frame;
    const QRect inside = likeMainForm ? mainForm->geometry() : window->geometry();
    const QMargins margins(inside.left() - known.left(), inside.top() - known.top(),
                           known.right() - inside.right(), known.bottom() - inside.bottom());
    if (frameKnown || likeMainForm) {
        // The inside placed within the frame expected: whatever the window system does with
        // the frame, the inside stays where it is put.
        const QPoint at = place(window->size().grownBy(margins));
        window->setGeometry(QRect(at + QPoint(margins.left(), margins.top()), window->size()));
    } else {
        // Nothing to go by: the position is given for the frame's, where the window system
        // puts the frame once it adds one.
        window->move(place(window->size()));
    }
    if (!frameKnown)
        new FrameWatcher(window, std::move(place));
}

} // namespace kit
