// lorven-desk: the registry's care by mouse, in Russian: export and import, printing, backups
// and their restore, the check and finding organizations, for the registry the menu's launcher
// starts Lorven on.

#include "desk/Desk.h"
#include "desk/DeskWindow.h"
#include "menu/MenuProgram.h"
#include "menu/MenuSettings.h"
#include "ui/kit/MessageBoxes.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>
#include <QTranslator>
#include <memory>

int main(int argc, char* argv[])
{
    const QStringList arguments = menu::arguments(argc, argv);
    const auto describe = [](QCommandLineParser& parser) {
        parser.setApplicationDescription(
            QStringLiteral("Обслуживание реестра организаций: выгрузка и загрузка, печать, "
                           "резервные копии, проверка и поиск."));
        return parser.addHelpOption();
    };
    const std::unique_ptr<QCoreApplication> application =
        menu::application(argc, argv, arguments, describe);
    QCoreApplication::setApplicationName(QStringLiteral("lorven-desk"));
    // The desk speaks Russian whatever the locale: its own texts are Russian, and the library's
    // messages and Qt's dialogs follow them.
    QTranslator qtCatalogue;
    QTranslator toolCatalogue;
    Desk::speakRussian(qtCatalogue, toolCatalogue);

    QCommandLineParser parser;
    describe(parser);
    parser.process(arguments); // ends the desk with the help or a refusal

    // The launcher's settings: the desk cares for the registry the menu entry starts Lorven on.
    const std::unique_ptr<QSettings> settings = menu::openSettings();
    // A failure that escapes a page's handler is told in the desk's own way, under its title.
    kit::setFlavour(kit::Flavour::Russian);
    kit::setApplicationTitle(QStringLiteral("Реестр организаций — обслуживание"));
    Desk desk(*settings);
    DeskWindow window(desk);
    window.show();
    return QApplication::exec();
}
