#pragma once

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <memory>

class DailyBackup;
class Desk;
class NoRegistry;
class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class RegistryWatch;
class TaskPanel;

// The desk's page for the backups listed; a copy now; a restore; the daily copy switched on and
// off.
class BackupsPage : public QWidget
{
    Q_OBJECT

public:
    explicit BackupsPage(Desk& desk, QWidget* parent = nullptr);
    ~BackupsPage() override; // a count under way is stopped and waited for

    QTreeWidget* list() const { return m_list; }
    TaskPanel* panel() const { return m_panel; }
    // Whether the record counts of the listed backups have all been read.
    bool counted() const { return m_counting.isNull(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Task
    {
        None,
        Backup,
        Restore
    };

    // A backup's record count as read, kept while the file is as it was then.
    struct Count
    {
        qint64 size = -1;
        QDateTime modified;
        qint64 records = -1;
        QString failure;
    };

    // Lists the backups again, the record counts not known yet read off the interface thread;
    // the chosen backup stays chosen.
    void refresh();
    void stopCounting();
    void showCount(int generation, const QString& path, qint64 count, const QString& failure);
    void showDailyState();

    void backUpNow();
    void restoreChosen();
    void switchDaily(bool on);
    void taskFinished(bool succeeded);

    Desk& m_desk;
    std::unique_ptr<DailyBackup> m_daily;
    QTreeWidget* m_list;
    QPushButton* m_backUpNow;
    QPushButton* m_restore;
    QCheckBox* m_dailySwitch;
    QLabel* m_dailyState;
    TaskPanel* m_panel;
    RegistryWatch* m_watch;
    NoRegistry* m_noRegistry = nullptr;
    QHash<QString, Count> m_counts; // by path

    bool m_shown = false;
    QString m_dailyUnknown; // why the scheduler could not tell whether the copy is on

    Task m_task = Task::None;
    int m_generation = 0;
    QPointer<QThread> m_counting;
    std::shared_ptr<std::atomic<bool>> m_stopCounting;
};
