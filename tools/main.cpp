// lorven-table: makes the table file the program works on, fills it with demo organizations,
// prints it, moves it to and from CSV, prints it to PDF, backs it up and restores it, checks
// it and finds organizations in it. Exit status: 0 done, 1 the work failed (or check found
// something), 2 bad arguments.
//
// Only the pdf command starts a QGuiApplication (its fonts need one); the others stay with a
// QCoreApplication and never load a platform plugin.

#include "registry/core/MessagesLocale.h"
#include "registry/core/Organization.h"
#include "registry/core/OutputFile.h"
#include "registry/core/Registry.h"
#include "registry/core/ToolText.h"
#include "registry/exchange/CsvTransfer.h"
#include "registry/exchange/XlsxExport.h"
#include "registry/find/Find.h"
#include "registry/print/RegistryPdf.h"
#include "registry/safety/Backup.h"
#include "registry/safety/Check.h"
#include "store/NumericLocale.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTextStream>
#include <QTranslator>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

struct Command;

struct Arguments
{
    const Command* command = nullptr;
    QString name; // the command's
    QString path;
    QString csvPath; // import
    QString output;  // export, pdf
    int fill = 0;
    std::uint64_t seed = 1;
    registry::CsvOptions csv; // its header heads an XLSX export too
    bool xlsx = false;
    registry::PdfLayout pdfLayout = registry::PdfLayout::List;
    registry::RecordOrder pdfOrder = registry::RecordOrder::Table;
    QStringList operands; // every operand after the command
    int keep = registry::kDefaultBackupsKept;
    bool full = false;
    bool force = false;
};

// A failure or warning on standard error, after the command it concerns when there is one.
void printError(const QString& message, const QString& command = {})
{
    QTextStream(stderr) << "lorven-table" << (command.isEmpty() ? QString() : u' ' + command)
                        << ": " << message << '\n';
}

// Says that committed work is done. The work stands whether or not this can be said, so a
// failure to say it goes to standard error and does not fail the command.
void reportDone(registry::OutputFile& out, const QString& said, const QString& command)
{
    try {
        out.write(said.toUtf8());
        out.commit();
    } catch (const registry::RegistryError& e) {
        printError(QString::fromUtf8(e.what()), command);
    }
}

// A header of many unknown columns would bury the command's own lines under its warnings:
// the first few are said, then how many more there were.
constexpr int kWarningsShown = 5;

QString tryHelp()
{
    return ToolText::tr("Try 'lorven-table --help'.");
}

// The commands' work, one function each. A command that writes to standard output makes its
// OutputFile first: a refused target fails before the table is read.

void runCreate(const Arguments& arguments)
{
    registry::OutputFile out(QString(), arguments.path);
    registry::create(arguments.path, arguments.fill, arguments.seed);
    // One arg() call: a "%2" in the path stays as it is.
    reportDone(out,
               ToolText::tr("Created %1 with %2 organization(s).\n")
                   .arg(arguments.path, QString::number(arguments.fill)),
               arguments.name);
}

void runShow(const Arguments& arguments)
{
    registry::OutputFile out(QString(), arguments.path);
    registry::print(arguments.path, out);
    out.commit();
}

void runExport(const Arguments& arguments)
{
    registry::OutputFile out(arguments.output, arguments.path, arguments.force);
    if (arguments.xlsx) {
        registry::exportXlsx(arguments.path, arguments.csv.header, out);
    } else {
        registry::exportCsv(arguments.path, arguments.csv, out);
    }
    out.commit();
}

void runImport(const Arguments& arguments)
{
    registry::OutputFile out(QString(), arguments.path);
    int warnings = 0;
    const auto sayMoreWarnings = [&] {
        if (warnings > kWarningsShown) {
            printError(ToolText::tr("warning: %1 more warning(s) like these")
                           .arg(warnings - kWarningsShown),
                       arguments.name);
        }
    };
    auto saidOnFailure = qScopeGuard(sayMoreWarnings);
    const int count =
        registry::importCsv(arguments.path, arguments.csvPath, [&](const QString& warning) {
            if (++warnings <= kWarningsShown) {
                printError(ToolText::tr("warning: %1").arg(warning), arguments.name);
            }
        });
    saidOnFailure.dismiss();
    sayMoreWarnings();
    reportDone(out,
               ToolText::tr("Imported %1 organization(s) into %2.\n")
                   .arg(QString::number(count), arguments.path),
               arguments.name);
}

