/*
 * Lists the backups of the registry, makes new ones, restores a chosen one and turns the daily
 * backup on or off. Nothing is read until the page is first shown; after that refresh() rebuilds
 * the list on every change and hands files with no current record count to a worker thread, which
 * reports back through showCount(). Backups and restores run in the task panel, with m_task
 * remembering which one is under way until taskFinished() picks the follow-up. A generation number
 * ties late counts to the list they were meant for.
 */
#include "desk/BackupsPage.h"

#include "desk/Counts.h"
#include "desk/DailyBackup.h"
#include "desk/Desk.h"
#include "desk/NoRegistry.h"
#include "desk/RegistryWatch.h"
#include "desk/TaskPanel.h"
#include "registry/core/Registry.h"
#include "registry/safety/Backup.h"
#include "ui/kit/EventEntry.h"
#include "ui/kit/MessageBoxes.h"
#include "ui/kit/ShownText.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

enum Column
{
    kDate,
    kTime,
    kRecords,
    kSize
};
// The full path of a backup is kept under this role in the kDate column, and rows are matched by
// it, since a row's number shifts when a newer copy appears above.
constexpr int kPathRole = Qt::UserRole;

// Sizes are written with the Russian decimal comma whatever the system locale is.
const QLocale& russian()
{
    static const QLocale locale(QLocale::Russian, QLocale::Russia);
    return locale;
}

// Units step at 1024: 1023 stays in bytes, 1536 gives "1,5 КБ" and 5242880 gives "5,0 МБ".
// Dividing by a floating-point 1024.0 keeps the fraction.
QString sizeText(qint64 bytes)
{
    if (bytes < 1024) {
        return QStringLiteral("%1 байт").arg(bytes);
    }
    if (bytes < 1024 * 1024) {
        return QStringLiteral("%1 КБ").arg(russian().toString(bytes / 1024.0, 'f', 1));
    }
    return QStringLiteral("%1 МБ").arg(russian().toString(bytes / (1024.0 * 1024.0), 'f', 1));
}

QString when(const QDateTime& made)
{
    return made.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

void showMessage(QWidget* parent, kit::Tone tone, const QString& text)
{
    kit::tell(parent, QStringLiteral("Резервные копии"), text, tone);
}

} // namespace

BackupsPage::BackupsPage(Desk& desk, QWidget* parent)
    : QWidget(parent), m_desk(desk), m_daily(std::make_unique<DailyBackup>(desk)),
      m_list(new QTreeWidget(this)),
      m_backUpNow(new QPushButton(QStringLiteral("Сделать копию сей&час"), this)),
      m_restore(new QPushButton(QStringLiteral("Восстанов&ить…"), this)),
      m_dailySwitch(new QCheckBox(QStringLiteral("Е&жедневная копия"), this)),
      m_dailyState(new QLabel(this)), m_panel(new TaskPanel(desk, this)),
      m_watch(new RegistryWatch(desk, *this))
{
    auto* title = new QLabel(QStringLiteral("Резервные копии реестра, новые сверху"), this);
    m_list->setHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Время"),
                             QStringLiteral("Записей"), QStringLiteral("Размер")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The label can carry an error text from the scheduler check, which must not be interpreted as
    // markup.
    m_dailyState->setTextFormat(Qt::PlainText);
    m_dailyState->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_backUpNow);
    buttons->addWidget(m_restore);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_dailySwitch, 0, Qt::AlignLeft);
    layout->addWidget(m_dailyState);
    layout->addWidget(m_panel);

    // A copy can still be put back where table.db is gone: the restore stays open. The daily
    // switch says itself why it cannot be switched on.
    m_noRegistry = NoRegistry::atTop(desk, *this, {m_backUpNow});
    kit::connectEvent(m_backUpNow, &QPushButton::clicked, this, &BackupsPage::backUpNow);
    kit::connectEvent(m_restore, &QPushButton::clicked, this, &BackupsPage::restoreChosen);
    kit::connectEvent(m_list, &QTreeWidget::itemDoubleClicked, this, &BackupsPage::restoreChosen);
    kit::connectEvent(m_dailySwitch, &QCheckBox::clicked, this, &BackupsPage::switchDaily);
    kit::connectEvent(m_panel, &TaskPanel::runningChanged, this, [this](bool running) {
        m_backUpNow->setEnabled(!running);
        m_restore->setEnabled(!running);
        if (!running) {
            // Both buttons were just enabled without regard to the registry file, so the notice
            // that holds m_backUpNow has to look again.
            m_noRegistry->check();
        }
    });
    kit::connectEvent(m_panel, &TaskPanel::finished, this, &BackupsPage::taskFinished);
    kit::connectEvent(&m_desk, &Desk::registryChanged, this, [this] {
        if (m_shown) {
            refresh();
        }
    });
    // A copy made by the menu's entry, the daily timer or another machine shows as it comes.
    kit::connectEvent(m_watch, &RegistryWatch::changed, this, [this] {
        // Changes seen while a task runs are passed over, because the list is read again through
        // taskFinished() when the task ends.
        if (m_shown && !m_panel->isRunning()) {
            refresh();
        }
    });
}

