#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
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
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == m_answered || m_answers.isEmpty()) {
            return;
        }
        m_answered = box;
        beforeAnswer(texts.size());
        texts << box->text();
        QString answer = m_answers.takeFirst();
        if (answer == u"Esc" || answer == u"Enter") {
            QTest::keyClick(box, answer == u"Esc" ? Qt::Key_Escape : Qt::Key_Return);
            return;
        }
        const bool enter = answer.startsWith(u"Enter on ");
        answer.remove(0, enter ? 9 : 0);
        for (QAbstractButton* button : box->buttons()) {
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
    QPointer<QMessageBox> m_answered;
};
