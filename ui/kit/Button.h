#pragma once

#include <QImage>
#include <QPushButton>
#include <functional>

namespace kit {

// A push button, optionally with a picture left of its caption. It never becomes a
// dialog's default button on its own; while it has the focus, Enter and Space press it.
class Button : public QPushButton
{
    Q_OBJECT
public:
    explicit Button(const QString& caption, QWidget* parent = nullptr);

    // The picture is shown at its own size; the colour of its lower-left pixel is drawn
    // transparent.
    void setPicture(const QImage& picture);

    // The handler of the button's click. A click by the user (mouse, Enter, Space) runs
    // it through runHandler, so a failure shows the error report.
    void onClick(std::function<void()> handler);

    // The programmatic click: runs the handler synchronously, directly, not through a Qt
    // signal, so its exceptions reach the caller. Does not move the focus.
    void Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_handler;
};

} // namespace kit
