// create FILE [--fill N] [--seed S] [--wrong-requisites N]: a new table file, perhaps filled
// with demo organizations, a few of them with a wrong INN when asked.

#include "registry/core/OutputFile.h"
#include "registry/core/Registry.h"
#include "registry/core/ToolText.h"
#include "tools/Command.h"

namespace tool {
namespace {

class CreateCommand final : public Command
{
public:
    CreateCommand()
        : Command(
              {.name = u"create",
               .summary =
                   QT_TRANSLATE_NOOP("ToolText", "make a new table file (never overwrites one)"),
               .details = QT_TRANSLATE_NOOP("ToolText", "Makes a new table file; an existing "
                                                        "file is never overwritten."),
               .usage = {{"FILE", kTableFile}},
               .operands = kOneFile,
               .operandCount = 1,
               .maxOperandCount = 0,
               .options = {
                   {"fill", "N", QT_TRANSLATE_NOOP("ToolText", "Add <N> generated organizations.")},
                   {"seed", "S",
                    QT_TRANSLATE_NOOP("ToolText", "Seed of the generated organizations (default "
                                                  "1); the same seed gives the same table.")},
                   {"wrong-requisites", "N",
                    QT_TRANSLATE_NOOP("ToolText",
                                      "Give <N> of the generated organizations, spread evenly, an "
                                      "INN with a wrong check digit, for trying check; the others "
                                      "stay as without it.")}}})
    {}

    void validate(const CommandLine& line) override
    {
        m_path = line.operands()[0];
        bool ok = true;
        if (line.isSet("fill")) {
            m_fill = line.value("fill").toInt(&ok);
            if (!ok || m_fill < 0) {
                throw Refusal{ToolText::tr("--fill wants a whole number from 0 up, not '%1'")
                                  .arg(line.value("fill"))};
            }
        }
        if (line.isSet("wrong-requisites")) {
            m_wrong = line.value("wrong-requisites").toInt(&ok);
            if (!ok || m_wrong < 0 || m_wrong > m_fill) {
                throw Refusal{ToolText::tr("--wrong-requisites wants a whole number from 0 up to "
                                           "--fill's, not '%1'")
                                  .arg(line.value("wrong-requisites"))};
            }
        }
        if (line.isSet("seed")) {
            m_seed = line.value("seed").toULongLong(&ok);
            if (!ok) {
                throw Refusal{ToolText::tr("--seed wants a whole number from 0 up, not '%1'")
                                  .arg(line.value("seed"))};
            }
        }
    }

    void run() override
    {
        registry::OutputFile out(QString(), m_path);
        registry::create(m_path, m_fill, m_seed, m_wrong);
        // One arg() call: a "%2" in the path stays as it is.
        reportDone(out, ToolText::tr("Created %1 with %2 organization(s).\n")
                            .arg(m_path, QString::number(m_fill)));
    }

private:
    QString m_path;
    int m_fill = 0;
    int m_wrong = 0;
    std::uint64_t m_seed = 1;
};

} // namespace

std::unique_ptr<Command> makeCreateCommand()
{
    return std::make_unique<CreateCommand>();
}

} // namespace tool
