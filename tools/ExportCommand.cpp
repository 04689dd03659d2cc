// export FILE: the records as CSV or as an XLSX workbook.

#include "registry/core/OutputFile.h"
#include "registry/core/ToolText.h"
#include "registry/exchange/CsvTransfer.h"
#include "registry/exchange/XlsxExport.h"
#include "tools/Command.h"

namespace tool {
namespace {

class ExportCommand final : public Command
{
public:
    ExportCommand()
        : Command(
              {.name = u"export",
               .summary =
                   QT_TRANSLATE_NOOP("ToolText", "write the records as an XLSX workbook or as CSV"),
               .details = QT_TRANSLATE_NOOP(
                   "ToolText",
                   "Writes the records as an XLSX workbook with -o OUT.xlsx, the way to a "
                   "spreadsheet (every value exact), or as CSV for scripts and other programs "
                   "(header Name;Adress;Rek;Tel1;Tel2;Prim, or Russian titles with --header ru), "
                   "where a value a spreadsheet would take for a formula gets a ' in front, which "
                   "a spreadsheet shows."),
               .usage = {{"FILE", kTableFile}},
               .operands = kOneFile,
               .operandCount = 1,
               .maxOperandCount = 0,
               .options = {
                   {"output", "OUT",
                    QT_TRANSLATE_NOOP("ToolText",
                                      "Write to <OUT> instead of standard output, an XLSX "
                                      "workbook when <OUT> ends in .xlsx; '-' is standard "
                                      "output. An existing <OUT> that is not a regular "
                                      "file or is the table file itself is refused, and "
                                      "so is an SQLite database without --force."),
                    "o"},
                   {"encoding", "E",
                    QT_TRANSLATE_NOOP("ToolText",
                                      "utf-8 (default, with a byte-order mark) or windows-1251.")},
                   {"delimiter", "D", QT_TRANSLATE_NOOP("ToolText", "';' (default), ',' or tab.")},
                   {"header", "H",
                    QT_TRANSLATE_NOOP("ToolText",
                                      "Head the columns with the field names (fields, the "
                                      "default) or with Russian titles (ru). Import knows "
                                      "both.")},
                   {"format", "F",
                    QT_TRANSLATE_NOOP("ToolText", "csv or xlsx (a workbook, which needs -o); by "
                                                  "default xlsx when <OUT> ends in .xlsx, csv "
                                                  "otherwise.")},
                   {"force", nullptr, kForce}}})
    {}

    void validate(const CommandLine& line) override
    {
        m_path = line.operands()[0];
        m_output = line.value("output");
        m_force = line.isSet("force");
        if (line.isSet("encoding")) {
            const QString encoding = line.value("encoding").toLower();
            if (encoding == u"windows-1251") {
                m_csv.encoding = registry::CsvEncoding::Windows1251;
            } else if (encoding != u"utf-8") {
                throw Refusal{ToolText::tr("--encoding wants utf-8 or windows-1251, not '%1'")
                                  .arg(line.value("encoding"))};
            }
        }
        if (line.isSet("delimiter")) {
            const QString delimiter = line.value("delimiter");
            if (delimiter == u"tab" || delimiter == u"\t") {
                m_csv.delimiter = u'\t';
            } else if (delimiter == u";" || delimiter == u",") {
                m_csv.delimiter = delimiter.front();
            } else {
                throw Refusal{
                    ToolText::tr("--delimiter wants ';', ',' or tab, not '%1'").arg(delimiter)};
            }
        }
        if (line.isSet("header")) {
            const QString header = line.value("header").toLower();
            if (header == u"ru") {
                m_csv.header = ColumnHeader::Russian;
            } else if (header != u"fields") {
                throw Refusal{ToolText::tr("--header wants fields or ru, not '%1'")
                                  .arg(line.value("header"))};
            }
        }
        if (line.isSet("format")) {
            const QString format = line.value("format").toLower();
            if (format != u"csv" && format != u"xlsx") {
                throw Refusal{
                    ToolText::tr("--format wants csv or xlsx, not '%1'").arg(line.value("format"))};
            }
            m_xlsx = format == u"xlsx";
        } else {
            m_xlsx = m_output.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
        }
        if (m_xlsx) {
            for (const char* csvOnly : {"encoding", "delimiter"}) {
                if (line.isSet(csvOnly)) {
                    throw Refusal{ToolText::tr("--%1 is for CSV; an XLSX workbook has neither an "
                                               "encoding nor a delimiter to choose")
                                      .arg(QLatin1String(csvOnly))};
                }
            }
            // A workbook is binary: it goes to a terminal only when asked for by name.
            if (m_output.isEmpty()) {
                throw Refusal{ToolText::tr("an XLSX export wants its file: -o OUT.xlsx (or -o - "
                                           "for standard output)")};
            }
        }
    }

    void run() override
    {
        registry::OutputFile out(m_output, m_path, m_force);
        if (m_xlsx) {
            // The CSV's header option heads the workbook too.
            registry::exportXlsx(m_path, m_csv.header, out);
        } else {
            registry::exportCsv(m_path, m_csv, out);
        }
        out.commit();
    }

private:
    QString m_path;
    QString m_output; // empty for standard output
    bool m_force = false;
    registry::CsvOptions m_csv;
    bool m_xlsx = false;
};

} // namespace

std::unique_ptr<Command> makeExportCommand()
{
    return std::make_unique<ExportCommand>();
}

} // namespace tool
