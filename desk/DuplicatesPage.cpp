#include "desk/DuplicatesPage.h"

#include "desk/Desk.h"
#include "desk/TaskPanel.h"
#include "registry/duplicates/Duplicates.h"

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
    return {};
}

// A record's line: its number, name, address and telephones, cut for display.
QString recordText(const registry::DuplicateRecord& record)
{
    constexpr qsizetype kShown = 80;
    QStringList parts{record.organization.Name, record.organization.Adress,
                      record.organization.Tel1, record.organization.Tel2};
    parts.removeAll(QString());
    for (QString& part : parts) {
        if (part.size() > kShown) {
            part = part.left(kShown) + u'…';
        }
    }
    return QStringLiteral("Запись №%1: %2")
        .arg(QString::number(record.recordNumber), parts.join(QStringLiteral("; ")));
}

} // namespace

DuplicatesPage::DuplicatesPage(Desk& desk, QWidget* parent)
    : QWidget(parent), m_desk(desk),
      m_find(new QPushButton(QStringLiteral("Найти дубликаты"), this)), m_summary(new QLabel(this)),
      m_groups(new QTreeWidget(this)), m_panel(new TaskPanel(desk, this))
{
    auto* about = new QLabel(
        QStringLiteral("Ищет записи об одной и той же фирме: с одним ИНН (и КПП, если он есть у "
                       "обеих), с одним телефоном, как бы он ни был записан, или с одним "
                       "названием по одному адресу. Реестр при этом не меняется."),
        this);
    about->setWordWrap(true);
    m_summary->setTextFormat(Qt::PlainText);
    m_groups->setHeaderLabels({QStringLiteral("Группа")});
    m_groups->setWordWrap(true);
    m_groups->header()->setStretchLastSection(true);
    m_groups->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(about);
    layout->addWidget(m_find, 0, Qt::AlignLeft);
    layout->addWidget(m_panel);
    layout->addWidget(m_summary);
    layout->addWidget(m_groups, 1);
    layout->addStretch(0);

    connect(m_find, &QPushButton::clicked, this, &DuplicatesPage::find);
    connect(m_panel, &TaskPanel::runningChanged, m_find, &QWidget::setDisabled);
}

QString DuplicatesPage::summary() const
{
    return m_summary->text();
}

void DuplicatesPage::find()
{
    m_summary->clear();
    m_groups->clear();
    m_groups->hide();
    const QString table = m_desk.tablePath();
    auto found = std::make_shared<std::vector<registry::DuplicateGroup>>();
    // Filled by the task's thread; read here once it has ended.
    connect(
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
            int number = 0;
            for (const registry::DuplicateGroup& group : *found) {
                std::vector<qint64> records;
                for (const registry::DuplicateRecord& record : group.records) {
                    records.push_back(record.recordNumber);
                }
                auto* item = new QTreeWidgetItem(
                    m_groups, {QStringLiteral("Группа %1: записи %2")
                                   .arg(QString::number(++number), recordList(records))});
                for (const registry::DuplicateWhy& why : group.why) {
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
    m_panel->start(
        QStringLiteral("Поиск дубликатов…"), [table, found](registry::Progress& progress) {
            registry::findDuplicates(
                table, [&](const registry::DuplicateGroup& group) { found->push_back(group); },
                &progress);
            return TaskPanel::Outcome{
                QStringLiteral("Просмотрен реестр %1.").arg(QDir::toNativeSeparators(table)), {}};
        });
}
