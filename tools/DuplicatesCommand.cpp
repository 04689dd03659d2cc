// duplicates FILE: the records that are one firm, in groups, each with why.

#include "registry/core/OutputFile.h"
#include "registry/core/ToolText.h"
#include "registry/duplicates/Duplicates.h"
#include "registry/find/Find.h"
#include "tools/Command.h"

#include <QStringList>

namespace tool {
namespace {

QString recordList(const std::vector<qint64>& recordNumbers)
{
    QStringList numbers;
    for (const qint64 number : recordNumbers) {
        numbers << QString::number(number);
    }
    return numbers.join(QStringLiteral(", "));
}

QString whyLine(const registry::DuplicateWhy& why)
{
    const QString records = recordList(why.recordNumbers);
    switch (why.reason) {
    case registry::DuplicateReason::Inn:
        return why.kpp.isEmpty() ? ToolText::tr("the same INN %1: records %2").arg(why.inn, records)
                                 : ToolText::tr("the same INN %1 and KPP %2: records %3")
                                       .arg(why.inn, why.kpp, records);
    case registry::DuplicateReason::Telephone:
        return ToolText::tr("the same telephone %1: records %2").arg(why.telephone, records);
    case registry::DuplicateReason::NameAndAddress:
        return ToolText::tr("the same name and address, legal forms, quotes, case and ё/е set "
                            "aside: records %1")
            .arg(records);
    }
    return {};
}

class DuplicatesCommand final : public Command
{
public:
    DuplicatesCommand()
        : Command(
              {.name = u"duplicates",
               .summary = QT_TRANSLATE_NOOP("ToolText", "list the records that are one firm"),
               .details = QT_TRANSLATE_NOOP(
                   "ToolText",
                   "Lists in groups the records that are one firm: the same INN (and KPP where "
                   "both have one), the same telephone however written, or the same name, legal "
                   "forms, quotes, case and ё/е set aside, at the same address. Each group says "
                   "why; a record with no pair is not listed."),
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
        int groups = 0;
        registry::findDuplicates(m_path, [&](const registry::DuplicateGroup& group) {
            QString text = ToolText::tr("Group %1:").arg(++groups) + u'\n';
            for (const registry::DuplicateWhy& why : group.why) {
                text += QStringLiteral("  ") + whyLine(why) + u'\n';
            }
            for (const registry::DuplicateRecord& record : group.records) {
                registry::printFound(text, record.recordNumber, record.organization, false);
            }
            text += u'\n';
            out.write(text.toUtf8());
        });
        out.write((groups == 0 ? ToolText::tr("%1: no firm is there twice.\n").arg(m_path)
                               : ToolText::tr("%1: %2 group(s) of records that are one firm.\n")
                                     .arg(m_path, QString::number(groups)))
                      .toUtf8());
        out.commit();
    }

private:
    QString m_path;
};

} // namespace

std::unique_ptr<Command> makeDuplicatesCommand()
{
    return std::make_unique<DuplicatesCommand>();
}

} // namespace tool
