#include "ui/kit/DialogForm.h"

#include "ui/kit/Fonts.h"
#include "ui/kit/FramePlacement.h"
#include "ui/kit/MainForm.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

namespace kit {

DialogForm::DialogForm(Placement placement) : QDialog(nullptr), m_placement(placement)
{
    setFont(defaultFont());
    setWindowModality(Qt::ApplicationModal);
}

int DialogForm::showModal()
{
    const int result = exec();
    return result == QDialog::Rejected ? ModalResultCancel : result;
}

void DialogForm::setDefaultButton(QAbstractButton* button)
{
    if (auto* previous = qobject_cast<QPushButton*>(m_defaultButton.data()))
        previous->setDefault(false);
    m_defaultButton = button;
    if (auto* pushButton = qobject_cast<QPushButton*>(button))
        pushButton->setDefault(true);
}

void DialogForm::setClientSize(int width, int height)
{
    setFixedSize(width, height);
}

QPoint DialogForm::centredPosition(const QRect& over, const QSize& box)
{
    return {qMax(0, over.left() + (over.width() - box.width()) / 2),
            qMax(0, over.top() + (over.height() - box.height()) / 2)};
}

void DialogForm::keyPressEvent(QKeyEvent* event)
{
    const bool unmodified = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (unmodified && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (m_defaultButton && m_defaultButton->isVisible() && m_defaultButton->isEnabled())
            m_defaultButton->click();
        return;
    }
    if (event->matches(QKeySequence::Cancel))
        return;
    QDialog::keyPressEvent(event);
}

void DialogForm::setVisible(bool visible)
{
    // Placed by its frame before the first showing; later showings keep where it was left.
    if (visible && !m_shownBefore) {
        placeFrame(this, [this](const QSize& frameSize) {
            return centredPosition(placementArea(), frameSize);
        });
    }
    QDialog::setVisible(visible);
}

void DialogForm::showEvent(QShowEvent* event)
{
    if (!m_shownBefore) {
        m_shownBefore = true;
        // The first control in tab order that takes the focus.
        QWidget* first = nextInFocusChain();
        while (first != this && !((first->focusPolicy() & Qt::TabFocus) &&
                                  first->isVisibleTo(this) && first->isEnabled()))
            first = first->nextInFocusChain();
        if (first != this)
            first->setFocus(Qt::TabFocusReason);
    } else if (m_focusWhenHidden) {
        m_focusWhenHidden->setFocus(Qt::OtherFocusReason);
    }
    QDialog::showEvent(event);
}

void DialogForm::hideEvent(QHideEvent* event)
{
    m_focusWhenHidden = focusWidget();
    QDialog::hideEvent(event);
}

QRect DialogForm::placementArea() const
{
    const MainForm* mainForm = MainForm::mainForm();
    if (m_placement == Placement::OverMainForm && mainForm)
        return mainForm->frameGeometry();
    const QScreen* screen = mainForm ? mainForm->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

} // namespace kit
