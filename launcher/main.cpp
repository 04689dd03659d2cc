// lorven-launcher: what the menu entry runs. Without arguments it starts Lorven in the
// registry's folder (asking first when there is no table.db there); --backup backs the
// registry up now and --list shows its printed list.

#include "Launcher.h"
#include "MessagesLocale.h"

#include <QApplication>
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
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    // The help and a refusal are text: they need no display, so no GUI application for them.
    bool textOnly = false;
    {
        QCommandLineParser first;
        const Options options = describe(first);
        textOnly = !first.parse(arguments) || first.isSet(options.help) ||
                   first.isSet(QStringLiteral("help-all"));
    }
    std::unique_ptr<QCoreApplication> application =
        textOnly ? std::make_unique<QCoreApplication>(argc, argv)
                 : std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Lorven"));
    QCoreApplication::setApplicationName(QStringLiteral("lorven-launcher"));
    QTranslator qtCatalogue;
    if (tabletool::loadQtCatalogue(qtCatalogue)) {
        QCoreApplication::installTranslator(&qtCatalogue);
    }

    QCommandLineParser parser;
    const Options options = describe(parser);
    parser.process(arguments); // ends the launcher with the help or a refusal

    QSettings settings;
    Launcher launcher(settings);
    if (parser.isSet(options.backup)) {
        return launcher.backUpNow();
    }
    if (parser.isSet(options.list)) {
        return launcher.printList();
    }
    return launcher.start();
}
