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
#include "MessagesLocale.h"
#include "Organization.h"
#include "OutputFile.h"
#include "RegistryPdf.h"
#include "TableTool.h"
#include "ToolText.h"
#include "XlsxExport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTextStream>
#include <QTranslator>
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
    tabletool::CsvOptions csv; // its header heads an XLSX export too
    bool xlsx = false;
    tabletool::PdfLayout pdfLayout = tabletool::PdfLayout::List;
    tabletool::RecordOrder pdfOrder = tabletool::RecordOrder::Table;
    QStringList operands; // every operand after the command
    int keep = tabletool::kDefaultBackupsKept;
    bool full = false;
    bool force = false;
};

struct Options
{
    QCommandLineOption fill{QStringLiteral("fill"),
                            ToolText::tr("create: add <N> generated organizations."),
                            QStringLiteral("N")};
    QCommandLineOption seed{
        QStringLiteral("seed"),
        ToolText::tr("create: seed of the generated organizations (default 1); the same seed "
                     "gives the same table."),
        QStringLiteral("S")};
    QCommandLineOption output{
        {QStringLiteral("o"), QStringLiteral("output")},
        ToolText::tr("export: write to <OUT> instead of standard output (an XLSX workbook when "
                     "<OUT> ends in .xlsx); pdf: the PDF file. '-' is standard output; an "
                     "existing <OUT> that is not a regular file or is the table file itself is "
                     "refused, and so is an SQLite database without --force."),
        QStringLiteral("OUT")};
    QCommandLineOption encoding{
        QStringLiteral("encoding"),
        ToolText::tr("export: utf-8 (default, with a byte-order mark) or windows-1251."),
        QStringLiteral("E")};
    QCommandLineOption delimiter{QStringLiteral("delimiter"),
                                 ToolText::tr("export: ';' (default), ',' or tab."),
                                 QStringLiteral("D")};
    QCommandLineOption header{
        QStringLiteral("header"),
        ToolText::tr("export: head the columns with the field names (fields, the default) or "
                     "with Russian titles (ru). Import knows both."),
        QStringLiteral("H")};
    QCommandLineOption format{
        QStringLiteral("format"),
        ToolText::tr("export: csv or xlsx (a workbook, which needs -o); by default xlsx when "
                     "<OUT> ends in .xlsx, csv otherwise."),
        QStringLiteral("F")};
    QCommandLineOption cards{QStringLiteral("cards"),
                             ToolText::tr("pdf: every record whole, requisites and notes "
                                          "included, instead of the list.")};
    QCommandLineOption sort{
        QStringLiteral("sort"),
        ToolText::tr("pdf: the order of the records, table (default) or name (alphabetical, "
                     "ignoring legal forms and quotes, as find does)."),
        QStringLiteral("ORDER")};
    QCommandLineOption keep{
        QStringLiteral("keep"),
        ToolText::tr("backup: keep the last <N> backups of the file, deleting older ones "
                     "(default 30; 0 keeps all)."),
        QStringLiteral("N")};
    QCommandLineOption full{QStringLiteral("full"),
                            ToolText::tr("find: print every found record whole.")};
    QCommandLineOption force{
        QStringLiteral("force"),
        ToolText::tr("export, pdf: replace an existing <OUT> that is an SQLite database. The "
                     "table file itself is never replaced.")};
};

constexpr QCommandLineOption Options::*kAllOptions[] = {
    &Options::fill,      &Options::seed,   &Options::output, &Options::encoding,
    &Options::delimiter, &Options::header, &Options::format, &Options::cards,
    &Options::sort,      &Options::keep,   &Options::full,   &Options::force};

// A failure or warning on standard error, after the command it concerns when there is one.
void printError(const QString& message, const QString& command = {})
{
    QTextStream(stderr) << "lorven-table" << (command.isEmpty() ? QString() : u' ' + command)
                        << ": " << message << '\n';
}

