// lorven-launcher: what the menu entry runs. Without arguments it starts Lorven in the
// registry's folder (asking first when there is no table.db there); --backup backs the
// registry up now and --list shows its printed list.

#include "Launcher.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Lorven"));
    QApplication::setApplicationName(QStringLiteral("lorven-launcher"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Starts Lorven in the folder of its registry (table.db)."));
    parser.addHelpOption();
    const QCommandLineOption backup(QStringLiteral("backup"),
                                    QStringLiteral("Back the registry up now."));
    const QCommandLineOption list(QStringLiteral("list"),
                                  QStringLiteral("Show the printed list of the registry."));
    parser.addOptions({backup, list});
    parser.process(application);

    QSettings settings;
    Launcher launcher(settings);
    if (parser.isSet(backup)) {
        return launcher.backUpNow();
    }
    if (parser.isSet(list)) {
        return launcher.printList();
    }
    return launcher.start();
}
