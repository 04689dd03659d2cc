#include "tools/Help.h"

#include "registry/core/ToolText.h"

#include <QCommandLineParser>
#include <algorithm>

namespace tool {
namespace {

// The line a command is called with, after the options: "backup FILE [DIR]".
QString synopsis(const Command& command)
{
    QString line = command.name();
    for (const Operand& operand : command.info().usage) {
        line += u' ' + QLatin1String(operand.syntax);
    }
    return line;
}

// A paragraph broken into lines at blanks, as the parser breaks the options' texts: the
// parser prints the application's description as it is given.
QString wrapped(const QString& paragraph)
{
    constexpr qsizetype kWidth = 79;
    QStringList lines;
    QString line;
    for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > kWidth) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    lines << line;
    return lines.join(u'\n');
}

} // namespace

QString generalHelp(const std::vector<std::unique_ptr<Command>>& commands)
{
    QCommandLineParser parser;
    QStringList lines;
    qsizetype width = 0;
    for (const auto& command : commands) {
        width = std::max(width, synopsis(*command).size());
    }
    for (const auto& command : commands) {
        lines << QStringLiteral("  ") + synopsis(*command).leftJustified(width + 2) +
                     ToolText::tr(command->info().summary);
    }
    parser.setApplicationDescription(
        wrapped(ToolText::tr("The organization table file (table.db) of Lorven: create, show, "
                             "export, import, pdf, backup, restore, check, find and duplicates.")) +
        QStringLiteral("\n\n") + ToolText::tr("Commands:") + u'\n' + lines.join(u'\n') +
        QStringLiteral("\n\n") +
        wrapped(ToolText::tr("'lorven-table COMMAND --help' or 'lorven-table help COMMAND' shows "
                             "the command's usage and its options.")));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("COMMAND"),
                                 ToolText::tr("One of the commands above, then its operands."),
                                 QStringLiteral("COMMAND ..."));
    return parser.helpText();
}

QString commandHelp(const Command& command)
{
    const CommandInfo& info = command.info();
    QCommandLineParser parser;
    parser.setApplicationDescription(wrapped(ToolText::tr(info.details)));
    parser.addHelpOption();
    for (const CommandOption& option : info.options) {
        parser.addOption(
            QCommandLineOption(option.names(), ToolText::tr(option.description),
                               option.valueName ? QLatin1String(option.valueName) : QString()));
    }
    for (const Operand& operand : info.usage) {
        // The first operand's syntax carries the command, so that the usage line shows it.
        const QString syntax = QLatin1String(operand.syntax);
        parser.addPositionalArgument(
            syntax, ToolText::tr(operand.description),
            &operand == &info.usage.front() ? command.name() + u' ' + syntax : syntax);
    }
    return parser.helpText();
}

} // namespace tool