// Says that committed work is done. The work stands whether or not this can be said, so a
// failure to say it goes to standard error and does not fail the command.
void reportDone(tabletool::OutputFile& out, const QString& said, const QString& command)
{
    try {
        out.write(said.toUtf8());
        out.commit();
    } catch (const tabletool::TableToolError& e) {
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

struct Command
{
    const char16_t* name;
    const char* operands; // what follows the command, for messages (translated when shown)
    qsizetype operandCount;
    std::vector<QCommandLineOption Options::*> options; // the options it takes
    qsizetype maxOperandCount = 0; // more operands it may take; 0: exactly operandCount, -1: any
};

const Command kCommands[] = {
    {u"create", QT_TRANSLATE_NOOP("ToolText", "a file"), 1, {&Options::fill, &Options::seed}},
    {u"show", QT_TRANSLATE_NOOP("ToolText", "a file"), 1, {}},
    {u"export",
     QT_TRANSLATE_NOOP("ToolText", "a file"),
     1,
     {&Options::output, &Options::encoding, &Options::delimiter, &Options::header, &Options::format,
      &Options::force}},
    {u"import", QT_TRANSLATE_NOOP("ToolText", "a table file and a CSV file"), 2, {}},
    {u"pdf",
     QT_TRANSLATE_NOOP("ToolText", "a file"),
     1,
     {&Options::output, &Options::cards, &Options::sort, &Options::force}},
    {u"backup",
     QT_TRANSLATE_NOOP("ToolText", "a file and a folder at most"),
     1,
     {&Options::keep},
     2},
    {u"restore", QT_TRANSLATE_NOOP("ToolText", "a backup and a table file"), 2, {}},
    {u"check", QT_TRANSLATE_NOOP("ToolText", "a file"), 1, {}},
    {u"find",
     QT_TRANSLATE_NOOP("ToolText", "a file and the words to find"),
     2,
     {&Options::full},
     -1},
};

// Checks what the parser found; gives the reason and returns nothing when it is not usable.
std::optional<Arguments> validate(const QCommandLineParser& parser, const Options& options,
                                  QString& reason)
{
    const auto fail = [&reason](const QString& why) {
        reason = why;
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
        return fail(ToolText::tr("unknown command '%1' (create, show, export, import, pdf, "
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
        return fail(ToolText::tr("expected a command and %1, got %2 argument(s)")
                        .arg(ToolText::tr(command ? command->operands : "a file"))
                        .arg(positional.size()));
    }
    for (QCommandLineOption Options::*option : kAllOptions) {
        const QCommandLineOption& set = options.*option;
        if (parser.isSet(set) && std::find(command->options.begin(), command->options.end(),
                                           option) == command->options.end()) {
            return fail(ToolText::tr("--%1 does not belong to %2")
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
            return fail(ToolText::tr("--fill wants a whole number from 0 up, not '%1'")
                            .arg(parser.value(options.fill)));
        }
    }
    if (parser.isSet(options.seed)) {
        arguments.seed = parser.value(options.seed).toULongLong(&ok);
        if (!ok) {
            return fail(ToolText::tr("--seed wants a whole number from 0 up, not '%1'")
                            .arg(parser.value(options.seed)));
        }
    }
    if (parser.isSet(options.encoding)) {
        const QString encoding = parser.value(options.encoding).toLower();
        if (encoding == u"windows-1251") {
            arguments.csv.encoding = tabletool::CsvEncoding::Windows1251;
        } else if (encoding != u"utf-8") {
            return fail(ToolText::tr("--encoding wants utf-8 or windows-1251, not '%1'")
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
            return fail(ToolText::tr("--delimiter wants ';', ',' or tab, not '%1'").arg(delimiter));
        }
    }
    if (parser.isSet(options.header)) {
        const QString header = parser.value(options.header).toLower();
        if (header == u"ru") {
            arguments.csv.header = ColumnHeader::Russian;
        } else if (header != u"fields") {
            return fail(ToolText::tr("--header wants fields or ru, not '%1'")
                            .arg(parser.value(options.header)));
        }
    }
    if (parser.isSet(options.format)) {
        const QString format = parser.value(options.format).toLower();
        if (format != u"csv" && format != u"xlsx") {
            return fail(ToolText::tr("--format wants csv or xlsx, not '%1'")
                            .arg(parser.value(options.format)));
        }
        arguments.xlsx = format == u"xlsx";
    } else {
        arguments.xlsx = arguments.command == u"export" &&
                         arguments.output.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
    }
    if (arguments.xlsx) {
        for (const QCommandLineOption* csvOnly : {&options.encoding, &options.delimiter}) {
            if (parser.isSet(*csvOnly)) {
                return fail(ToolText::tr("--%1 is for CSV; an XLSX workbook has neither an "
                                         "encoding nor a delimiter to choose")
                                .arg(csvOnly->names().constLast()));
            }
        }
        // A workbook is binary: it goes to a terminal only when asked for by name.
        if (arguments.output.isEmpty()) {
            return fail(ToolText::tr("an XLSX export wants its file: -o OUT.xlsx (or -o - for "
                                     "standard output)"));
        }
    }
    if (arguments.command == u"pdf" && arguments.output.isEmpty()) {
        return fail(ToolText::tr("pdf wants the PDF file: -o OUT.pdf"));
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
            return fail(ToolText::tr("--keep wants a whole number from 0 up, not '%1'")
                            .arg(parser.value(options.keep)));
        }
    }
    arguments.full = parser.isSet(options.full);
    arguments.force = parser.isSet(options.force);
    if (parser.isSet(options.cards)) {
        arguments.pdfLayout = tabletool::PdfLayout::Cards;
    }
    return arguments;
}

void run(const Arguments& arguments)
{
    if (arguments.command == u"pdf") {
        tabletool::writePdf(arguments.path, arguments.output, arguments.pdfLayout,
                            arguments.pdfOrder, arguments.force);
        return;
    }
    // Standard output, unless export is given -o: a refused target fails before the table is
    // read.
    tabletool::OutputFile out(arguments.command == u"export" ? arguments.output : QString(),
                              arguments.path, arguments.force);
    if (arguments.command == u"create") {
        tabletool::create(arguments.path, arguments.fill, arguments.seed);
        // One arg() call: a "%2" in the path stays as it is.
        reportDone(out,
                   ToolText::tr("Created %1 with %2 organization(s).\n")
                       .arg(arguments.path, QString::number(arguments.fill)),
                   arguments.command);
        return;
    } else if (arguments.command == u"show") {
        tabletool::print(arguments.path, out);
    } else if (arguments.command == u"export" && arguments.xlsx) {
        tabletool::exportXlsx(arguments.path, arguments.csv.header, out);
    } else if (arguments.command == u"export") {
        tabletool::exportCsv(arguments.path, arguments.csv, out);
    } else if (arguments.command == u"import") {
        int warnings = 0;
        const auto sayMoreWarnings = [&] {
            if (warnings > kWarningsShown) {
                printError(ToolText::tr("warning: %1 more warning(s) like these")
                               .arg(warnings - kWarningsShown),
                           arguments.command);
            }
        };
        auto saidOnFailure = qScopeGuard(sayMoreWarnings);
        const int count =
            tabletool::importCsv(arguments.path, arguments.csvPath, [&](const QString& warning) {
                if (++warnings <= kWarningsShown) {
                    printError(ToolText::tr("warning: %1").arg(warning), arguments.command);
                }
            });
        saidOnFailure.dismiss();
        sayMoreWarnings();
        reportDone(out,
                   ToolText::tr("Imported %1 organization(s) into %2.\n")
                       .arg(QString::number(count), arguments.path),
                   arguments.command);
        return;
    } else if (arguments.command == u"backup") {
        const QString folder = arguments.operands.size() > 1
                                   ? arguments.operands[1]
                                   : tabletool::defaultBackupFolder(arguments.path);
        const tabletool::BackedUp made = tabletool::backup(arguments.path, folder, arguments.keep);
        if (!made.undated.isEmpty()) {
            printError(ToolText::tr("warning: %1 backup(s) in %2 are named from a later time "
                                    "than now or from no real time (%3); they are kept and not "
                                    "counted in --keep")
                           .arg(QString::number(made.undated.size()), folder,
                                made.undated.join(QStringLiteral(", "))),
                       arguments.command);
        }
        reportDone(out, ToolText::tr("Backed up %1 to %2.\n").arg(arguments.path, made.path),
                   arguments.command);
        return;
    } else if (arguments.command == u"restore") {
        const QString& file = arguments.operands[1];
        const tabletool::Restored restored = tabletool::restore(arguments.path, file);
        QString said = ToolText::tr("Restored %1 from %2.\n").arg(file, arguments.path);
        if (!restored.replacedKeptAs.isEmpty()) {
            said += ToolText::tr("The replaced file is kept as %1.\n").arg(restored.replacedKeptAs);
        }
        reportDone(out, said, arguments.command);
        return;
    } else if (arguments.command == u"check") {
        const QStringList findings = tabletool::check(arguments.path);
        for (const QString& finding : findings) {
            out.write((finding + u'\n').toUtf8());
        }
        if (!findings.isEmpty()) {
            out.commit();
            throw tabletool::TableToolError(
                ToolText::tr("%1: %2 finding(s)")
                    .arg(arguments.path, QString::number(findings.size())));
        }
        out.write(ToolText::tr("%1: all is well.\n").arg(arguments.path).toUtf8());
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
            out.write(ToolText::tr("No organization holds all the words.\n").toUtf8());
        }
    }
    out.commit();
}

// Gives the parser lorven-table's options and texts, in the language of the translators
// installed when it is called; returns the help option.
QCommandLineOption describe(QCommandLineParser& parser, const Options& options)
{
    parser.setApplicationDescription(
        ToolText::tr("The organization table file (table.db) of Lorven: create, show, export, "
                     "import, pdf, backup, restore, check and find."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    for (QCommandLineOption Options::*option : kAllOptions) {
        parser.addOption(options.*option);
    }
    parser.addPositionalArgument(
        QStringLiteral("command"),
        ToolText::tr(
            "create FILE: make a new table file (never overwrites one).\n"
            "show FILE: print the records in table order.\n"
            "export FILE: write the records as an XLSX workbook with -o OUT.xlsx, the way to a "
            "spreadsheet (every value exact), or as CSV for scripts and other programs (header "
            "Name;Adress;Rek;Tel1;Tel2;Prim, or Russian titles with --header ru), where a value "
            "a spreadsheet would take for a formula gets a ' in front, which a spreadsheet "
            "shows.\n"
            "import FILE CSV: add the records of a CSV file (- for standard input), or of an "
            "XLSX or ODS workbook, to an existing table file, all or none.\n"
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
    parser.addPositionalArgument(QStringLiteral("FILE"), ToolText::tr("The table file."));
    return helpOption;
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
    const Options options;
    const QCommandLineOption helpOption = describe(parser, options);
    Request request;
    if (!parser.parse(argumentList)) {
        request.refusal = parser.errorText();
    } else if (parser.isSet(helpOption)) {
        request.help = parser.helpText();
    } else {
        request.arguments = validate(parser, options, request.refusal);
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
        if (tabletool::loadQtCatalogue(m_qt)) {
            QCoreApplication::installTranslator(&m_qt);
        }
        if (tabletool::loadToolCatalogue(m_tool)) {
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
        first.arguments && first.arguments->command == u"pdf") {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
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
        run(*request.arguments);
    } catch (const std::exception& e) {
        printError(QString::fromUtf8(e.what()), request.arguments->command);
        return kFailed;
    }
    return 0;
}
