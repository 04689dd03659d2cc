// find FILE TEXT...: the organizations holding all the words.

#include "registry/core/Organization.h"
#include "registry/core/OutputFile.h"
#include "registry/core/ToolText.h"
#include "registry/find/Find.h"
#include "tools/Command.h"

namespace tool {
namespace {

class FindCommand final : public Command
{
public:
    FindCommand()
        : Command({.name = u"find",
                   .summary = QT_TRANSLATE_NOOP("ToolText",
                                                "find the organizations holding all the words"),
                   .details = QT_TRANSLATE_NOOP("ToolText",
                                                "Prints the organizations holding all the words, "
                                                "ignoring case, legal forms and quotes and "
                                                "reading ё as е; a telephone is found however it "
                                                "is written (8, +7, 7 or no country code), and "
                                                "an INN, OGRN or account typed whole finds its "
                                                "record."),
                   .usage = {{"FILE", kTableFile},
                             {"TEXT...", QT_TRANSLATE_NOOP("ToolText", "The words to find.")}},
                   .operands = QT_TRANSLATE_NOOP("ToolText", "a file and the words to find"),
                   .operandCount = 2,
                   .maxOperandCount = -1,
                   .options = {{"full", nullptr,
                                QT_TRANSLATE_NOOP("ToolText", "Print every found record whole.")}}})
    {}

    void validate(const CommandLine& line) override
    {
        m_path = line.operands()[0];
        m_words = line.operands().sliced(1);
        m_full = line.isSet("full");
    }

    void run() override
    {
        registry::OutputFile out(QString(), m_path);
        qint64 found = 0;
        registry::findOrganizations(
            m_path, m_words, [&](qint64 recordNumber, const Organization& organization) {
                QString line;
                registry::printFound(line, recordNumber, organization, m_full);
                out.write(line.toUtf8());
                ++found;
            });
        if (found == 0) {
            out.write(ToolText::tr("No organization holds all the words.\n").toUtf8());
        }
        out.commit();
    }

private:
    QString m_path;
    QStringList m_words;
    bool m_full = false;
};

} // namespace

std::unique_ptr<Command> makeFindCommand()
{
    return std::make_unique<FindCommand>();
}

} // namespace tool
