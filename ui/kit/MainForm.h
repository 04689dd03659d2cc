#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace kit {

class StatusBar;

// A program's main window. Controls are children of client() placed at pixel positions
// relative to the client area's top-left corner, below the menu bar. The window keeps the
// client size it was given: a resize asked for by dragging the frame is replaced by the
// present size.
//
// The first MainForm created becomes the program's main form (the one dialogs placed
// OverMainForm centre over) for as long as it exists.
class MainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainForm(QWidget* parent = nullptr);

    // The program's main form, or nullptr when none exists.
    static MainForm* mainForm();

    // The parent of the window's controls.
    QWidget* client() const { return m_client; }

    // The client area: the controls' area plus the status bar, if one is attached,
    // along its bottom edge; the menu bar lies outside it. Either order of setClientSize
    // and attachStatusBar gives the same window.
    void setClientSize(int width, int height);
    QSize clientSize() const { return m_clientSize; }

    // Puts the bar into the window's status bar slot along the bottom of the client area.
    // The bar keeps the height it has then (its fixed height, else its size hint). The
    // window takes ownership.
    void attachStatusBar(StatusBar* bar);

    // Places the window's outer (frame) top-left corner at x, y on the screen, before the
    // window is first shown; where the screen's available area cannot hold the frame there,
    // the window is moved the least needed to bring it inside (never resized). Call it when
    // the window's parts (client size, status bar, menus) are in place.
    void moveOuter(int x, int y);

    // The top-left corner that moves `frame` the least needed to bring it inside `area`: its
    // own where it is inside. Where it is wider than the area its right edge goes on the
    // area's, since a window's commands and close box sit on the right; where it is taller,
    // its top goes on the area's, so that the title bar and menus stay on the screen.
    static QPoint fittedPosition(const QRect& frame, const QRect& area);

private:
    void applyClientSize();

    QWidget* m_client;
    StatusBar* m_statusBar = nullptr;
    QSize m_clientSize;
};

} // namespace kit
