// lorven-table: makes the table file the program works on, fills it with demo organizations,
// prints it, moves it to and from CSV, prints it to PDF, backs it up and restores it, checks
// it and finds organizations in it. Exit status: 0 done, 1 the work failed (or check found
// something), 2 bad arguments.
//
// Only the pdf command starts a QGuiApplication (its fonts need one); the others stay with a
// QCoreApplication and never load a platform plugin.

#include "Backup.h"
#include "Check.h"
#include "CsvTransfer.h"
#include "Find.h"
#include "Organization.h"
#include "OutputFile.h"
#include "RegistryPdf.h"
#include "TableTool.h"
#include "ToolText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

struct Arguments
{
    QString command;
    QString path;
    QString csvPath; // import
    QString output;  // export, pdf
    int fill = 0;
    std::uint64_t seed = 1;
    tabletool::CsvOptions csv;
    tabletool::PdfLayout pdfLayout = tabletool::PdfLayout::List;
    tabletool::RecordOrder pdfOrder = tabletool::RecordOrder::Table;
    QStringList operands; // every operand after the command
    int keep = tabletool::kDefaultBackupsKept;
    bool full = false;
};

struct Options
{
    QCommandLineOption fill{QStringLiteral("fill"),
                            QStringLiteral("create: add <N> generated organizations."),
                            QStringLiteral("N")};
    QCommandLineOption seed{
        QStringLiteral("seed"),
        QStringLiteral("create: seed of the generated organizations (default 1); the same seed "
                       "gives the same table."),
        QStringLiteral("S")};
    QCommandLineOption output{
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("export: write to <OUT> instead of standard output; pdf: the PDF file. "
                       "'-' is standard output; an existing <OUT> that is not a regular file "
                       "is refused."),
        QStringLiteral("OUT")};
    QCommandLineOption encoding{
        QStringLiteral("encoding"),
        QStringLiteral("export: utf-8 (default, with a byte-order mark) or windows-1251."),
        QStringLiteral("E")};
    QCommandLineOption delimiter{QStringLiteral("delimiter"),
                                 QStringLiteral("export: ';' (default), ',' or tab."),
                                 QStringLiteral("D")};
    QCommandLineOption cards{QStringLiteral("cards"),
                             QStringLiteral("pdf: every record whole, requisites and notes "
                                            "included, instead of the list.")};
    QCommandLineOption sort{
        QStringLiteral("sort"),
        ToolText::tr("pdf: the order of the records, table (default) or name (alphabetical, "
                     "ignoring legal forms and quotes, as find does)."),
        QStringLiteral("ORDER")};
    QCommandLineOption keep{
        QStringLiteral("keep"),
        QStringLiteral("backup: keep the last <N> backups of the file, deleting older ones "
                       "(default 30; 0 keeps all)."),
        QStringLiteral("N")};
    QCommandLineOption full{QStringLiteral("full"),
                            QStringLiteral("find: print every found record whole.")};
};

constexpr QCommandLineOption Options::*kAllOptions[] = {
    &Options::fill,  &Options::seed, &Options::output, &Options::encoding, &Options::delimiter,
    &Options::cards, &Options::sort, &Options::keep,   &Options::full};

void printError(const QString& message)
{
    QTextStream(stderr) << "lorven-table: " << message << '\n';
}

struct Command
{
    const char16_t* name;
    const char16_t* operands; // what follows the command, for messages
    qsizetype operandCount;
    std::vector<QCommandLineOption Options::*> options; // the options it takes
    qsizetype maxOperandCount = 0; // more operands it may take; 0: exactly operandCount, -1: any
};

const Command kCommands[] = {
    {u"create", u"a file", 1, {&Options::fill, &Options::seed}},
    {u"show", u"a file", 1, {}},
    {u"export", u"a file", 1, {&Options::output, &Options::encoding, &Options::delimiter}},
    {u"import", u"a table file and a CSV file", 2, {}},
    {u"pdf", u"a file", 1, {&Options::output, &Options::cards, &Options::sort}},
    {u"backup", u"a file and a folder at most", 1, {&Options::keep}, 2},
    {u"restore", u"a backup and a table file", 2, {}},
    {u"check", u"a file", 1, {}},
    {u"find", u"a file and the words to find", 2, {&Options::full}, -1},
};

