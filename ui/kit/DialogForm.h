#pragma once

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class QAbstractButton;

namespace kit {

// Modal results of showModal().
enum ModalResult : int
{
    ModalResultOk = 1,
    ModalResultCancel = 2
};

// Where a dialog appears the first time it is shown; later showings keep the place where
// it was when it was last hidden.
enum class Placement
{
    ScreenCenter, // centred on the screen
    OverMainForm, // centred over MainForm::mainForm() (on the screen when there is none)
};

// A secondary window shown modally. Created hidden and without an owner window, so
// creating it changes nothing on screen. Closing it (close(), the close box) only hides
// it; its controls keep their contents for the next showing. Controls are children of
// the dialog placed at pixel positions.
//
// Keys: Esc does nothing; Enter presses the default button set by setDefaultButton, and
// does nothing while there is none. No button becomes default on its own.
//
// Focus: at the first showing the first control in tab order takes it; at later
// showings the control that held it when the dialog was hidden.
class DialogForm : public QDialog
{
    Q_OBJECT
public:
    explicit DialogForm(Placement placement = Placement::ScreenCenter);

    // Shows the dialog modal for the whole program and returns when it has been closed:
    // ModalResultCancel when closed by close(), the close box or reject().
    int showModal();

    // The button that Enter presses wherever the focus is (unless a focused button or
    // control takes Enter itself); nullptr for none.
    void setDefaultButton(QAbstractButton* button);

    // Fixes the client area (the dialog's inside, without the frame) to width x height.
    void setClientSize(int width, int height);

    // Top-left corner of a box of outer size `box` centred over the outer rectangle
    // `over`: left = over.left + (over.width - box.width) / 2 with integer division, a
    // negative result becoming 0; top likewise.
    static QPoint centredPosition(const QRect& over, const QSize& box);

    // Places the dialog for its first showing before it is shown.
    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Where the first showing is centred: over the main form or on the screen.
    QRect placementArea() const;

    Placement m_placement;
    QPointer<QAbstractButton> m_defaultButton;
    QPointer<QWidget> m_focusWhenHidden;
    bool m_shownBefore = false;
};

} // namespace kit