BackupsPage::~BackupsPage()
{
    // The worker uses a pointer to this page from its own thread, so it has to be over before the
    // page is taken apart.
    stopCounting();
}

// Reading the backups opens each of them: not before the clerk asks for this page, so that the
// desk's first window stays quick however many records the registry holds.
void BackupsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing the page again does nothing more. From the first showing on, m_shown lets the change
    // signals refresh the list.
    if (m_shown) {
        return;
    }
    m_shown = true;
    // The scheduler is detected before its state is asked for, and the checkbox is set before
    // refresh(), whose status text reads it.
    m_daily->detect();
    {
        const QSignalBlocker still(m_dailySwitch);
        m_dailySwitch->setChecked(m_daily->isOn(&m_dailyUnknown));
    }
    // Neither a user systemd nor a crontab to be read (another system, or cron not installed):
    // the switch could not keep its word.
    m_dailySwitch->setEnabled(m_dailyUnknown.isEmpty());
    refresh();
    m_watch->start();
}

// Ends the running count, if there is one, and waits for it. The flag is looked at only between
// files, so the wait can last as long as counting one backup. Results already queued are not
// withdrawn here; showCount() drops them by their generation.
void BackupsPage::stopCounting()
{
    if (m_counting) {
        m_stopCounting->store(true);
        m_counting->wait();
        // Deleting directly is allowed because wait() has returned. A thread that finished unasked
        // is removed by its own deleteLater, after which m_counting reads as null and this block
        // is skipped.
        delete m_counting.data();
    }
}

// Rebuilds the rows from the backup folder while keeping the selection and the counts of unchanged
// files. The old worker is stopped first, since m_counts, the rows and the generation are all
// replaced here.
void BackupsPage::refresh()
{
    stopCounting();
    ++m_generation;
    const QTreeWidgetItem* wasChosen = m_list->currentItem();
    // The path is copied out before clear(), which deletes the item it comes from.
    const QString chosen = wasChosen ? wasChosen->data(kDate, kPathRole).toString() : QString();
    m_list->clear();
    const QString table = m_desk.tablePath();
    const QList<registry::BackupFile> backups =
        registry::listBackups(table, registry::defaultBackupFolder(table));
    QStringList paths;
    QHash<QString, Count> counts;
    for (const registry::BackupFile& backup : backups) {
        const QFileInfo file(backup.path);
        auto* item = new QTreeWidgetItem(m_list);
        if (backup.made.isValid()) {
            item->setText(kDate, backup.made.toString(QStringLiteral("dd.MM.yyyy")));
            item->setText(kTime, backup.made.toString(QStringLiteral("HH:mm:ss")));
        } else {
            // A backup without a valid date shows its file name here and keeps the time cell
            // empty; restoreChosen() relies on that empty cell to tell the two kinds of row apart.
            item->setText(kDate, QFileInfo(backup.path).fileName());
        }
        item->setText(kSize, sizeText(file.size()));
        item->setTextAlignment(kRecords, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(kDate, kPathRole, backup.path);
        if (backup.path == chosen) {
            m_list->setCurrentItem(item);
        }
        Count count = m_counts.value(backup.path);
        // A count is reused while both size and modification time match. Otherwise the entry
        // starts again at -1 with the new size and time, and the file joins those to be counted.
        if (count.size != file.size() || count.modified != file.lastModified()) {
            count = Count{file.size(), file.lastModified(), -1, {}};
            paths << backup.path;
        }
        counts.insert(backup.path, count);
    }
    m_counts = std::move(counts); // a backup removed is forgotten
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = m_list->topLevelItem(row);
        const Count& count = m_counts[item->data(kDate, kPathRole).toString()];
        // Files waiting for the worker are tested first, because their count is still -1 and would
        // otherwise be shown as unreadable.
        item->setText(kRecords, paths.contains(item->data(kDate, kPathRole).toString())
                                    ? QStringLiteral("…")
                                : count.records >= 0 ? counts::number(count.records)
                                                     : QStringLiteral("не читается"));
        item->setToolTip(kRecords, kit::shownPart(count.failure));
    }
    // With no earlier choice, or when the chosen backup has gone, the top row is selected, so a
    // list that isn't empty has a current item for the restore button.
    if (!m_list->currentItem() && m_list->topLevelItemCount() > 0) {
        m_list->setCurrentItem(m_list->topLevelItem(0));
    }
    showDailyState();
    if (paths.isEmpty()) {
        return;
    }

    // Counted on a thread of its own, the newest first; each count reaches the list as a queued
    // call, dropped when the list was made again since.
    m_stopCounting = std::make_shared<std::atomic<bool>>(false);
    QPointer<BackupsPage> self(this);
    const int generation = m_generation;
    m_counting = QThread::create([self, generation, paths, stop = m_stopCounting] {
        for (const QString& path : paths) {
            if (stop->load()) {
                return;
            }
            qint64 count = -1;
            QString failure;
            // An exception must not leave the thread's function. A file that can't be read reports
            // -1 with the reason, and the loop goes on to the next one.
            try {
                count = registry::organizationCount(path);
            } catch (const std::exception& error) {
                failure = QString::fromUtf8(error.what());
            }
            // Widgets may be touched only on the page's own thread, so the result travels there as
            // a queued call.
            QMetaObject::invokeMethod(
                self.data(),
                [self, generation, path, count, failure] {
                    if (self) {
                        kit::runHandler([&] { self->showCount(generation, path, count, failure); });
                    }
                },
                Qt::QueuedConnection);
        }
    });
    connect(m_counting, &QThread::finished, m_counting, &QObject::deleteLater);
    m_counting->start();
}

