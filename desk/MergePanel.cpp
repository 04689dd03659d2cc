#include "desk/MergePanel.h"

#include "registry/duplicates/Merge.h"
#include "ui/kit/EventEntry.h"
#include "ui/kit/ShownText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace {

// A value as a choice shows it: its first line, cut.
QString choiceText(const QString& value)
{
    constexpr qsizetype kShown = 60;
    if (value.isEmpty()) {
        return QStringLiteral("(пусто)");
    }
    const QString line = value.section(QStringLiteral("\r\n"), 0, 0).section(u'\n', 0, 0);
    QString shown = kit::shownPart(line, kShown);
    if (line.size() < value.size() && !kit::isCut(line, kShown)) {
        shown += u'…'; // the lines after the first are not shown
    }
    return shown;
}

QString fieldTitle(int position)
{
    return record::fieldTitle(position);
}

} // namespace

MergePanel::MergePanel(QWidget* parent)
    : QWidget(parent), m_kept(new QComboBox(this)), m_result(new QPlainTextEdit(this)),
      m_merge(new QPushButton(QStringLiteral("О&бъединить записи"), this))
{
    auto* about = new QLabel(
        QStringLiteral("Выберите запись, которая останется, и для каждого поля запись, из "
                       "которой его взять. Остальные записи группы будут удалены; перед "
                       "объединением делается резервная копия реестра."),
        this);
    about->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Оставить запись:"), m_kept);
    for (int position = 0; position < kOrganizationFieldCount; ++position) {
        auto* choice = new QComboBox(this);
        m_fields[static_cast<std::size_t>(position)] = choice;
        form->addRow(fieldTitle(position) + u':', choice);
        kit::connectEvent(choice, &QComboBox::activated, this, &MergePanel::showResult);
    }
    m_result->setReadOnly(true);
    m_result->setTabChangesFocus(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(about);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Что получится:"), this));
    layout->addWidget(m_result, 1);
    layout->addWidget(m_merge, 0, Qt::AlignLeft);

    kit::connectEvent(m_kept, &QComboBox::activated, this, &MergePanel::keep);
    connect(m_merge, &QPushButton::clicked, this, &MergePanel::mergeAsked);
}

void MergePanel::setGroup(const registry::DuplicateGroup& group)
{
    m_group = group;
    m_kept->clear();
    for (const registry::DuplicateRecord& record : m_group.records) {
        m_kept->addItem(
            QStringLiteral("Запись №%1: %2")
                .arg(QString::number(record.recordNumber), choiceText(record.organization.Name)));
    }
    for (int position = 0; position < kOrganizationFieldCount; ++position) {
        QComboBox* choice = fieldChoice(position);
        choice->clear();
        int index = 0;
        for (const registry::DuplicateRecord& record : m_group.records) {
            choice->addItem(
                QStringLiteral("Из записи №%1: %2")
                    .arg(QString::number(record.recordNumber),
                         choiceText(record.organization.*kOrganizationFields[position])),
                index++);
        }
        if (record::isMemo(position)) {
            choice->addItem(QStringLiteral("Из всех записей вместе"), kJoined);
        }
    }
    keep(0);
}

void MergePanel::keep(int index)
{
    m_kept->setCurrentIndex(index);
    for (QComboBox* choice : m_fields) {
        choice->setCurrentIndex(choice->findData(index));
    }
    showResult();
}

const registry::DuplicateRecord& MergePanel::kept() const
{
    return m_group.records.at(static_cast<std::size_t>(m_kept->currentIndex()));
}

std::vector<registry::DuplicateRecord> MergePanel::removed() const
{
    std::vector<registry::DuplicateRecord> others;
    for (std::size_t i = 0; i < m_group.records.size(); ++i) {
        if (static_cast<int>(i) != m_kept->currentIndex()) {
            others.push_back(m_group.records[i]);
        }
    }
    return others;
}

Organization MergePanel::result() const
{
    Organization merged;
    for (int position = 0; position < kOrganizationFieldCount; ++position) {
        QString Organization::*field = kOrganizationFields[static_cast<std::size_t>(position)];
        const int from = fieldChoice(position)->currentData().toInt();
        if (from == kJoined) {
            QStringList memos;
            for (const registry::DuplicateRecord& record : m_group.records) {
                memos << record.organization.*field;
            }
            merged.*field = registry::joinedMemo(memos);
        } else {
            merged.*field = m_group.records.at(static_cast<std::size_t>(from)).organization.*field;
        }
    }
    return merged;
}

QString MergePanel::resultText() const
{
    return m_result->toPlainText();
}

void MergePanel::showResult()
{
    if (m_group.records.empty()) {
        m_result->clear();
        return;
    }
    const Organization merged = result();
    QStringList lines;
    for (int position = 0; position < kOrganizationFieldCount; ++position) {
        const QString value = merged.*kOrganizationFields[static_cast<std::size_t>(position)];
        // Each line cut for display: a value of a million characters would hold the box up.
        if (record::isMemo(position)) {
            lines << fieldTitle(position) + u':';
            if (!value.isEmpty()) {
                for (const QString& line : value.split(QStringLiteral("\r\n"))) {
                    lines << kit::shownPart(line);
                }
            }
        } else {
            lines << fieldTitle(position) + QStringLiteral(": ") + kit::shownPart(value);
        }
    }
    m_result->setPlainText(lines.join(u'\n'));
}
