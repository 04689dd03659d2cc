// One start of lorven-desk or of lorven-launcher up to its first window, for bench_desk: built
// twice, linked as each program is (LORVEN_FIRST_WINDOW_DESK chooses the desk), it makes what
// that program's main makes, with the settings read from the file named by its argument instead
// of the user's, prints "shown" when its first window is exposed and ends there.
#include "registry/core/MessagesLocale.h"

#include <QApplication>
#include <QEvent>
#include <QSettings>
#include <QTranslator>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#ifdef LORVEN_FIRST_WINDOW_DESK
#include "desk/Desk.h"
#include "desk/DeskWindow.h"
#else
#include "launcher/Launcher.h"
#endif

namespace {

// Ends the program once a window of it is on the screen: the moment its user sees it.
class FirstExposed : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed()) {
                std::puts("shown");
                std::fflush(stdout);
                std::_Exit(0);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SETTINGS.ini\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    FirstExposed firstExposed;
    application.installEventFilter(&firstExposed);
    QCoreApplication::setOrganizationName(QStringLiteral("Lorven"));
    QSettings settings(QString::fromLocal8Bit(argv[1]), QSettings::IniFormat);
#ifdef LORVEN_FIRST_WINDOW_DESK
    QCoreApplication::setApplicationName(QStringLiteral("lorven-desk"));
    QTranslator qtCatalogue;
    QTranslator toolCatalogue;
    Desk::speakRussian(qtCatalogue, toolCatalogue);
    Desk desk(settings);
    DeskWindow window(desk);
    window.show();
    return QApplication::exec();
#else
    QCoreApplication::setApplicationName(QStringLiteral("lorven-launcher"));
    QTranslator qtCatalogue;
    if (registry::loadQtCatalogue(qtCatalogue)) {
        QCoreApplication::installTranslator(&qtCatalogue);
    }
    Launcher launcher(settings);
    return launcher.start();
#endif
}