// Checks what the parser found; prints the reason and returns nothing when it is not usable.
std::optional<Arguments> validate(const QCommandLineParser& parser, const Options& options)
{
    const auto fail = [](const QString& reason) {
        printError(reason + QStringLiteral("\nTry 'lorven-table --help'."));
        return std::nullopt;
    };
    const QStringList positional = parser.positionalArguments();
    const Command* command = nullptr;
    for (const Command& candidate : kCommands) {
        if (!positional.isEmpty() && positional[0] == candidate.name) {
            command = &candidate;
        }
    }
    if (!positional.isEmpty() && !command) {
        return fail(QStringLiteral("unknown command '%1' (create, show, export, import, pdf, "
                                   "backup, restore, check or find)")
                        .arg(positional[0]));
    }
    const qsizetype operands = positional.size() - 1;
    const bool operandsFit =
        command && (command->maxOperandCount == 0 ? operands == command->operandCount
                                                  : operands >= command->operandCount &&
                                                        (command->maxOperandCount < 0 ||
                                                         operands <= command->maxOperandCount));
    if (!operandsFit) {
        return fail(QStringLiteral("expected a command and %1, got %2 argument(s)")
                        .arg(QString::fromUtf16(command ? command->operands : u"a file"))
                        .arg(positional.size()));
    }
    for (QCommandLineOption Options::*option : kAllOptions) {
        const QCommandLineOption& set = options.*option;
        if (parser.isSet(set) && std::find(command->options.begin(), command->options.end(),
                                           option) == command->options.end()) {
            return fail(QStringLiteral("--%1 does not belong to %2")
                            .arg(set.names().constLast(), positional[0]));
        }
    }

    Arguments arguments;
    arguments.command = positional[0];
    arguments.path = positional[1];
    arguments.csvPath = positional.value(2);
    arguments.operands = positional.sliced(1);
    arguments.output = parser.value(options.output);
    bool ok = true;
    if (parser.isSet(options.fill)) {
        arguments.fill = parser.value(options.fill).toInt(&ok);
        if (!ok || arguments.fill < 0) {
            return fail(QStringLiteral("--fill wants a whole number from 0 up, not '%1'")
                            .arg(parser.value(options.fill)));
        }
    }
    if (parser.isSet(options.seed)) {
        arguments.seed = parser.value(options.seed).toULongLong(&ok);
        if (!ok) {
            return fail(QStringLiteral("--seed wants a whole number from 0 up, not '%1'")
                            .arg(parser.value(options.seed)));
        }
    }
    if (parser.isSet(options.encoding)) {
        const QString encoding = parser.value(options.encoding).toLower();
        if (encoding == u"windows-1251") {
            arguments.csv.encoding = tabletool::CsvEncoding::Windows1251;
        } else if (encoding != u"utf-8") {
            return fail(QStringLiteral("--encoding wants utf-8 or windows-1251, not '%1'")
                            .arg(parser.value(options.encoding)));
        }
    }
    if (parser.isSet(options.delimiter)) {
        const QString delimiter = parser.value(options.delimiter);
        if (delimiter == u"tab" || delimiter == u"\t") {
            arguments.csv.delimiter = u'\t';
        } else if (delimiter == u";" || delimiter == u",") {
            arguments.csv.delimiter = delimiter.front();
        } else {
            return fail(
                QStringLiteral("--delimiter wants ';', ',' or tab, not '%1'").arg(delimiter));
        }
    }
    if (arguments.command == u"pdf" && arguments.output.isEmpty()) {
        return fail(QStringLiteral("pdf wants the PDF file: -o OUT.pdf"));
    }
    if (parser.isSet(options.sort)) {
        const QString order = parser.value(options.sort).toLower();
        if (order == u"name") {
            arguments.pdfOrder = tabletool::RecordOrder::Name;
        } else if (order != u"table") {
            return fail(ToolText::tr("--sort wants table or name, not '%1'")
                            .arg(parser.value(options.sort)));
        }
    }
    if (parser.isSet(options.keep)) {
        arguments.keep = parser.value(options.keep).toInt(&ok);
        if (!ok || arguments.keep < 0) {
            return fail(QStringLiteral("--keep wants a whole number from 0 up, not '%1'")
                            .arg(parser.value(options.keep)));
        }
    }
    arguments.full = parser.isSet(options.full);
    if (parser.isSet(options.cards)) {
        arguments.pdfLayout = tabletool::PdfLayout::Cards;
    }
    return arguments;
}

