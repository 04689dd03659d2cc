#include "ui/kit/MainForm.h"

#include "ui/kit/Fonts.h"
#include "ui/kit/FramePlacement.h"
#include "ui/kit/StatusBar.h"

#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>

namespace kit {

namespace {

QPointer<MainForm>& theMainForm()
{
    static QPointer<MainForm> form;
    return form;
}

} // namespace

MainForm::MainForm(QWidget* parent) : QMainWindow(parent), m_client(new QWidget(this))
{
    setFont(defaultFont());
    setCentralWidget(m_client);
    // The window's size follows its parts (menu bar, client widget, status bar), each of
    // fixed height and the client of fixed width, so no other size can be given to it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    if (!theMainForm())
        theMainForm() = this;
}

MainForm* MainForm::mainForm()
{
    return theMainForm();
}

void MainForm::setClientSize(int width, int height)
{
    m_clientSize = QSize(width, height);
    applyClientSize();
}

void MainForm::attachStatusBar(StatusBar* bar)
{
    m_statusBar = bar;
    setStatusBar(bar);
    applyClientSize();
}

void MainForm::moveOuter(int x, int y)
{
    // A window's position is that of its frame, but on X11 a move made while the fixed-size
    // layout still has to resize the window is taken for the inside: settle the size first.
    layout()->activate();
    const QPoint place(x, y);
    placeFrame(this, [this, place](const QSize& frameSize) {
        const QScreen* screen = QGuiApplication::screenAt(place);
        if (!screen)
            screen = this->screen();
        return screen ? fittedPosition(QRect(place, frameSize), screen->availableGeometry())
                      : place;
    });
}

QPoint MainForm::fittedPosition(const QRect& frame, const QRect& area)
{
    // Across, the right edge is brought in last, so that it wins where the frame is wider than
    // the area; down, the top edge is, so that it wins where the frame is taller.
    return {qMin(area.right() - frame.width() + 1, qMax(area.left(), frame.left())),
            qMax(area.top(), qMin(frame.top(), area.bottom() - frame.height() + 1))};
}

void MainForm::applyClientSize()
{
    if (!m_clientSize.isValid())
        return;
    int barHeight = 0;
    if (m_statusBar) {
        barHeight = qBound(m_statusBar->minimumHeight(), m_statusBar->sizeHint().height(),
                           m_statusBar->maximumHeight());
        m_statusBar->setFixedHeight(barHeight);
    }
    m_client->setFixedSize(m_clientSize.width(), qMax(0, m_clientSize.height() - barHeight));
}

} // namespace kit
