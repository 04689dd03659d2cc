#include "desk/CheckPage.h"

#include "desk/Counts.h"
#include "desk/Desk.h"
#include "desk/NoRegistry.h"
#include "desk/TaskPanel.h"
#include "registry/safety/Check.h"
#include "store/RecordRules.h"
#include "ui/kit/EventEntry.h"
#include "ui/kit/ShownText.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {

// Measures a row as its lines wrap in their columns' widths: the tree view leaves the width out
// when it asks, and would give every row the height of one line.
class WrappingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem within = option;
        if (const auto* view = qobject_cast<const QTreeView*>(option.widget)) {
            within.rect = QRect(0, 0, view->header()->sectionSize(index.column()), 1);
        }
        return QStyledItemDelegate::sizeHint(within, index);
    }
};

// Of a firm's name, what a finding's line shows.
constexpr qsizetype kNameShown = 60;

const QString kRestoreAdvice =
    QStringLiteral("восстановите последнюю исправную копию на странице «Резервные копии» (копия "
                   "проверяется перед восстановлением, а нынешний файл сохраняется).");

// "«Название фирмы»": a field as the desk's pages title it.
QString titled(int field)
{
    return u'«' + record::fieldTitle(field) + u'»';
}

// Which record it is, as Lorven's list numbers them and the firm it is: "Запись №51 «ООО
// Ромашка»".
QString whichRecord(const registry::Finding& finding)
{
    const QString name = finding.name.trimmed();
    return QStringLiteral("Запись №%1").arg(finding.recordNumber) +
           (name.isEmpty() ? QStringLiteral(" (без названия)")
                           : QStringLiteral(" «%1»").arg(kit::shownPart(name, kNameShown)));
}

// How the clerk reaches the record in Lorven: its window has no way to be told a record, but its
// search finds a name by its beginning and shows the record's number.
QString reachRecord(const registry::Finding& finding)
{
    return QStringLiteral("В Lorven найдите фирму кнопкой «Поиск» по началу названия (это запись "
                          "№%1 в списке)")
        .arg(finding.recordNumber);
}

// What a finding says, in the desk's words where the desk knows what it is about.
QString findingText(const registry::Finding& finding)
{
    if (finding.kind == registry::FindingKind::Requisite) {
        return whichRecord(finding) + QStringLiteral(": ") + finding.detail;
    }
    if (finding.kind != registry::FindingKind::Record || !finding.fault) {
        return kit::shownPart(finding.text);
    }
    const QString field = titled(finding.field);
    QString what;
    switch (finding.fault->kind) {
    case record::ValueFault::LineBreak:
        what = QStringLiteral("в поле %1 перевод строки, а это поле в одну строку").arg(field);
        break;
    case record::ValueFault::TooLong:
        what = QStringLiteral("в поле %1 больше %2 символов")
                   .arg(field, counts::number(record::kLineCharacters));
        break;
    case record::ValueFault::BareLf:
    case record::ValueFault::BareCr:
        what =
            QStringLiteral("в поле %1 строки разделены не так, как их разделяет Lorven").arg(field);
        break;
    }
    return whichRecord(finding) + QStringLiteral(": ") + what;
}

// What the clerk can do about a finding, in a line of its own. When the file is damaged or its
// columns changed, that is why the program would not open it, and those findings say what to do.
QString advice(const registry::Finding& finding, bool causeFound)
{
    switch (finding.kind) {
    case registry::FindingKind::Opening:
        if (causeFound) {
            return QStringLiteral("Причина — в следующих замечаниях; сделайте, что сказано там.");
        }
        [[fallthrough]];
    case registry::FindingKind::Unreadable:
        return QStringLiteral("Lorven не сможет открыть реестр. Проверьте, что папка реестра "
                              "доступна (сетевой диск подключён, флешка вставлена) и файл "
                              "table.db на месте. Если файл есть, но испорчен, ") +
               kRestoreAdvice;
    case registry::FindingKind::Integrity:
        return QStringLiteral("Файл реестра повреждён. Попросите всех закрыть Lorven и ") +
               kRestoreAdvice;
    case registry::FindingKind::Format:
        return QStringLiteral("Таблицу изменила другая программа: её столбцы не такие, как "
                              "нужно Lorven. Не открывайте реестр другими программами и ") +
               kRestoreAdvice;
    case registry::FindingKind::Server:
        // A backup holds records only: the schema is the server's to mend.
        return QStringLiteral("Схему реестра на сервере изменили. Попросите администратора "
                              "сервера PostgreSQL вернуть её такой, какой её создаёт перенос "
                              "реестра на сервер: столбцы, счётчик lorven_changes с триггером "
                              "lorven_changed и последовательность lorven_ids.");
    case registry::FindingKind::Record:
        if (!finding.fault) {
            break;
        }
        switch (finding.fault->kind) {
        case record::ValueFault::LineBreak:
            return reachRecord(finding) +
                   QStringLiteral(", сотрите перевод строки в поле %1 и сохраните запись.")
                       .arg(titled(finding.field));
        case record::ValueFault::TooLong:
            return reachRecord(finding) +
                   QStringLiteral(" и сократите поле %1 до %2 символов: иначе при сохранении "
                                  "Lorven оставит от него только первые %2.")
                       .arg(titled(finding.field), counts::number(record::kLineCharacters));
        case record::ValueFault::BareLf:
        case record::ValueFault::BareCr:
            return reachRecord(finding) +
                   QStringLiteral(", в поле %1 заново разбейте строки клавишей Enter и "
                                  "сохраните запись: сейчас Lorven может показать их слитно.")
                       .arg(titled(finding.field));
        }
        break;
    case registry::FindingKind::Requisite:
        return reachRecord(finding) +
               QStringLiteral(" и сверьте реквизит с документами фирмы (выпиской, договором, "
                              "счётом): с неверным реквизитом платёж вернётся.");
    }
    return {};
}

} // namespace

