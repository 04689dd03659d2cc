// lorven-table: makes the table file the program works on, fills it with demo organizations,
// prints it, moves it to and from CSV, prints it to PDF, backs it up and restores it, checks
// it and finds organizations in it. Exit status: 0 done, 1 the work failed (or check found
// something), 2 bad arguments.
//
// Each command lives in a file of its own (tools/*Command.cpp); this file reads the line,
// picks the command and hands it over. Only the pdf command starts a QGuiApplication (its
// fonts need one); the others stay with a QCoreApplication and never load a platform plugin.

#include "registry/core/MessagesLocale.h"
#include "registry/core/ToolText.h"
#include "store/NumericLocale.h"
#include "tools/Command.h"
#include "tools/Help.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <QTranslator>
#include <algorithm>
#include <memory>
#include <vector>

using namespace tool;

namespace {

QString tryHelp()
{
    return ToolText::tr("Try 'lorven-table --help'.");
}

QString unknownCommand(const QString& name)
{
    return ToolText::tr("unknown command '%1' (create, show, export, import, pdf, backup, "
                        "restore, check, find, duplicates, move-to-server or move-to-file)")
        .arg(name);
}

using Commands = std::vector<std::unique_ptr<Command>>;

// Every command, in the order the help lists them.
Commands makeCommands()
{
    Commands commands;
    for (auto make :
         {makeCreateCommand, makeShowCommand, makeExportCommand, makeImportCommand, makePdfCommand,
          makeBackupCommand, makeRestoreCommand, makeCheckCommand, makeFindCommand,
          makeDuplicatesCommand, makeMoveToServerCommand, makeMoveToFileCommand}) {
        commands.push_back(make());
    }
    return commands;
}

Commands::iterator commandNamed(Commands& commands, const QString& name)
{
    return std::find_if(commands.begin(), commands.end(),
                        [&](const auto& command) { return name == command->name(); });
}

// Every option of every command, once, as the line may carry it: what belongs to which
// command is judged after parsing, so that an option of another command is refused naming the
// command it was given to.
std::vector<const CommandOption*> everyOption(const Commands& commands)
{
    std::vector<const CommandOption*> every;
    for (const auto& command : commands) {
        for (const CommandOption& option : command->info().options) {
            if (std::none_of(every.begin(), every.end(), [&](const CommandOption* known) {
                    return qstrcmp(known->name, option.name) == 0;
                })) {
                every.push_back(&option);
            }
        }
    }
    return every;
}

// The line holds too few or too many operands for the command (for no command, as for one that
// takes a file).
QString wrongOperands(const char* operands, qsizetype arguments)
{
    return ToolText::tr("expected a command and %1, got %2 argument(s)")
        .arg(ToolText::tr(operands))
        .arg(arguments);
}

// Checks that the line holds the operands the command declares and none of another command's
// options; gives the reason it does not.
QString misfit(const QCommandLineParser& parser, const Commands& commands, const Command& command)
{
    const CommandInfo& info = command.info();
    const qsizetype operands = parser.positionalArguments().size() - 1;
    const bool operandsFit = info.maxOperandCount == 0 ? operands == info.operandCount
                                                       : operands >= info.operandCount &&
                                                             (info.maxOperandCount < 0 ||
                                                              operands <= info.maxOperandCount);
    if (!operandsFit) {
        return wrongOperands(info.operands, operands + 1);
    }
    for (const CommandOption* option : everyOption(commands)) {
        const QString name = QLatin1String(option->name);
        if (parser.isSet(name) &&
            std::none_of(info.options.begin(), info.options.end(), [&](const CommandOption& own) {
                return name == QLatin1String(own.name);
            })) {
            return ToolText::tr("--%1 does not belong to %2").arg(name, command.name());
        }
    }
    return {};
}

// What the line asks for: a command ready to run, the help, or the reason it is refused.
struct Request
{
    std::unique_ptr<Command> command;
    QString help;
    QString refusal;
};

Request understand(const QStringList& argumentList)
{
    Commands commands = makeCommands();
    QCommandLineParser parser;
    const QCommandLineOption helpOption = parser.addHelpOption();
    for (const CommandOption* option : everyOption(commands)) {
        parser.addOption(
            QCommandLineOption(option->names(), QString(),
                               option->valueName ? QLatin1String(option->valueName) : QString()));
    }
    Request request;
    if (!parser.parse(argumentList)) {
        request.refusal = parser.errorText();
        return request;
    }
    const QStringList positional = parser.positionalArguments();
    const bool helpCommand = positional.value(0) == u"help";
    if (parser.isSet(helpOption) || helpCommand) {
        // "COMMAND --help" or "help COMMAND"; alone, either is lorven-table's own help.
        const QString name = positional.value(helpCommand ? 1 : 0);
        if (name.isEmpty()) {
            request.help = generalHelp(commands);
        } else if (const auto command = commandNamed(commands, name); command != commands.end()) {
            request.help = commandHelp(**command);
        } else {
            request.refusal = unknownCommand(name);
        }
        return request;
    }
    if (positional.isEmpty()) {
        request.refusal = wrongOperands(kOneFile, 0);
        return request;
    }
    const auto command = commandNamed(commands, positional[0]);
    if (command == commands.end()) {
        request.refusal = unknownCommand(positional[0]);
        return request;
    }
    request.refusal = misfit(parser, commands, **command);
    if (!request.refusal.isEmpty()) {
        return request;
    }
    try {
        (*command)->validate(CommandLine(parser, positional.sliced(1)));
    } catch (const Refusal& refused) {
        request.refusal = refused.reason;
        return request;
    }
    request.command = std::move(*command);
    return request;
}

// The messages in that language: lorven-table's own catalogue, built into the program so that
// it is found wherever the program is, and Qt's for the parser's texts (Debian:
// qt6-translations-l10n). A language without a catalogue keeps the English of the source.
class Translations
{
public:
    Translations()
    {
        if (registry::loadQtCatalogue(m_qt)) {
            QCoreApplication::installTranslator(&m_qt);
        }
        if (registry::loadToolCatalogue(m_tool)) {
            QCoreApplication::installTranslator(&m_tool);
        }
    }
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

private:
    QTranslator m_qt;
    QTranslator m_tool;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("lorven-table"));
    QStringList argumentList;
    for (int i = 0; i < argc; ++i) {
        argumentList << QString::fromLocal8Bit(argv[i]);
    }

    // The pdf command's fonts need the GUI application; it runs headless unless told otherwise.
    // The line is read once to choose the application and once more, in the user's language,
    // when there is one to translate.
    std::unique_ptr<QCoreApplication> application;
    if (const Request first = understand(argumentList);
        first.command && first.command->info().needsGui) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    keepNumericLocaleC();
    const Translations translations;

    const Request request = understand(argumentList);
    if (!request.help.isEmpty()) {
        QTextStream(stdout) << request.help;
        return 0;
    }
    if (!request.command) {
        printError(request.refusal + u'\n' + tryHelp());
        return kBadArguments;
    }
    try {
        request.command->run();
    } catch (const std::exception& e) {
        printError(QString::fromUtf8(e.what()), request.command->name());
        return kFailed;
    }
    return 0;
}
