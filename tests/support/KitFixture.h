#pragma once

// Helpers for driving the kit's widgets as a user would.

#include "ui/kit/DialogForm.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <functional>

namespace kitfixture {

// Runs `answer` on the next modal widget that opens, from inside the loop that the
// modal widget runs. Gives up after five seconds, so a box that never opens fails the
// test's own checks instead of hanging.
inline void whenModalOpens(std::function<void(QWidget* modal)> answer)
{
    auto* timer = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && ++*tries < 500)
            return;
        timer->stop();
        timer->deleteLater();
        if (modal)
            answer(modal);
    });
    timer->start(10);
}

// Where the keyboard sends a key in `window`: its focus widget, or the window itself.
inline QWidget* keyTarget(QWidget* window)
{
    QWidget* focused = window->focusWidget();
    return focused ? focused : window;
}

// Types `script` into `widget` as key presses: '\n' is Enter, '\b' Backspace, '\x16'
// Ctrl+V; any other character is typed as a key carrying that text (Cyrillic included).
inline void typeScript(QWidget* widget, const QString& script)
{
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (c.isHighSurrogate() && i + 1 < script.size()) {
            // A character outside the BMP is one key press carrying both halves.
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, script.sliced(i, 2),
                                Qt::NoModifier);
            ++i;
        } else if (c == u'\n')
            QTest::keyClick(widget, Qt::Key_Return);
        else if (c == u'\b')
            QTest::keyClick(widget, Qt::Key_Backspace);
        else if (c == u'\x16')
            QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
        else
            QTest::sendKeyEvent(QTest::Click, widget, static_cast<Qt::Key>(c.toUpper().unicode()),
                                QString(c), Qt::NoModifier);
    }
}

// The text and caption of a message box as the user sees them.
struct ShownBox
{
    QString caption;
    QString text;
    bool plain = false; // the text laid out as plain text, never as markup
};

// The box's message label: the one label with text (the other holds the icon).
inline QLabel* messageLabel(QWidget* box)
{
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            return label;
    }
    return nullptr;
}

inline ShownBox readBox(QWidget* box)
{
    const QLabel* label = messageLabel(box);
    return {box->windowTitle(), label ? label->text() : QString(),
            label && label->textFormat() == Qt::PlainText};
}

// For the steps that expect no message box. While it exists, a box that opens (any modal
// dialog but the program's own windows) fails the running test at once with the box's
// caption and text, and is closed, so the test ends with that message instead of waiting
// for an answer that never comes.
class NoBoxExpected
{
public:
    NoBoxExpected()
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box || qobject_cast<kit::DialogForm*>(box))
                return;
            const ShownBox shown = readBox(box);
            box->reject();
            QTest::qFail(qPrintable(QStringLiteral("unexpected message box \"%1\": %2")
                                        .arg(shown.caption, shown.text)),
                         __FILE__, __LINE__);
        });
        m_timer.start(10);
    }
    NoBoxExpected(const NoBoxExpected&) = delete;
    NoBoxExpected& operator=(const NoBoxExpected&) = delete;

private:
    QTimer m_timer;
};

} // namespace kitfixture