void runPdf(const Arguments& arguments)
{
    registry::writePdf(arguments.path, arguments.output, arguments.pdfLayout, arguments.pdfOrder,
                       arguments.force);
}

void runBackup(const Arguments& arguments)
{
    registry::OutputFile out(QString(), arguments.path);
    const QString folder = arguments.operands.size() > 1
                               ? arguments.operands[1]
                               : registry::defaultBackupFolder(arguments.path);
    const registry::BackedUp made = registry::backup(arguments.path, folder, arguments.keep);
    if (!made.undated.isEmpty()) {
        printError(ToolText::tr("warning: %1 backup(s) in %2 are named from a later time "
                                "than now or from no real time (%3); they are kept and not "
                                "counted in --keep")
                       .arg(QString::number(made.undated.size()), folder,
                            made.undated.join(QStringLiteral(", "))),
                   arguments.name);
    }
    reportDone(out, ToolText::tr("Backed up %1 to %2.\n").arg(arguments.path, made.path),
               arguments.name);
}

void runRestore(const Arguments& arguments)
{
    registry::OutputFile out(QString(), arguments.path);
    const QString& file = arguments.operands[1];
    const registry::Restored restored = registry::restore(arguments.path, file);
    QString said = ToolText::tr("Restored %1 from %2.\n").arg(file, arguments.path);
    if (!restored.replacedKeptAs.isEmpty()) {
        said += ToolText::tr("The replaced file is kept as %1.\n").arg(restored.replacedKeptAs);
    }
    reportDone(out, said, arguments.name);
}

void runCheck(const Arguments& arguments)
{
    registry::OutputFile out(QString(), arguments.path);
    const QStringList findings = registry::check(arguments.path);
    for (const QString& finding : findings) {
        out.write((finding + u'\n').toUtf8());
    }
    if (!findings.isEmpty()) {
        out.commit();
        throw registry::RegistryError(ToolText::tr("%1: %2 finding(s)")
                                          .arg(arguments.path, QString::number(findings.size())));
    }
    out.write(ToolText::tr("%1: all is well.\n").arg(arguments.path).toUtf8());
    out.commit();
}

void runFind(const Arguments& arguments)
{
    registry::OutputFile out(QString(), arguments.path);
    int found = 0;
    registry::findOrganizations(arguments.path, arguments.operands.sliced(1),
                                [&](qint64 recordNumber, const Organization& organization) {
                                    QString line;
                                    registry::printFound(line, recordNumber, organization,
                                                         arguments.full);
                                    out.write(line.toUtf8());
                                    ++found;
                                });
    if (found == 0) {
        out.write(ToolText::tr("No organization holds all the words.\n").toUtf8());
    }
    out.commit();
}

// An option as a command takes it. Commands that share an option say each what it does for
// them (-o is export's output and pdf's PDF file).
struct CommandOption
{
    const char* name;        // the long name
    const char* valueName;   // nullptr for a switch
    const char* description; // translated when shown
    const char* shortName = nullptr;

    QStringList names() const
    {
        return shortName ? QStringList{QLatin1String(shortName), QLatin1String(name)}
                         : QStringList{QLatin1String(name)};
    }
};

// An operand as the command's usage line and help name it.
struct Operand
{
    const char* syntax;      // FILE, [DIR], TEXT...
    const char* description; // translated when shown
};

struct Command
{
    const char16_t* name;
    const char* summary; // its line in the list of commands (translated when shown)
    const char* details; // what its own help says of it (translated when shown)
    std::vector<Operand> usage;
    const char* operands; // what follows the command, for messages (translated when shown)
    qsizetype operandCount;
    qsizetype maxOperandCount; // more operands it may take; 0: exactly operandCount, -1: any
    std::vector<CommandOption> options;
    void (*run)(const Arguments&);
    bool needsGui = false; // the printout's fonts
};

const char* const kTableFile = QT_TRANSLATE_NOOP("ToolText", "The table file.");
const char* const kOneFile = QT_TRANSLATE_NOOP("ToolText", "a file");
const char* const kForce =
    QT_TRANSLATE_NOOP("ToolText", "Replace an existing <OUT> that is an SQLite database. The "
                                  "table file itself is never replaced.");

