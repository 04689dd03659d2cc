// Built together with the program's own entry (app/main.cpp), so that a test can start the
// program itself with any command line and see what start-up made of it. Once the message
// loop runs it writes the main window's state as one line of JSON on standard output and
// closes the window with its close box; a failed start-up writes the last-chance report's
// text instead of showing its box. The exit status is the program's own.
#include "ui/kit/MessageBoxes.h"
#include "ui/main/Unit1.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace {

void say(const QJsonObject& object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fflush(stdout);
}

QJsonArray rect(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

void probe()
{
    kit::setLastChanceSink([](const QString& text) { say({{"report", text}}); });
    QTimer::singleShot(0, qApp, [] {
        if (!Form1)
            return;
        const QWindow* window = Form1->windowHandle();
        say({
            {"arguments", QJsonArray::fromStringList(QCoreApplication::arguments().mid(1))},
            {"platform", QGuiApplication::platformName()},
            {"style", QApplication::style()->name()},
            {"visible", Form1->isVisible()},
            {"title", Form1->windowTitle()},
            {"windowTitle", window ? window->title() : QString()},
            {"applicationTitle", kit::applicationTitle()},
            {"rightToLeft", Form1->isRightToLeft()},
            {"frame", rect(Form1->frameGeometry())},
            {"client",
             rect(QRect(Form1->client()->mapToGlobal(QPoint(0, 0)), Form1->client()->size()))},
        });
        Form1->close();
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(probe)