void BackupsPage::showCount(int generation, const QString& path, qint64 count,
                            const QString& failure)
{
    // Stopping a worker leaves its queued results in place. If the list is rebuilt as generation
    // 5, a result sent by the worker of generation 4 still arrives and is dropped here.
    if (generation != m_generation) {
        return;
    }
    Count& known = m_counts[path];
    known.records = count;
    known.failure = failure;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = m_list->topLevelItem(row);
        if (item->data(kDate, kPathRole).toString() == path) {
            item->setText(kRecords,
                          count >= 0 ? counts::number(count) : QStringLiteral("не читается"));
            item->setToolTip(kRecords, kit::shownPart(failure));
            return;
        }
    }
}

// Reads the checkbox and m_dailyUnknown, so callers set both beforehand. If the state of the daily
// backup couldn't be learned, only that reason is shown.
void BackupsPage::showDailyState()
{
    if (!m_dailyUnknown.isEmpty()) {
        kit::setShownText(m_dailyState,
                          QStringLiteral("Не удалось узнать, включена ли ежедневная копия: %1")
                              .arg(m_dailyUnknown));
        return;
    }
    const QString table = m_desk.tablePath();
    const QList<registry::BackupFile> backups =
        registry::listBackups(table, registry::defaultBackupFolder(table));
    // The list comes newest first, so the first entry with a valid date is the latest copy;
    // undated files are skipped. With none dated, the text says there are no copies yet.
    const auto newest =
        std::find_if(backups.cbegin(), backups.cend(),
                     [](const registry::BackupFile& b) { return b.made.isValid(); });
    const QString last = newest == backups.cend()
                             ? QStringLiteral("Копий пока нет.")
                             : QStringLiteral("Последняя копия: %1.").arg(when(newest->made));
    const QString how = m_daily->scheduler() == DailyBackup::Scheduler::Systemd
                            ? QStringLiteral("таймер systemd пользователя")
                            : QStringLiteral("строка в crontab пользователя");
    kit::setShownText(
        m_dailyState,
        m_dailySwitch->isChecked()
            ? QStringLiteral("Копия делается каждый день, даже когда это окно закрыто (%1). %2")
                  .arg(how, last)
            : QStringLiteral("Ежедневная копия выключена. %1").arg(last));
}

void BackupsPage::backUpNow()
{
    const QString table = m_desk.tablePath();
    // Set before the task starts, so that taskFinished() knows what has ended.
    m_task = Task::Backup;
    // The work captures the path by value and never touches the page or its widgets.
    m_panel->start(QStringLiteral("Копирование реестра…"), [table](registry::Progress& progress) {
        const registry::BackedUp made = registry::backup(
            table, registry::defaultBackupFolder(table), registry::kDefaultBackupsKept, &progress);
        QString message =
            QStringLiteral("Копия сделана: %1").arg(QDir::toNativeSeparators(made.path));
        if (!made.undated.isEmpty()) {
            message += QStringLiteral("\nКопии с датой из будущего или без даты оставлены как "
                                      "есть: %1")
                           .arg(made.undated.join(QStringLiteral(", ")));
        }
        return TaskPanel::Outcome{message, {}};
    });
}

