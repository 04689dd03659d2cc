// lorven-desk: the registry's care by mouse, in Russian: export and import, printing, backups
// and their restore, the check and finding organizations, for the registry the menu's launcher
// starts Lorven on.

#include "Desk.h"
#include "DeskWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>
#include <QTranslator>
#include <memory>

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const auto describe = [](QCommandLineParser& parser) {
        parser.setApplicationDescription(
            QStringLiteral("Обслуживание реестра организаций: выгрузка и загрузка, печать, "
                           "резервные копии, проверка и поиск."));
        return parser.addHelpOption();
    };
    // The help and a refusal are text: they need no display, so no GUI application for them.
    bool textOnly = false;
    {
        QCommandLineParser first;
        const QCommandLineOption help = describe(first);
        textOnly =
            !first.parse(arguments) || first.isSet(help) || first.isSet(QStringLiteral("help-all"));
    }
    std::unique_ptr<QCoreApplication> application =
        textOnly ? std::make_unique<QCoreApplication>(argc, argv)
                 : std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Lorven"));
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
    QSettings settings(QStringLiteral("Lorven"), QStringLiteral("lorven-launcher"));
    Desk desk(settings);
    DeskWindow window(desk);
    window.show();
    return QApplication::exec();
}
