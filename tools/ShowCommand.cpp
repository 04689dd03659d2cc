// show FILE: the records in table order, as text.

#include "registry/core/OutputFile.h"
#include "registry/core/Registry.h"
#include "registry/core/ToolText.h"
#include "tools/Command.h"

namespace tool {
namespace {

class ShowCommand final : public Command
{
public:
    ShowCommand()
        : Command({.name = u"show",
                   .summary = QT_TRANSLATE_NOOP("ToolText", "print the records in table order"),
                   .details = QT_TRANSLATE_NOOP("ToolText", "Prints the records in table order."),
                   .usage = {{"FILE", kTableFile}},
                   .operands = kOneFile,
                   .operandCount = 1,
                   .maxOperandCount = 0,
                   .options = {}})
    {}

    void validate(const CommandLine& line) override { m_path = line.operands()[0]; }

    void run() override
    {
        registry::OutputFile out(QString(), m_path);
        registry::print(m_path, out);
        out.commit();
    }

private:
    QString m_path;
};

} // namespace

std::unique_ptr<Command> makeShowCommand()
{
    return std::make_unique<ShowCommand>();
}

} // namespace tool
