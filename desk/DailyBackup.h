#pragma once

#include <QString>

class Desk;

// The registry's daily backup, run by the user's own scheduler so that it happens whether the
// desk is open or not: a systemd user timer (lorven-backup.service and lorven-backup.timer in
// the user's systemd folder) where the session has a user systemd, else a line in the user's
// crontab. Both run `lorven-table backup <table>`; the table's path is quoted so that no
// character in it (blanks, quotes, %, $, backslashes) changes what runs.
class DailyBackup
{
public:
    enum class Scheduler
    {
        Systemd,
        Cron
    };

    explicit DailyBackup(Desk& desk);

    // Asks the session which scheduler it has (`systemctl --user show-environment`).
    Scheduler detect();
    Scheduler scheduler() const { return m_scheduler; }

    // Whether the daily backup is set up with the scheduler; for cron, `failure` says why the
    // crontab could not be read.
    bool isOn(QString* failure = nullptr);

    // Sets the daily backup of `table` up, or takes it away; false with `failure` (for the user,
    // in Russian) when the scheduler refused, leaving things as they were.
    bool switchOn(const QString& table, QString& failure);
    bool switchOff(QString& failure);

    // $XDG_CONFIG_HOME/systemd/user, or ~/.config/systemd/user.
    static QString systemdUserFolder();
    // The two unit files' contents for the backup of `table` by `tool`.
    static QString serviceUnit(const QString& tool, const QString& table);
    static QString timerUnit();
    // The crontab line for it; empty when the path cannot be written on one line.
    static QString cronLine(const QString& tool, const QString& table);

private:
    bool readCrontab(QStringList& lines, QString& failure);
    bool writeCrontab(const QStringList& lines, QString& failure);
    bool systemctl(const QStringList& arguments, QString& failure);

    Desk& m_desk;
    Scheduler m_scheduler = Scheduler::Systemd;
};
