// restore BACKUP FILE: a checked backup put in place of the table file, the replaced file kept.

#include "registry/core/OutputFile.h"
#include "registry/core/ToolText.h"
#include "registry/safety/Backup.h"
#include "tools/Command.h"

namespace tool {
namespace {

class RestoreCommand final : public Command
{
public:
    RestoreCommand()
        : Command(
              {.name = u"restore",
               .summary = QT_TRANSLATE_NOOP("ToolText", "put a backup in place of the table file"),
               .details =
                   QT_TRANSLATE_NOOP("ToolText", "Checks BACKUP and puts it in place of FILE, "
                                                 "keeping FILE as a backup; refused while another "
                                                 "program holds the table."),
               .usage = {{"BACKUP", QT_TRANSLATE_NOOP("ToolText", "The backup to put in place.")},
                         {"FILE", kTableFile}},
               .operands = QT_TRANSLATE_NOOP("ToolText", "a backup and a table file"),
               .operandCount = 2,
               .maxOperandCount = 0,
               .options = {}})
    {}

    void validate(const CommandLine& line) override
    {
        m_backup = line.operands()[0];
        m_file = line.operands()[1];
    }

    void run() override
    {
        registry::OutputFile out(QString(), m_backup);
        const registry::Restored restored = registry::restore(m_backup, m_file);
        QString said = ToolText::tr("Restored %1 from %2.\n").arg(m_file, m_backup);
        if (!restored.replacedKeptAs.isEmpty()) {
            said += ToolText::tr("The replaced file is kept as %1.\n").arg(restored.replacedKeptAs);
        }
        reportDone(out, said);
    }

private:
    QString m_backup;
    QString m_file;
};

} // namespace

std::unique_ptr<Command> makeRestoreCommand()
{
    return std::make_unique<RestoreCommand>();
}

} // namespace tool