const Command kCommands[] = {
    {.name = u"create",
     .summary = QT_TRANSLATE_NOOP("ToolText", "make a new table file (never overwrites one)"),
     .details = QT_TRANSLATE_NOOP("ToolText", "Makes a new table file; an existing file is never "
                                              "overwritten."),
     .usage = {{"FILE", kTableFile}},
     .operands = kOneFile,
     .operandCount = 1,
     .maxOperandCount = 0,
     .options = {{"fill", "N", QT_TRANSLATE_NOOP("ToolText", "Add <N> generated organizations.")},
                 {"seed", "S",
                  QT_TRANSLATE_NOOP("ToolText", "Seed of the generated organizations (default "
                                                "1); the same seed gives the same table.")}},
     .run = runCreate},
    {.name = u"show",
     .summary = QT_TRANSLATE_NOOP("ToolText", "print the records in table order"),
     .details = QT_TRANSLATE_NOOP("ToolText", "Prints the records in table order."),
     .usage = {{"FILE", kTableFile}},
     .operands = kOneFile,
     .operandCount = 1,
     .maxOperandCount = 0,
     .options = {},
     .run = runShow},
    {.name = u"export",
     .summary = QT_TRANSLATE_NOOP("ToolText", "write the records as an XLSX workbook or as CSV"),
     .details = QT_TRANSLATE_NOOP(
         "ToolText",
         "Writes the records as an XLSX workbook with -o OUT.xlsx, the way to a spreadsheet "
         "(every value exact), or as CSV for scripts and other programs (header "
         "Name;Adress;Rek;Tel1;Tel2;Prim, or Russian titles with --header ru), where a value a "
         "spreadsheet would take for a formula gets a ' in front, which a spreadsheet shows."),
     .usage = {{"FILE", kTableFile}},
     .operands = kOneFile,
     .operandCount = 1,
     .maxOperandCount = 0,
     .options = {{"output", "OUT",
                  QT_TRANSLATE_NOOP("ToolText",
                                    "Write to <OUT> instead of standard output, an XLSX workbook "
                                    "when <OUT> ends in .xlsx; '-' is standard output. An "
                                    "existing <OUT> that is not a regular file or is the table "
                                    "file itself is refused, and so is an SQLite database "
                                    "without --force."),
                  "o"},
                 {"encoding", "E",
                  QT_TRANSLATE_NOOP("ToolText",
                                    "utf-8 (default, with a byte-order mark) or windows-1251.")},
                 {"delimiter", "D", QT_TRANSLATE_NOOP("ToolText", "';' (default), ',' or tab.")},
                 {"header", "H",
                  QT_TRANSLATE_NOOP("ToolText",
                                    "Head the columns with the field names (fields, the "
                                    "default) or with Russian titles (ru). Import knows both.")},
                 {"format", "F",
                  QT_TRANSLATE_NOOP("ToolText",
                                    "csv or xlsx (a workbook, which needs -o); by default xlsx "
                                    "when <OUT> ends in .xlsx, csv otherwise.")},
                 {"force", nullptr, kForce}},
     .run = runExport},
    {.name = u"import",
     .summary = QT_TRANSLATE_NOOP("ToolText",
                                  "add the records of a CSV file or a workbook to a table file"),
     .details =
         QT_TRANSLATE_NOOP("ToolText", "Adds the records of a CSV file, or of an XLSX or ODS "
                                       "workbook, to an existing table file, all or none."),
     .usage = {{"FILE", kTableFile},
               {"CSV", QT_TRANSLATE_NOOP("ToolText", "The CSV file or workbook to add; - is "
                                                     "standard input.")}},
     .operands = QT_TRANSLATE_NOOP("ToolText", "a table file and a CSV file"),
     .operandCount = 2,
     .maxOperandCount = 0,
     .options = {},
     .run = runImport},
    {.name = u"pdf",
     .summary = QT_TRANSLATE_NOOP("ToolText", "print the registry to a PDF file, as a list or "
                                              "as cards"),
     .details =
         QT_TRANSLATE_NOOP("ToolText", "Prints the registry to the PDF file given with -o OUT.pdf, "
                                       "as an A4 list, or as cards with --cards, in table order or "
                                       "by name with --sort name."),
     .usage = {{"FILE", kTableFile}},
     .operands = kOneFile,
     .operandCount = 1,
     .maxOperandCount = 0,
     .options = {{"output", "OUT",
                  QT_TRANSLATE_NOOP("ToolText",
                                    "The PDF file to write; '-' is standard output. An existing "
                                    "<OUT> that is not a regular file or is the table file "
                                    "itself is refused, and so is an SQLite database without "
                                    "--force."),
                  "o"},
                 {"cards", nullptr,
                  QT_TRANSLATE_NOOP("ToolText", "Every record whole, requisites and notes "
                                                "included, instead of the list.")},
                 {"sort", "ORDER",
                  QT_TRANSLATE_NOOP("ToolText",
                                    "The order of the records, table (default) or name "
                                    "(alphabetical, ignoring legal forms and quotes, as find "
                                    "does).")},
                 {"force", nullptr, kForce}},
     .run = runPdf,
     .needsGui = true},
    {.name = u"backup",
     .summary = QT_TRANSLATE_NOOP("ToolText",
                                  "copy the table file consistently, even while Lorven writes"),
     .details = QT_TRANSLATE_NOOP("ToolText",
                                  "Copies the file consistently, even while Lorven writes, into "
                                  "DIR, named with the date and time."),
     .usage = {{"FILE", kTableFile},
               {"[DIR]", QT_TRANSLATE_NOOP("ToolText", "The folder of the backups (default: "
                                                       "backups beside FILE).")}},
     .operands = QT_TRANSLATE_NOOP("ToolText", "a file and a folder at most"),
     .operandCount = 1,
     .maxOperandCount = 2,
     .options = {{"keep", "N",
                  QT_TRANSLATE_NOOP("ToolText",
                                    "Keep the last <N> backups of the file, deleting older ones "
                                    "(default 30; 0 keeps all).")}},
     .run = runBackup},
    {.name = u"restore",
     .summary = QT_TRANSLATE_NOOP("ToolText", "put a backup in place of the table file"),
     .details = QT_TRANSLATE_NOOP("ToolText",
                                  "Checks BACKUP and puts it in place of FILE, keeping FILE as "
                                  "a backup; refused while another program holds the table."),
     .usage = {{"BACKUP", QT_TRANSLATE_NOOP("ToolText", "The backup to put in place.")},
               {"FILE", kTableFile}},
     .operands = QT_TRANSLATE_NOOP("ToolText", "a backup and a table file"),
     .operandCount = 2,
     .maxOperandCount = 0,
     .options = {},
     .run = runRestore},
    {.name = u"check",
     .summary = QT_TRANSLATE_NOOP("ToolText", "check the table file as Lorven would, and more"),
     .details =
         QT_TRANSLATE_NOOP("ToolText", "Says what Lorven would say on opening FILE, then runs the "
                                       "engine's integrity check and checks the columns, over-long "
                                       "names and memo line breaks. Exit status 0 only when all is "
                                       "well."),
     .usage = {{"FILE", kTableFile}},
     .operands = kOneFile,
     .operandCount = 1,
     .maxOperandCount = 0,
     .options = {},
     .run = runCheck},
    {.name = u"find",
     .summary = QT_TRANSLATE_NOOP("ToolText", "find the organizations holding all the words"),
     .details = QT_TRANSLATE_NOOP("ToolText",
                                  "Prints the organizations holding all the words, ignoring "
                                  "case, legal forms and quotes; telephones are found by their "
                                  "digits."),
     .usage = {{"FILE", kTableFile},
               {"TEXT...", QT_TRANSLATE_NOOP("ToolText", "The words to find.")}},
     .operands = QT_TRANSLATE_NOOP("ToolText", "a file and the words to find"),
     .operandCount = 2,
     .maxOperandCount = -1,
     .options = {{"full", nullptr,
                  QT_TRANSLATE_NOOP("ToolText", "Print every found record whole.")}},
     .run = runFind},
};

