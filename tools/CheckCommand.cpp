// check FILE: what Lorven would say on opening the file, and the checks beyond it.

#include "registry/core/OutputFile.h"
#include "registry/core/Registry.h"
#include "registry/core/ShownText.h"
#include "registry/core/ToolText.h"
#include "registry/safety/Check.h"
#include "tools/Command.h"

namespace tool {
namespace {

class CheckCommand final : public Command
{
public:
    CheckCommand()
        : Command({.name = u"check",
                   .summary = QT_TRANSLATE_NOOP("ToolText",
                                                "check the table file as Lorven would, and more"),
                   .details = QT_TRANSLATE_NOOP(
                       "ToolText", "Says what Lorven would say on opening FILE, then runs the "
                                   "engine's integrity check and checks the columns, over-long "
                                   "names, memo line breaks and the requisites (the check "
                                   "digits of INN, OGRN, OGRNIP and OKPO, the form of KPP and "
                                   "BIC, an account's key against its BIC). Exit status 0 only "
                                   "when all is well."),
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
        const QStringList findings = registry::check(m_path);
        for (const QString& finding : findings) {
            out.write((registry::shownMessage(finding) + u'\n').toUtf8());
        }
        if (!findings.isEmpty()) {
            out.commit();
            throw registry::RegistryError(
                ToolText::tr("%1: %2 finding(s)").arg(m_path, QString::number(findings.size())));
        }
        out.write(registry::shownMessage(ToolText::tr("%1: all is well.\n").arg(m_path)).toUtf8());
        out.commit();
    }

private:
    QString m_path;
};

} // namespace

std::unique_ptr<Command> makeCheckCommand()
{
    return std::make_unique<CheckCommand>();
}

} // namespace tool