void run(const Arguments& arguments)
{
    if (arguments.command == u"pdf") {
        tabletool::writePdf(arguments.path, arguments.output, arguments.pdfLayout,
                            arguments.pdfOrder);
        return;
    }
    // Standard output, unless export is given -o: a refused target fails before the table is
    // read.
    tabletool::OutputFile out(arguments.command == u"export" ? arguments.output : QString());
    if (arguments.command == u"create") {
        tabletool::create(arguments.path, arguments.fill, arguments.seed);
        // One arg() call: a "%2" in the path stays as it is.
        out.write(QStringLiteral("Created %1 with %2 organization(s).\n")
                      .arg(arguments.path, QString::number(arguments.fill))
                      .toUtf8());
    } else if (arguments.command == u"show") {
        tabletool::print(arguments.path, out);
    } else if (arguments.command == u"export") {
        tabletool::exportCsv(arguments.path, arguments.csv, out);
    } else if (arguments.command == u"import") {
        const int count =
            tabletool::importCsv(arguments.path, arguments.csvPath, [](const QString& warning) {
                QTextStream(stderr) << "lorven-table: warning: " << warning << '\n';
            });
        out.write(QStringLiteral("Imported %1 organization(s) into %2.\n")
                      .arg(QString::number(count), arguments.path)
                      .toUtf8());
    } else if (arguments.command == u"backup") {
        const QString folder = arguments.operands.size() > 1
                                   ? arguments.operands[1]
                                   : tabletool::defaultBackupFolder(arguments.path);
        const QString copy = tabletool::backup(arguments.path, folder, arguments.keep);
        out.write(QStringLiteral("Backed up %1 to %2.\n").arg(arguments.path, copy).toUtf8());
    } else if (arguments.command == u"restore") {
        const QString& file = arguments.operands[1];
        const tabletool::Restored restored = tabletool::restore(arguments.path, file);
        QString said = QStringLiteral("Restored %1 from %2.\n").arg(file, arguments.path);
        if (!restored.replacedKeptAs.isEmpty()) {
            said +=
                QStringLiteral("The replaced file is kept as %1.\n").arg(restored.replacedKeptAs);
        }
        out.write(said.toUtf8());
    } else if (arguments.command == u"check") {
        const QStringList findings = tabletool::check(arguments.path);
        for (const QString& finding : findings) {
            out.write((finding + u'\n').toUtf8());
        }
        if (!findings.isEmpty()) {
            out.commit();
            throw tabletool::TableToolError(
                QStringLiteral("%1: %2 finding(s)")
                    .arg(arguments.path, QString::number(findings.size())));
        }
        out.write((arguments.path + QStringLiteral(": all is well.\n")).toUtf8());
    } else if (arguments.command == u"find") {
        int found = 0;
        tabletool::findOrganizations(arguments.path, arguments.operands.sliced(1),
                                     [&](qint64 recordNumber, const Organization& organization) {
                                         QString line;
                                         tabletool::printFound(line, recordNumber, organization,
                                                               arguments.full);
                                         out.write(line.toUtf8());
                                         ++found;
                                     });
        if (found == 0) {
            out.write("No organization holds all the words.\n");
        }
    }
    out.commit();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("lorven-table"));
    QStringList argumentList;
    for (int i = 0; i < argc; ++i) {
        argumentList << QString::fromLocal8Bit(argv[i]);
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Makes, shows, exports, imports and prints the organization table file (table.db) of "
        "Lorven."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const Options options;
    for (QCommandLineOption Options::*option : kAllOptions) {
        parser.addOption(options.*option);
    }
    parser.addPositionalArgument(
        QStringLiteral("command"),
        QStringLiteral(
            "create FILE: make a new table file (never overwrites one).\n"
            "show FILE: print the records in table order.\n"
            "export FILE: write the records as CSV (header Name;Adress;Rek;Tel1;Tel2;Prim).\n"
            "import FILE CSV: add the records of a CSV file to an existing table file, all or "
            "none.\n"
            "pdf FILE -o OUT.pdf: print the registry as an A4 list, or as cards with --cards, "
            "in table order or by name with --sort name.\n"
            "backup FILE [DIR] [--keep N]: copy the file consistently, even while Lorven writes, "
            "into DIR (default: backups beside FILE), named with the date and time.\n"
            "restore BACKUP FILE: check BACKUP and put it in place of FILE, keeping FILE as a "
            "backup; refused while another program holds the table.\n"
            "check FILE: what Lorven would say on opening FILE, the engine's integrity check, "
            "the columns, over-long names and memo line breaks; exit 0 only when all is well.\n"
            "find FILE TEXT...: the organizations holding all the words, ignoring case, legal "
            "forms and quotes; telephones by their digits. --full prints whole records."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The table file."));
    const bool parsed = parser.parse(argumentList);
    const bool help = parsed && parser.isSet(helpOption);
    const std::optional<Arguments> arguments =
        parsed && !help ? validate(parser, options) : std::nullopt;

    // The pdf command's fonts need the GUI application; it runs headless unless told otherwise.
    std::unique_ptr<QCoreApplication> application;
    if (arguments && arguments->command == u"pdf") {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }

    if (!parsed) {
        printError(parser.errorText() + QStringLiteral("\nTry 'lorven-table --help'."));
        return kBadArguments;
    }
    if (help) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    if (!arguments) {
        return kBadArguments;
    }
    try {
        run(*arguments);
    } catch (const std::exception& e) {
        printError(QString::fromUtf8(e.what()));
        return kFailed;
    }
    return 0;
}
