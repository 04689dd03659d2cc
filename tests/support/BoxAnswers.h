#pragma once

#include "ui/kit/MessageBoxes.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

// Answers the message boxes a window shows, in order: a button's text is clicked, "Esc"
// and "Enter" are pressed, "Enter on " and a button's text presses Enter with the focus on that
// button. Keeps each box's text, and runs beforeAnswer with the box's number first.
class BoxAnswers : public QObject
{
public:
    explicit BoxAnswers(QStringList answers) : m_answers(std::move(answers))
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxAnswers::answer);
        m_timer.start(10);
    }
    QStringList texts;
    std::function<void(qsizetype box)> beforeAnswer = [](qsizetype) {};
    bool allAnswered() const { return m_answers.isEmpty(); }

private:
    void answer()
    {
        const kit::OpenBox open = kit::openBox();
        QWidget* box = open.box;
        if (!box || box == m_answered || m_answers.isEmpty()) {
            return;
        }
        m_answered = box;
        beforeAnswer(texts.size());
        texts << open.text;
        QString answer = m_answers.takeFirst();
        if (answer == u"Esc" || answer == u"Enter") {
            QTest::keyClick(box, answer == u"Esc" ? Qt::Key_Escape : Qt::Key_Return);
            return;
        }
        const bool enter = answer.startsWith(u"Enter on ");
        answer.remove(0, enter ? 9 : 0);
        for (QAbstractButton* button : open.buttons) {
            if (button->text().remove(u'&') == answer) {
                if (enter) {
                    button->setFocus();
                    QTest::keyClick(button, Qt::Key_Return);
                } else {
                    QTest::mouseClick(button, Qt::LeftButton);
                }
                return;
            }
        }
        qFatal("no button '%s' in the box", qPrintable(answer));
    }

    QStringList m_answers;
    QTimer m_timer;
    // Null once that box is gone: the next box may well take its address.
    QPointer<QWidget> m_answered;
};
