// import FILE SOURCE [--sheet NAME]: the records of a CSV file or an XLSX or ODS workbook added
// to a table file, all or none.

#include "registry/core/OutputFile.h"
#include "registry/core/ToolText.h"
#include "registry/exchange/CsvTransfer.h"
#include "tools/Command.h"

#include <QScopeGuard>

namespace tool {
namespace {

// A header of many unknown columns would bury the command's own lines under its warnings:
// the first few are said, then how many more there were.
constexpr int kWarningsShown = 5;

class ImportCommand final : public Command
{
public:
    ImportCommand()
        : Command(
              {.name = u"import",
               .summary = QT_TRANSLATE_NOOP(
                   "ToolText", "add the records of a CSV file or a workbook to a table file"),
               .details = QT_TRANSLATE_NOOP(
                   "ToolText",
                   "Adds the records of a CSV file, or of an XLSX or ODS workbook, to an "
                   "existing table file, all or none. The header is the first row that names "
                   "at least two fields, below titles and empty rows; columns are known by "
                   "the titles offices give them (Наименование, Организация, Тел., Моб., "
                   "Примечание...), and one must name the firm. Of a workbook, the sheet "
                   "that holds data is read; where several do, --sheet names the one."),
               .usage = {{"FILE", kTableFile},
                         {"SOURCE", QT_TRANSLATE_NOOP("ToolText", "The CSV file, or XLSX or ODS "
                                                                  "workbook, to add; - is standard "
                                                                  "input.")}},
               .operands =
                   QT_TRANSLATE_NOOP("ToolText", "a table file and a CSV, XLSX or ODS file"),
               .operandCount = 2,
               .maxOperandCount = 0,
               .options = {
                   {"sheet", "NAME",
                    QT_TRANSLATE_NOOP("ToolText", "The workbook's sheet to import, by its name, "
                                                  "where more than one holds data.")},
                   {"line-breaks-as-spaces", nullptr,
                    QT_TRANSLATE_NOOP("ToolText", "Make each line break in a value going to a "
                                                  "one-line field a blank, where the import "
                                                  "would refuse the row.")},
                   {"cut-long-values", nullptr,
                    QT_TRANSLATE_NOOP("ToolText", "Cut a value longer than its one-line field "
                                                  "holds to the field's 50 characters, where the "
                                                  "import would refuse the row.")}}})
    {}

    void validate(const CommandLine& line) override
    {
        m_path = line.operands()[0];
        m_source = line.operands()[1];
        m_fixUps.lineBreaksAsSpaces = line.isSet("line-breaks-as-spaces");
        m_fixUps.cutLongValues = line.isSet("cut-long-values");
        m_options.sheet = line.value("sheet");
        if (line.isSet("sheet") && m_options.sheet.isEmpty()) {
            throw Refusal{ToolText::tr("--sheet wants the name of a sheet")};
        }
    }

    void run() override
    {
        registry::OutputFile out(QString(), m_path);
        int warnings = 0;
        const auto sayMoreWarnings = [&] {
            if (warnings > kWarningsShown) {
                printError(ToolText::tr("warning: %1 more warning(s) like these")
                               .arg(warnings - kWarningsShown));
            }
        };
        auto saidOnFailure = qScopeGuard(sayMoreWarnings);
        const qint64 count = registry::importCsv(
            m_path, m_source,
            [&](const QString& warning) {
                if (++warnings <= kWarningsShown) {
                    printError(ToolText::tr("warning: %1").arg(warning));
                }
            },
            m_fixUps, m_options);
        saidOnFailure.dismiss();
        sayMoreWarnings();
        reportDone(out, ToolText::tr("Imported %1 organization(s) into %2.\n")
                            .arg(QString::number(count), m_path));
    }

private:
    QString m_path;
    QString m_source; // the CSV file or workbook; "-" is standard input
    registry::ImportFixUps m_fixUps;
    registry::ImportOptions m_options;
};

} // namespace

std::unique_ptr<Command> makeImportCommand()
{
    return std::make_unique<ImportCommand>();
}

} // namespace tool