const Command* commandNamed(const QString& name)
{
    for (const Command& command : kCommands) {
        if (name == command.name) {
            return &command;
        }
    }
    return nullptr;
}

bool takes(const Command& command, const QString& option)
{
    return std::any_of(command.options.begin(), command.options.end(),
                       [&](const CommandOption& taken) { return option == taken.name; });
}

// Every option of every command, once, as the line may carry it: what belongs to which
// command is judged after parsing, so that an option of another command is refused naming the
// command it was given to.
std::vector<const CommandOption*> everyOption()
{
    std::vector<const CommandOption*> every;
    for (const Command& command : kCommands) {
        for (const CommandOption& option : command.options) {
            if (std::none_of(every.begin(), every.end(), [&](const CommandOption* known) {
                    return qstrcmp(known->name, option.name) == 0;
                })) {
                every.push_back(&option);
            }
        }
    }
    return every;
}

QString unknownCommand(const QString& name)
{
    return ToolText::tr("unknown command '%1' (create, show, export, import, pdf, backup, "
                        "restore, check or find)")
        .arg(name);
}

// Checks what the parser found; gives the reason and returns nothing when it is not usable.
std::optional<Arguments> validate(const QCommandLineParser& parser, QString& reason)
{
    const auto fail = [&reason](const QString& why) {
        reason = why;
        return std::nullopt;
    };
    const QStringList positional = parser.positionalArguments();
    const Command* command = positional.isEmpty() ? nullptr : commandNamed(positional[0]);
    if (!positional.isEmpty() && !command) {
        return fail(unknownCommand(positional[0]));
    }
    const qsizetype operands = positional.size() - 1;
    const bool operandsFit =
        command && (command->maxOperandCount == 0 ? operands == command->operandCount
                                                  : operands >= command->operandCount &&
                                                        (command->maxOperandCount < 0 ||
                                                         operands <= command->maxOperandCount));
    if (!operandsFit) {
        return fail(ToolText::tr("expected a command and %1, got %2 argument(s)")
                        .arg(ToolText::tr(command ? command->operands : kOneFile))
                        .arg(positional.size()));
    }
    for (const CommandOption* option : everyOption()) {
        const QString name = QLatin1String(option->name);
        if (parser.isSet(name) && !takes(*command, name)) {
            return fail(ToolText::tr("--%1 does not belong to %2").arg(name, positional[0]));
        }
    }

    // Only the command's own options can be set from here on.
    const auto isSet = [&](const char* option) { return parser.isSet(QLatin1String(option)); };
    const auto value = [&](const char* option) { return parser.value(QLatin1String(option)); };
    Arguments arguments;
    arguments.command = command;
    arguments.name = positional[0];
    arguments.path = positional[1];
    arguments.csvPath = positional.value(2);
    arguments.operands = positional.sliced(1);
    arguments.output = value("output");
    bool ok = true;
    if (isSet("fill")) {
        arguments.fill = value("fill").toInt(&ok);
        if (!ok || arguments.fill < 0) {
            return fail(
                ToolText::tr("--fill wants a whole number from 0 up, not '%1'").arg(value("fill")));
        }
    }
    if (isSet("seed")) {
        arguments.seed = value("seed").toULongLong(&ok);
        if (!ok) {
            return fail(
                ToolText::tr("--seed wants a whole number from 0 up, not '%1'").arg(value("seed")));
        }
    }
    if (isSet("encoding")) {
        const QString encoding = value("encoding").toLower();
        if (encoding == u"windows-1251") {
            arguments.csv.encoding = registry::CsvEncoding::Windows1251;
        } else if (encoding != u"utf-8") {
            return fail(ToolText::tr("--encoding wants utf-8 or windows-1251, not '%1'")
                            .arg(value("encoding")));
        }
    }
    if (isSet("delimiter")) {
        const QString delimiter = value("delimiter");
        if (delimiter == u"tab" || delimiter == u"\t") {
            arguments.csv.delimiter = u'\t';
        } else if (delimiter == u";" || delimiter == u",") {
            arguments.csv.delimiter = delimiter.front();
        } else {
            return fail(ToolText::tr("--delimiter wants ';', ',' or tab, not '%1'").arg(delimiter));
        }
    }
    if (isSet("header")) {
        const QString header = value("header").toLower();
        if (header == u"ru") {
            arguments.csv.header = ColumnHeader::Russian;
        } else if (header != u"fields") {
            return fail(ToolText::tr("--header wants fields or ru, not '%1'").arg(value("header")));
        }
    }
    if (isSet("format")) {
        const QString format = value("format").toLower();
        if (format != u"csv" && format != u"xlsx") {
            return fail(ToolText::tr("--format wants csv or xlsx, not '%1'").arg(value("format")));
        }
        arguments.xlsx = format == u"xlsx";
    } else {
        arguments.xlsx = command->run == runExport &&
                         arguments.output.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
    }
    if (arguments.xlsx) {
        for (const char* csvOnly : {"encoding", "delimiter"}) {
            if (isSet(csvOnly)) {
                return fail(ToolText::tr("--%1 is for CSV; an XLSX workbook has neither an "
                                         "encoding nor a delimiter to choose")
                                .arg(QLatin1String(csvOnly)));
            }
        }
        // A workbook is binary: it goes to a terminal only when asked for by name.
        if (arguments.output.isEmpty()) {
            return fail(ToolText::tr("an XLSX export wants its file: -o OUT.xlsx (or -o - for "
                                     "standard output)"));
        }
    }
    if (command->run == runPdf && arguments.output.isEmpty()) {
        return fail(ToolText::tr("pdf wants the PDF file: -o OUT.pdf"));
    }
    if (isSet("sort")) {
        const QString order = value("sort").toLower();
        if (order == u"name") {
            arguments.pdfOrder = registry::RecordOrder::Name;
        } else if (order != u"table") {
            return fail(ToolText::tr("--sort wants table or name, not '%1'").arg(value("sort")));
        }
    }
    if (isSet("keep")) {
        arguments.keep = value("keep").toInt(&ok);
        if (!ok || arguments.keep < 0) {
            return fail(
                ToolText::tr("--keep wants a whole number from 0 up, not '%1'").arg(value("keep")));
        }
    }
    arguments.full = isSet("full");
    arguments.force = isSet("force");
    if (isSet("cards")) {
        arguments.pdfLayout = registry::PdfLayout::Cards;
    }
    return arguments;
}

