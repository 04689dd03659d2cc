/*
 * Finds groups of records that describe one firm and merges them one group at a time. Searching
 * and merging both run as tasks of the panel, and their results come back through its finished
 * signal. find keeps the groups in m_found and lists them in the same order in the tree, which is
 * how chooseGroup gets from a clicked line to the group it hands to the merge panel. After a
 * merge, registryChanged makes this page drop everything it found, so a new search is needed
 * before the next one.
 */
#include "desk/DuplicatesPage.h"

#include "desk/Desk.h"
#include "desk/MergePanel.h"
#include "desk/TaskPanel.h"
#include "registry/duplicates/Duplicates.h"
#include "registry/duplicates/Merge.h"
#include "registry/safety/Backup.h"
#include "ui/kit/EventEntry.h"
#include "ui/kit/ShownText.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>
#include <vector>

namespace {

// Record numbers 3 and 17 become "№3, №17"; no records give an empty text.
QString recordList(const std::vector<qint64>& recordNumbers)
{
    QStringList numbers;
    for (const qint64 number : recordNumbers) {
        numbers << QStringLiteral("№") + QString::number(number);
    }
    return numbers.join(QStringLiteral(", "));
}

QString whyText(const registry::DuplicateWhy& why)
{
    const QString records = recordList(why.recordNumbers);
    switch (why.reason) {
    case registry::DuplicateReason::Inn:
        // An empty КПП means that the group is held together by the ИНН alone, so the sentence
        // leaves the КПП out.
        return why.kpp.isEmpty()
                   ? QStringLiteral("Одинаковый ИНН %1: записи %2").arg(why.inn, records)
                   : QStringLiteral("Одинаковые ИНН %1 и КПП %2: записи %3")
                         .arg(why.inn, why.kpp, records);
    case registry::DuplicateReason::Telephone:
        return QStringLiteral("Одинаковый телефон %1: записи %2").arg(why.telephone, records);
    case registry::DuplicateReason::NameAndAddress:
        return QStringLiteral("Одинаковые название и адрес (без учёта формы собственности, "
                              "кавычек, регистра и ё/е): записи %1")
            .arg(records);
    }
    // Reached only by a value the switch does not list. A new reason needs its own case above, or
    // its line in the tree will be blank.
    return {};
}

// A record's line: its number, name, address and telephones, cut for display.
QString recordText(const registry::DuplicateRecord& record)
{
    constexpr qsizetype kShown = 80;
    QStringList parts{record.organization.Name, record.organization.Adress,
                      record.organization.Tel1, record.organization.Tel2};
    // Empty fields go before the join, so a record without an address does not show "; ;" between
    // its name and telephone.
    parts.removeAll(QString());
    for (QString& part : parts) {
        // The limit applies to each part by itself, so a very long name cannot crowd out the
        // telephones after it.
        part = kit::shownPart(part, kShown);
    }
    return QStringLiteral("Запись №%1: %2")
        .arg(QString::number(record.recordNumber), parts.join(QStringLiteral("; ")));
}

} // namespace

DuplicatesPage::DuplicatesPage(Desk& desk, QWidget* parent)
    : QWidget(parent), m_desk(desk),
      m_find(new QPushButton(QStringLiteral("Найт&и дубликаты"), this)),
      m_summary(new QLabel(this)), m_groups(new QTreeWidget(this)),
      m_panel(new TaskPanel(desk, this)), m_merge(new MergePanel(this))
{
    auto* about = new QLabel(
        QStringLiteral("Ищет записи об одной и той же фирме: с одним ИНН (и КПП, если он есть у "
                       "обеих), с одним телефоном, как бы он ни был записан, или с одним "
                       "названием по одному адресу. Реестр при этом не меняется; чтобы объединить "
                       "записи группы, выберите её в списке."),
        this);
    about->setWordWrap(true);
    m_summary->setTextFormat(Qt::PlainText);
    m_groups->setHeaderLabels({QStringLiteral("Группа")});
    m_groups->setWordWrap(true);
    m_groups->header()->setStretchLastSection(true);
    // The tree and the merge panel stay hidden until there is something in them: find shows the
    // first, chooseGroup the second.
    m_groups->hide();
    m_merge->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(about);
    layout->addWidget(m_find, 0, Qt::AlignLeft);
    layout->addWidget(m_panel);
    layout->addWidget(m_summary);
    layout->addWidget(m_groups, 1);
    layout->addWidget(m_merge, 1);
    // Takes up the spare height while the tree and the merge panel are hidden, keeping the rest at
    // the top; once shown, their stretch of 1 wins over this 0.
    layout->addStretch(0);

    kit::connectEvent(m_find, &QPushButton::clicked, this, &DuplicatesPage::find);
    // The signal's flag goes straight to setDisabled: true while a task runs, false when it ends.
    // So neither a search nor a merge can be asked for from here during another.
    connect(m_panel, &TaskPanel::runningChanged, m_find, &QWidget::setDisabled);
    connect(m_panel, &TaskPanel::runningChanged, m_merge, &QWidget::setDisabled);
    kit::connectEvent(m_groups, &QTreeWidget::currentItemChanged, this,
                      &DuplicatesPage::chooseGroup);
    kit::connectEvent(m_merge, &MergePanel::mergeAsked, this, &DuplicatesPage::merge);
    // What was found no longer stands once the registry changed: its records would be merged
    // as they were shown, which the merge refuses anyway.
    kit::connectEvent(&m_desk, &Desk::registryChanged, this, &DuplicatesPage::clearGroups);
}

void DuplicatesPage::clearGroups()
{
    m_summary->clear();
    m_merge->hide();
    // Emptied before the tree, whose clearing can change the current item and so call chooseGroup.
    // With no groups left, that call fails its range check and merely hides the merge panel.
    m_found.clear();
    m_groups->clear();
    m_groups->hide();
}

