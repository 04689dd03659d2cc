// lorven-launcher: what the menu entry runs. Without arguments it starts Lorven in the
// registry's folder (asking first when there is no table.db there); --backup backs the
// registry up now and --list shows its printed list.

#include "launcher/Launcher.h"
#include "menu/MenuProgram.h"
#include "menu/MenuSettings.h"
#include "registry/core/MessagesLocale.h"
#include "ui/kit/EventEntry.h"
#include "ui/kit/MessageBoxes.h"

#include <QCommandLineParser>
#include <QSettings>
#include <QTranslator>
#include <memory>

namespace {

struct Options
{
    QCommandLineOption help;
    QCommandLineOption backup{QStringLiteral("backup"),
                              QStringLiteral("Сделать резервную копию реестра сейчас.")};
    QCommandLineOption list{QStringLiteral("list"),
                            QStringLiteral("Показать печатный список реестра.")};
};

// Qt's own texts in the parser (the help option, "Usage:") are translated as it is described,
// so it is described once the catalogue is installed.
Options describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Запускает Lorven в папке его реестра (файла table.db)."));
    Options options{parser.addHelpOption()};
    parser.addOptions({options.backup, options.list});
    return options;
}

} // namespace

int main(int argc, char* argv[])
{
    const QStringList arguments = menu::arguments(argc, argv);
    const std::unique_ptr<QCoreApplication> application = menu::application(
        argc, argv, arguments, [](QCommandLineParser& parser) { return describe(parser).help; });
    QCoreApplication::setApplicationName(QStringLiteral("lorven-launcher"));
    QTranslator qtCatalogue;
    if (registry::loadQtCatalogue(qtCatalogue)) {
        QCoreApplication::installTranslator(&qtCatalogue);
    }

    QCommandLineParser parser;
    const Options options = describe(parser);
    parser.process(arguments); // ends the launcher with the help or a refusal

    // A failure the launcher did not foresee is told in the desk's way, and the launcher fails.
    kit::setFlavour(kit::Flavour::Russian);
    kit::setApplicationTitle(QStringLiteral("Lorven"));
    int status = 1;
    kit::runHandler([&] {
        const std::unique_ptr<QSettings> settings = menu::openSettings();
        Launcher launcher(*settings);
        if (parser.isSet(options.backup)) {
            status = launcher.backUpNow();
        } else if (parser.isSet(options.list)) {
            status = launcher.printList();
        } else {
            status = launcher.start();
        }
    });
    return status;
}
