// pdf FILE -o OUT.pdf: the registry printed to a PDF file, as a list or as cards.

#include "registry/core/ToolText.h"
#include "registry/print/RegistryPdf.h"
#include "tools/Command.h"

#include <QPageRanges>

namespace tool {
namespace {

class PdfCommand final : public Command
{
public:
    PdfCommand()
        : Command(
              {.name = u"pdf",
               .summary = QT_TRANSLATE_NOOP("ToolText", "print the registry to a PDF file, as a "
                                                        "list or as cards"),
               .details = QT_TRANSLATE_NOOP("ToolText",
                                            "Prints the registry to the PDF file given with -o "
                                            "OUT.pdf, as an A4 list, or as cards with --cards, in "
                                            "table order or by name with --sort name."),
               .usage = {{"FILE", kTableFile}},
               .operands = kOneFile,
               .operandCount = 1,
               .maxOperandCount = 0,
               .options = {{"output", "OUT",
                            QT_TRANSLATE_NOOP("ToolText",
                                              "The PDF file to write; '-' is standard output. An "
                                              "existing <OUT> that is not a regular file or is "
                                              "the table file itself is refused, and so is an "
                                              "SQLite database without --force."),
                            "o"},
                           {"cards", nullptr,
                            QT_TRANSLATE_NOOP("ToolText", "Every record whole, requisites and "
                                                          "notes included, instead of the list.")},
                           {"sort", "ORDER",
                            QT_TRANSLATE_NOOP("ToolText",
                                              "The order of the records, table (default) or name "
                                              "(alphabetical, ignoring legal forms and quotes, as "
                                              "find does).")},
                           {"pages", "FROM-TO",
                            QT_TRANSLATE_NOOP("ToolText",
                                              "Only these pages of the printout, still numbered "
                                              "as in the whole of it: 2-5, or one page, or "
                                              "several ranges such as 1-3,7.")},
                           {"force", nullptr, kForce}},
               .needsGui = true})
    {}

    void validate(const CommandLine& line) override
    {
        m_path = line.operands()[0];
        m_output = line.value("output");
        m_force = line.isSet("force");
        if (m_output.isEmpty()) {
            throw Refusal{ToolText::tr("pdf wants the PDF file: -o OUT.pdf")};
        }
        if (line.isSet("sort")) {
            const QString order = line.value("sort").toLower();
            if (order == u"name") {
                m_order = registry::RecordOrder::Name;
            } else if (order != u"table") {
                throw Refusal{
                    ToolText::tr("--sort wants table or name, not '%1'").arg(line.value("sort"))};
            }
        }
        if (line.isSet("pages")) {
            // Page numbers start at 1 and a range runs upwards; fromString takes no other.
            m_choice.pages = QPageRanges::fromString(line.value("pages").simplified().remove(u' '));
            if (m_choice.pages.isEmpty()) {
                throw Refusal{ToolText::tr("--pages wants FROM-TO, such as 1-3, not '%1'")
                                  .arg(line.value("pages"))};
            }
        }
        if (line.isSet("cards")) {
            m_layout = registry::PdfLayout::Cards;
        }
    }

    void run() override
    {
        registry::writePdf(m_path, m_output, m_layout, m_order, m_force, nullptr, m_choice);
    }

private:
    QString m_path;
    QString m_output;
    bool m_force = false;
    registry::PdfLayout m_layout = registry::PdfLayout::List;
    registry::RecordOrder m_order = registry::RecordOrder::Table;
    registry::PageChoice m_choice;
};

} // namespace

std::unique_ptr<Command> makePdfCommand()
{
    return std::make_unique<PdfCommand>();
}

} // namespace tool
