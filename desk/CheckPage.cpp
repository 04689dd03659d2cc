#include "desk/CheckPage.h"

#include "desk/Desk.h"
#include "desk/NoRegistry.h"
#include "desk/TaskPanel.h"
#include "registry/safety/Check.h"
#include "ui/kit/EventEntry.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {

const QString kRestoreAdvice =
    QStringLiteral("восстановите последнюю исправную копию на странице «Резервные копии» (копия "
                   "проверяется перед восстановлением, а нынешний файл сохраняется).");

// What the clerk can do about a finding, in the desk's words. When the file is damaged or its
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
    case registry::FindingKind::Record:
        return QStringLiteral("Откройте запись №%1 в Lorven и исправьте её: слишком длинное "
                              "поле Lorven покажет не целиком, а перевод строки без CR — "
                              "одной строкой.")
            .arg(finding.recordNumber);
    case registry::FindingKind::Requisite:
        return QStringLiteral("Откройте запись №%1 в Lorven и сверьте реквизит с документами "
                              "фирмы (выпиской из реестра, договором, счётом): с неверным "
                              "реквизитом платёж вернётся, а договор уйдёт не той фирме.")
            .arg(finding.recordNumber);
    }
    return {};
}

} // namespace

CheckPage::CheckPage(Desk& desk, QWidget* parent)
    : QWidget(parent), m_desk(desk), m_check(new QPushButton(QStringLiteral("Проверить"), this)),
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
    m_findings->setWordWrap(true);
    m_findings->header()->setStretchLastSection(true);
    m_findings->setColumnWidth(0, 280);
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
            m_summary->setText(QStringLiteral("Замечаний: %1. Что делать с каждым — в списке.")
                                   .arg(found->size()));
            const bool causeFound =
                std::any_of(found->cbegin(), found->cend(), [](const registry::Finding& finding) {
                    return finding.kind == registry::FindingKind::Integrity ||
                           finding.kind == registry::FindingKind::Format;
                });
            for (const registry::Finding& finding : *found) {
                const QString what = advice(finding, causeFound);
                auto* item = new QTreeWidgetItem(m_findings, {finding.text, what});
                item->setToolTip(0, finding.text);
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
