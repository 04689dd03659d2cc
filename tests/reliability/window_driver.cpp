// Runs the program itself (the application object's start-up, its windows and its message
// loop) on the table file in the working directory, and drives its windows with real key and
// mouse events, one command per line on standard input, so that a test can run two programs
// on one file and talk to each in turn. A command is a JSON array of strings:
//   ["open"]                      a click on "Открыть базу"
//   ["select", "N"]               a click on the name at list position N
//   ["type", "CONTROL", "TEXT"]   the control's whole text replaced by typing (LabeledEdit1 to
//                                 LabeledEdit4, Memo1, Memo2)
//   ["key", "Ins"|"Del"|"Ctrl+S"] the key pressed at the control that has the focus
//   ["answer"] or ["answer", "N"] the next message box that opens (or the next N, one after
//                                 another) is read and answered with Enter (each gives up
//                                 after five seconds)
//   ["exit"]                      a click on "Выход"; the program then ends
//   ["state"]                     nothing
// Once started, and after each command, it writes the main window's state as one JSON object
// on one line:
//   {"list": [NAME...], "selected": N, "number": TEXT, "status": TEXT, "view": [TEXT x6],
//    "box": {"caption": TEXT, "text": TEXT, "ms": N}, "boxes": [TEXT...]}
// "number" the record-number label's caption, "view" in field order; "box" only when a box was
// answered during the command (the last one), "ms" counted from the command's start; "boxes" the
// texts of all it answered. A start-up that fails, or a command it does not know, gives
// {"failure": TEXT}. Commands that arrive while one runs wait their turn.
#include "app/Application.h"
#include "tests/support/KitFixture.h"
#include "tests/support/UiFixture.h"
#include "ui/kit/Button.h"
#include "ui/kit/Label.h"
#include "ui/kit/ListBox.h"
#include "ui/kit/MessageBoxes.h"
#include "ui/kit/StatusBar.h"
#include "ui/main/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>

namespace {

void say(const QJsonObject& object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fflush(stdout);
}

QWidget* control(const QString& name)
{
    const TForm1& f = *Form1;
    const std::map<QString, QWidget*> controls = {
        {QStringLiteral("LabeledEdit1"), f.LabeledEdit1},
        {QStringLiteral("LabeledEdit2"), f.LabeledEdit2},
        {QStringLiteral("LabeledEdit3"), f.LabeledEdit3},
        {QStringLiteral("LabeledEdit4"), f.LabeledEdit4},
        {QStringLiteral("Memo1"), f.Memo1},
        {QStringLiteral("Memo2"), f.Memo2},
    };
    const auto found = controls.find(name);
    return found == controls.end() ? nullptr : found->second;
}

// Runs the commands one at a time, in the order they arrived.
class Driver : public QObject
{
public:
    void take(const QString& line)
    {
        m_waiting.push_back(line);
        if (m_running)
            return; // a command waits in a message box's loop; this one follows it
        m_running = true;
        while (!m_waiting.empty()) {
            const QString next = m_waiting.front();
            m_waiting.pop_front();
            say(run(QJsonDocument::fromJson(next.toUtf8()).array()));
        }
        m_running = false;
    }

    // The main window made active, as the window system does when a window or box goes.
    static bool activate()
    {
        Form1->activateWindow();
        return QTest::qWaitForWindowActive(Form1);
    }

    QJsonObject state() const
    {
        QJsonObject object{
            {"list", QJsonArray::fromStringList(uifixture::listed())},
            {"selected", Form1->ListBox1->itemIndex()},
            {"number", Form1->Label4->caption()},
            {"status", Form1->StatusBar1->panelText()},
            {"view", QJsonArray::fromStringList(uifixture::recordView())},
        };
        if (m_box) {
            object.insert("box", *m_box);
            object.insert("boxes", m_boxes);
        }
        return object;
    }

private:
    QJsonObject run(const QJsonArray& command)
    {
        const QString verb = command.at(0).toString();
        const QString argument = command.at(1).toString();
        m_box.reset();
        m_boxes = QJsonArray();
        m_clock.start();
        if (!activate())
            return {{"failure", QStringLiteral("the main window is not active")}};
        if (verb == u"open") {
            QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
        } else if (verb == u"select") {
            uifixture::clickName(argument.toInt());
        } else if (verb == u"type" && control(argument)) {
            uifixture::retype(control(argument), command.at(2).toString());
        } else if (verb == u"key" && !QKeySequence(argument).isEmpty()) {
            const QKeyCombination key = QKeySequence(argument)[0];
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused ? focused : Form1, key.key(), key.keyboardModifiers());
        } else if (verb == u"answer") {
            answer(std::max(argument.toInt(), 1));
        } else if (verb == u"exit") {
            QTest::mouseClick(Form1->BitBtn5, Qt::LeftButton);
        } else if (verb != u"state") {
            return {{"failure", QStringLiteral("unknown command: ") + verb}};
        }
        return state();
    }

    // Answers the next `count` boxes, each as soon as it opens.
    void answer(int count)
    {
        kitfixture::whenModalOpens([this, count](QWidget* box) {
            const kitfixture::ShownBox shown = kitfixture::readBox(box);
            m_box = QJsonObject{
                {"caption", shown.caption}, {"text", shown.text}, {"ms", m_clock.elapsed()}};
            m_boxes.append(shown.text);
            QTest::keyClick(kitfixture::keyTarget(box), Qt::Key_Return);
            if (count > 1)
                answer(count - 1);
        });
    }

    std::deque<QString> m_waiting;
    bool m_running = false;
    QElapsedTimer m_clock;
    std::optional<QJsonObject> m_box;
    QJsonArray m_boxes;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication qtApplication(argc, argv);
    Application application;
    kit::setLastChanceSink([](const QString& text) { say({{"failure", text}}); });
    Driver driver;
    QTimer::singleShot(0, &driver, [&driver] {
        say(Driver::activate() ? driver.state()
                               : QJsonObject{{"failure", QStringLiteral("no active window")}});
    });
    // Reads standard input beside the message loop, so that the windows keep running while
    // the test talks to the other program.
    std::thread reader([&driver] {
        std::string line;
        while (std::getline(std::cin, line)) {
            QMetaObject::invokeMethod(
                &driver, [&driver, text = QString::fromStdString(line)] { driver.take(text); },
                Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    const int status = application.run();
    reader.join(); // the test closes standard input when it is done
    return status;
}