void BackupsPage::restoreChosen()
{
    // A double click on the list arrives here even while the restore button is disabled, so a
    // running task has to be checked for.
    if (m_panel->isRunning()) {
        return;
    }
    QTreeWidgetItem* chosen = m_list->currentItem();
    if (!chosen) {
        showMessage(this, kit::Tone::Information,
                    QStringLiteral("Выберите в списке копию, которую нужно восстановить."));
        return;
    }
    const QString backup = chosen->data(kDate, kPathRole).toString();
    const QString table = m_desk.tablePath();
    const QString made =
        chosen->text(kTime).isEmpty()
            ? chosen->text(kDate)
            : QStringLiteral("%1 %2").arg(chosen->text(kDate), chosen->text(kTime));

    // The counts the clerk weighs the restore by are read now, whatever the list shows.
    QString after;
    try {
        // Counting also proves that the backup can be opened: one that throws is refused before
        // the user is asked anything.
        after = counts::records(registry::organizationCount(backup));
    } catch (const std::exception& error) {
        showMessage(this, kit::Tone::Warning,
                    QStringLiteral("Копию от %1 нельзя восстановить: она не читается.\n%2")
                        .arg(made, QString::fromUtf8(error.what())));
        return;
    }
    QString now;
    // A missing or unreadable registry doesn't block the restore, as that is when it is needed
    // most; only the wording of the question changes.
    if (!QFileInfo::exists(table)) {
        now = QStringLiteral("Файла реестра сейчас нет, после восстановления в нём будет %1.")
                  .arg(after);
    } else {
        try {
            now = QStringLiteral("В реестре сейчас %1, после восстановления будет %2.")
                      .arg(counts::records(registry::organizationCount(table)), after);
        } catch (const std::exception&) {
            now = QStringLiteral("Реестр сейчас не читается, после восстановления в нём будет %1.")
                      .arg(after);
        }
    }
    if (!kit::confirm(this, QStringLiteral("Восстановить копию"),
                      QStringLiteral("Восстановить реестр из копии от %1?\n\n%2\n\nНынешний "
                                     "реестр будет сохранён как ещё одна резервная копия.")
                          .arg(made, now))) {
        return;
    }

    // Set only after the confirmation, so a declined restore leaves no task behind.
    m_task = Task::Restore;
    m_panel->start(QStringLiteral("Восстановление реестра…"), [backup, table,
                                                               made](registry::Progress& progress) {
        const registry::Restored restored = registry::restore(backup, table, &progress);
        QString message = QStringLiteral("Реестр восстановлен из копии от %1.").arg(made);
        message += restored.replacedKeptAs.isEmpty()
                       ? QStringLiteral(" Прежнего файла реестра не было.")
                       : QStringLiteral(" Прежний реестр сохранён как копия %1.")
                             .arg(QDir::toNativeSeparators(restored.replacedKeptAs));
        return TaskPanel::Outcome{message, {}};
    });
}

void BackupsPage::taskFinished(bool succeeded)
{
    // Taken and reset in one step, so the next task starts from Task::None.
    const Task task = std::exchange(m_task, Task::None);
    if (task == Task::Restore && succeeded) {
        emit m_desk.registryChanged(); // refreshes this page too
        return;
    }
    // A finished backup and a failed task of either kind leave the registry signal alone; only
    // this page's list is read again.
    refresh();
}

void BackupsPage::switchDaily(bool on)
{
    QString failure;
    // Either call reports trouble through its result and the failure text, which is shown last,
    // once the page displays the real state.
    const bool done =
        on ? m_daily->switchOn(m_desk.tablePath(), failure) : m_daily->switchOff(failure);
    m_dailyUnknown.clear();
    {
        const QSignalBlocker still(m_dailySwitch);
        // The box is set from what the scheduler now reports, not from the click, so a failed
        // switch makes it fall back to the actual state.
        m_dailySwitch->setChecked(m_daily->isOn(&m_dailyUnknown));
    }
    showDailyState();
    if (!done) {
        showMessage(this, kit::Tone::Warning,
                    (on ? QStringLiteral("Не удалось включить ежедневную копию:\n%1")
                        : QStringLiteral("Не удалось выключить ежедневную копию:\n%1"))
                        .arg(failure));
    }
}