void DuplicatesPage::chooseGroup()
{
    QTreeWidgetItem* item = m_groups->currentItem();
    // A reason or a record may be the current line; climbing to the top-level item finds the group
    // it belongs to.
    while (item && item->parent()) {
        item = item->parent();
    }
    // The position among the top-level items is the index in m_found; with no current line it is
    // -1, and the merge panel is hidden.
    const int index = item ? m_groups->indexOfTopLevelItem(item) : -1;
    if (index < 0 || static_cast<std::size_t>(index) >= m_found.size()) {
        m_merge->hide();
        return;
    }
    m_merge->setGroup(m_found[static_cast<std::size_t>(index)]);
    m_merge->show();
}

void DuplicatesPage::merge()
{
    // A hidden merge panel means that no group is chosen, so there is nothing to merge.
    if (m_panel->isRunning() || m_merge->isHidden()) {
        return;
    }
    // The choice is copied out of the widgets here, on the interface thread. The task works on
    // these copies and never reads the panel.
    const registry::DuplicateRecord kept = m_merge->kept();
    const std::vector<registry::DuplicateRecord> removed = m_merge->removed();
    const Organization result = m_merge->result();
    QStringList removedNumbers;
    for (const registry::DuplicateRecord& record : removed) {
        removedNumbers << QStringLiteral("№") + QString::number(record.recordNumber);
    }
    // Connected before the start, so the end cannot be missed, and for a single shot, so that a
    // later search does not run this handler again.
    kit::connectEvent(
        m_panel, &TaskPanel::finished, this,
        [this](bool succeeded) {
            // After a failure nothing is emitted, and the group stays on the page as it was
            // chosen.
            if (succeeded) {
                emit m_desk.registryChanged(); // this page lets its groups go with the others
            }
        },
        Qt::SingleShotConnection);
    m_panel->start(QStringLiteral("Объединение записей…"),
                   [table = m_desk.tablePath(), kept, removed, result,
                    removedText = removedNumbers.join(QStringLiteral(", "))](registry::Progress&) {
                       // The backup comes first, so the copy named in the message holds the
                       // registry with the records still apart.
                       const registry::BackedUp backedUp =
                           registry::backup(table, registry::defaultBackupFolder(table),
                                            registry::kDefaultBackupsKept);
                       registry::mergeRecords(table, kept, removed, result);
                       // Keeping 3 and removing 7 and 12 reads "оставлена запись №3, удалены №7,
                       // №12". The texts are filled in by one arg call, so a "%1" within the
                       // backup's path is left as it is.
                       return TaskPanel::Outcome{
                           QStringLiteral("Записи объединены: оставлена запись №%1, удалены %2.\n"
                                          "Резервная копия реестра до объединения: %3")
                               .arg(QString::number(kept.recordNumber), removedText,
                                    QDir::toNativeSeparators(backedUp.path)),
                           {}};
                   });
}

// The summary line as shown: empty from the moment a search begins until it succeeds, and after
// the registry changed.
QString DuplicatesPage::summary() const
{
    return m_summary->text();
}

void DuplicatesPage::find()
{
    // Old groups go before the search starts, so a search that fails does not leave them looking
    // like its result.
    clearGroups();
    const QString table = m_desk.tablePath();
    // Owned jointly by the task and the finished handler, so the vector lives until the last of
    // them is gone.
    auto found = std::make_shared<std::vector<registry::DuplicateGroup>>();
    // Filled by the task's thread; read here once it has ended.
    kit::connectEvent(
        m_panel, &TaskPanel::finished, this,
        [this, found](bool succeeded) {
            if (!succeeded) {
                return;
            }
            if (found->empty()) {
                m_summary->setText(QStringLiteral("Дубликатов нет: каждая фирма записана один "
                                                  "раз."));
                return;
            }
            m_summary->setText(
                QStringLiteral("Групп записей об одной фирме: %1.").arg(found->size()));
            // Stored in the order in which the tree's items are added below, which chooseGroup
            // relies on.
            m_found = *found;
            int number = 0;
            for (const registry::DuplicateGroup& group : *found) {
                std::vector<qint64> records;
                for (const registry::DuplicateRecord& record : group.records) {
                    records.push_back(record.recordNumber);
                }
                // Numbered from 1 for the user: the group at index 0 is "Группа 1". Giving the
                // tree as parent appends the item and makes the tree its owner.
                auto* item = new QTreeWidgetItem(
                    m_groups, {QStringLiteral("Группа %1: записи %2")
                                   .arg(QString::number(++number), recordList(records))});
                for (const registry::DuplicateWhy& why : group.why) {
                    // Belongs to the group's item from its construction, so it needs no pointer
                    // here and goes when the tree is cleared.
                    new QTreeWidgetItem(item, {whyText(why)});
                }
                for (const registry::DuplicateRecord& record : group.records) {
                    auto* line = new QTreeWidgetItem(item, {recordText(record)});
                    line->setToolTip(0, line->text(0));
                }
                item->setExpanded(true);
            }
            m_groups->show();
        },
        Qt::SingleShotConnection);
    // The task captures the path and the shared vector but not the page, so it touches no widget
    // from its thread.
    m_panel->start(
        QStringLiteral("Поиск дубликатов…"), [table, found](registry::Progress& progress) {
            registry::findDuplicates(
                table, [&](const registry::DuplicateGroup& group) { found->push_back(group); },
                &progress);
            return TaskPanel::Outcome{
                QStringLiteral("Просмотрен реестр %1.").arg(QDir::toNativeSeparators(table)), {}};
        });
}
