// lorven-table: makes the table file the program works on, fills it with demo organizations
// and prints it. Exit status: 0 done, 1 the file could not be made or read, 2 bad arguments.

#include "TableTool.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <optional>

namespace {

constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

struct Arguments
{
    QString command;
    QString path;
    int fill = 0;
    std::uint64_t seed = 1;
};

void printError(const QString& message)
{
    QTextStream(stderr) << "lorven-table: " << message << '\n';
}

// Checks what the parser found; prints the reason and returns nothing when it is not usable.
std::optional<Arguments> validate(const QCommandLineParser& parser,
                                  const QCommandLineOption& fillOption,
                                  const QCommandLineOption& seedOption)
{
    const auto fail = [](const QString& reason) {
        printError(reason + QStringLiteral("\nTry 'lorven-table --help'."));
        return std::nullopt;
    };
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2) {
        return fail(QStringLiteral("expected a command and a file, got %1 argument(s)")
                        .arg(positional.size()));
    }
    Arguments arguments{positional[0], positional[1]};
    if (arguments.command == u"show") {
        if (parser.isSet(fillOption) || parser.isSet(seedOption)) {
            return fail(QStringLiteral("--fill and --seed belong to create"));
        }
    } else if (arguments.command == u"create") {
        bool ok = true;
        if (parser.isSet(fillOption)) {
            arguments.fill = parser.value(fillOption).toInt(&ok);
            if (!ok || arguments.fill < 0) {
                return fail(QStringLiteral("--fill wants a whole number from 0 up, not '%1'")
                                .arg(parser.value(fillOption)));
            }
        }
        if (parser.isSet(seedOption)) {
            arguments.seed = parser.value(seedOption).toULongLong(&ok);
            if (!ok) {
                return fail(QStringLiteral("--seed wants a whole number from 0 up, not '%1'")
                                .arg(parser.value(seedOption)));
            }
        }
    } else {
        return fail(QStringLiteral("unknown command '%1' (create or show)").arg(arguments.command));
    }
    return arguments;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lorven-table"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Makes and shows the organization table file (table.db) of Lorven."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption fillOption(QStringLiteral("fill"),
                                        QStringLiteral("create: add <N> generated organizations."),
                                        QStringLiteral("N"));
    const QCommandLineOption seedOption(
        QStringLiteral("seed"),
        QStringLiteral("create: seed of the generated organizations (default 1); the same seed "
                       "gives the same table."),
        QStringLiteral("S"));
    parser.addOptions({fillOption, seedOption});
    parser.addPositionalArgument(
        QStringLiteral("command"),
        QStringLiteral("create: make a new table file FILE (never overwrites one).\n"
                       "show: print the records of FILE in table order."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The table file."));

    if (!parser.parse(QCoreApplication::arguments())) {
        printError(parser.errorText() + QStringLiteral("\nTry 'lorven-table --help'."));
        return kBadArguments;
    }
    if (parser.isSet(helpOption)) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    const std::optional<Arguments> arguments = validate(parser, fillOption, seedOption);
    if (!arguments) {
        return kBadArguments;
    }

    try {
        QTextStream out(stdout);
        if (arguments->command == u"create") {
            tabletool::create(arguments->path, arguments->fill, arguments->seed);
            out << "Created " << arguments->path << " with " << arguments->fill
                << " organization(s).\n";
        } else {
            tabletool::print(arguments->path, out);
        }
    } catch (const std::exception& e) {
        printError(QString::fromUtf8(e.what()));
        return kFailed;
    }
    return 0;
}