CheckPage::CheckPage(Desk& desk, QWidget* parent)
    : QWidget(parent), m_desk(desk), m_check(new QPushButton(QStringLiteral("Провер&ить"), this)),
      m_summary(new QLabel(this)), m_findings(new QTreeWidget(this)),
      m_panel(new TaskPanel(desk, this))
{
    auto* about = new QLabel(
        QStringLiteral("Проверка читает копию реестра и ничего в нём не меняет: откроет ли его "
                       "Lorven, цел ли файл, такие ли у таблицы столбцы, нет ли записей, которые "
                       "Lorven покажет неверно, и сходятся ли контрольные цифры реквизитов (ИНН, "
                       "КПП, ОГРН, ОГРНИП, ОКПО, БИК, ключ счёта)."),
        this);
    about->setWordWrap(true);
    m_summary->setTextFormat(Qt::PlainText);
    m_findings->setHeaderLabels({QStringLiteral("Что найдено"), QStringLiteral("Что делать")});
    m_findings->setRootIsDecorated(false);
    // Both columns share the page's width and their lines wrap, so no finding or advice is cut
    // off at any size of the window.
    m_findings->setWordWrap(true);
    m_findings->setItemDelegate(new WrappingDelegate(m_findings));
    m_findings->setTextElideMode(Qt::ElideNone);
    m_findings->header()->setSectionResizeMode(QHeaderView::Stretch);
    // The view measures a wrapped row once; a column made wider or narrower measures it again.
    connect(m_findings->header(), &QHeaderView::sectionResized, m_findings,
            &QTreeWidget::doItemsLayout, Qt::QueuedConnection);
    m_findings->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(about);
    layout->addWidget(m_check, 0, Qt::AlignLeft);
    layout->addWidget(m_panel);
    layout->addWidget(m_summary);
    layout->addWidget(m_findings, 1);
    layout->addStretch(0);

    m_noRegistry = new NoRegistry(desk, *this);
    m_noRegistry->guard(m_check);
    layout->insertWidget(0, m_noRegistry);
    kit::connectEvent(m_check, &QPushButton::clicked, this, &CheckPage::check);
    connect(m_panel, &TaskPanel::runningChanged, m_check, &QWidget::setDisabled);
}

QString CheckPage::summary() const
{
    return m_summary->text();
}

void CheckPage::check()
{
    m_summary->clear();
    m_findings->clear();
    m_findings->hide();
    if (!m_noRegistry->check()) {
        return; // no file to check: the page says so, and never reports one checked
    }
    const QString table = m_desk.tablePath();
    auto found = std::make_shared<QList<registry::Finding>>();
    // Filled by the task's thread; read here once it has ended.
    kit::connectEvent(
        m_panel, &TaskPanel::finished, this,
        [this, found](bool succeeded) {
            if (!succeeded) {
                return;
            }
            if (found->isEmpty()) {
                m_summary->setText(QStringLiteral("Всё в порядке."));
                return;
            }
            m_summary->setText(QStringLiteral("Найдено %1. Что делать с каждым — в списке.")
                                   .arg(counts::counted(found->size(), QStringLiteral("замечание"),
                                                        QStringLiteral("замечания"),
                                                        QStringLiteral("замечаний"))));
            const bool causeFound =
                std::any_of(found->cbegin(), found->cend(), [](const registry::Finding& finding) {
                    return finding.kind == registry::FindingKind::Integrity ||
                           finding.kind == registry::FindingKind::Format ||
                           finding.kind == registry::FindingKind::Server;
                });
            for (const registry::Finding& finding : *found) {
                const QString text = findingText(finding);
                const QString what = advice(finding, causeFound);
                auto* item = new QTreeWidgetItem(m_findings, {text, what});
                item->setToolTip(0, text);
                item->setToolTip(1, what);
            }
            m_findings->show();
        },
        Qt::SingleShotConnection);
    m_panel->start(
        QStringLiteral("Проверка реестра…"), [table, found](registry::Progress& progress) {
            *found = registry::checkFindings(table, &progress);
            // What was found, or that all is well, the summary under it says.
            return TaskPanel::Outcome{
                QStringLiteral("Проверен реестр %1.").arg(QDir::toNativeSeparators(table)), {}};
        });
}
