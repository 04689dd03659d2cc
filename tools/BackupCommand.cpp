// backup FILE [DIR]: a consistent copy of the table file, named with the date and time.

#include "registry/core/OutputFile.h"
#include "registry/core/ToolText.h"
#include "registry/safety/Backup.h"
#include "tools/Command.h"

namespace tool {
namespace {

class BackupCommand final : public Command
{
public:
    BackupCommand()
        : Command({.name = u"backup",
                   .summary = QT_TRANSLATE_NOOP(
                       "ToolText", "copy the table file consistently, even while Lorven writes"),
                   .details = QT_TRANSLATE_NOOP("ToolText",
                                                "Copies the file consistently, even while Lorven "
                                                "writes, into DIR, named with the date and time."),
                   .usage = {{"FILE", kTableFile},
                             {"[DIR]",
                              QT_TRANSLATE_NOOP("ToolText", "The folder of the backups (default: "
                                                            "backups beside FILE).")}},
                   .operands = QT_TRANSLATE_NOOP("ToolText", "a file and a folder at most"),
                   .operandCount = 1,
                   .maxOperandCount = 2,
                   .options = {
                       {"keep", "N",
                        QT_TRANSLATE_NOOP("ToolText", "Keep the last <N> backups of the file, "
                                                      "deleting older ones (default 30; 0 keeps "
                                                      "all).")}}})
    {}

    void validate(const CommandLine& line) override
    {
        m_path = line.operands()[0];
        m_folder =
            line.operands().size() > 1 ? line.operands()[1] : registry::defaultBackupFolder(m_path);
        if (line.isSet("keep")) {
            bool ok = true;
            m_keep = line.value("keep").toInt(&ok);
            if (!ok || m_keep < 0) {
                throw Refusal{ToolText::tr("--keep wants a whole number from 0 up, not '%1'")
                                  .arg(line.value("keep"))};
            }
        }
    }

    void run() override
    {
        registry::OutputFile out(QString(), m_path);
        const registry::BackedUp made = registry::backup(m_path, m_folder, m_keep);
        if (!made.undated.isEmpty()) {
            printError(ToolText::tr("warning: %1 backup(s) in %2 are named from a later time "
                                    "than now or from no real time (%3); they are kept and not "
                                    "counted in --keep")
                           .arg(QString::number(made.undated.size()), m_folder,
                                made.undated.join(QStringLiteral(", "))));
        }
        reportDone(out, ToolText::tr("Backed up %1 to %2.\n").arg(m_path, made.path));
    }

private:
    QString m_path;
    QString m_folder;
    int m_keep = registry::kDefaultBackupsKept;
};

} // namespace

std::unique_ptr<Command> makeBackupCommand()
{
    return std::make_unique<BackupCommand>();
}

} // namespace tool