// The line a command is called with, after the options: "backup FILE [DIR]".
QString synopsis(const Command& command)
{
    QString line = QString::fromUtf16(command.name);
    for (const Operand& operand : command.usage) {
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

// lorven-table's own help: the commands, one line each. Texts in the language of the
// translators installed when it is called.
QString generalHelp()
{
    QCommandLineParser parser;
    QStringList lines;
    qsizetype width = 0;
    for (const Command& command : kCommands) {
        width = std::max(width, synopsis(command).size());
    }
    for (const Command& command : kCommands) {
        lines << QStringLiteral("  ") + synopsis(command).leftJustified(width + 2) +
                     ToolText::tr(command.summary);
    }
    parser.setApplicationDescription(
        wrapped(ToolText::tr("The organization table file (table.db) of Lorven: create, show, "
                             "export, import, pdf, backup, restore, check and find.")) +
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

// A command's help: its usage, what it does, and its options only.
QString commandHelp(const Command& command)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(wrapped(ToolText::tr(command.details)));
    parser.addHelpOption();
    for (const CommandOption& option : command.options) {
        parser.addOption(
            QCommandLineOption(option.names(), ToolText::tr(option.description),
                               option.valueName ? QLatin1String(option.valueName) : QString()));
    }
    for (const Operand& operand : command.usage) {
        // The first operand's syntax carries the command, so that the usage line shows it.
        const QString syntax = QLatin1String(operand.syntax);
        parser.addPositionalArgument(syntax, ToolText::tr(operand.description),
                                     &operand == &command.usage.front()
                                         ? QString::fromUtf16(command.name) + u' ' + syntax
                                         : syntax);
    }
    return parser.helpText();
}

// What the line asks for: the arguments of a command, the help, or the reason it is refused.
struct Request
{
    std::optional<Arguments> arguments;
    QString help;
    QString refusal;
};

Request understand(const QStringList& argumentList)
{
    QCommandLineParser parser;
    const QCommandLineOption helpOption = parser.addHelpOption();
    for (const CommandOption* option : everyOption()) {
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
    if (!parser.isSet(helpOption) && !helpCommand) {
        request.arguments = validate(parser, request.refusal);
        return request;
    }
    // "COMMAND --help" or "help COMMAND"; alone, either is lorven-table's own help.
    const QString name = positional.value(helpCommand ? 1 : 0);
    if (name.isEmpty()) {
        request.help = generalHelp();
    } else if (const Command* command = commandNamed(name)) {
        request.help = commandHelp(*command);
    } else {
        request.refusal = unknownCommand(name);
    }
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
        first.arguments && first.arguments->command->needsGui) {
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
    if (!request.arguments) {
        printError(request.refusal + u'\n' + tryHelp());
        return kBadArguments;
    }
    try {
        request.arguments->command->run(*request.arguments);
    } catch (const std::exception& e) {
        printError(QString::fromUtf8(e.what()), request.arguments->name);
        return kFailed;
    }
    return 0;
}
