#include "desk/DailyBackup.h"

#include "desk/Desk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>

namespace {

const QString kService = QStringLiteral("lorven-backup.service");
const QString kTimer = QStringLiteral("lorven-backup.timer");
// Ends the desk's crontab line, so that it is found again among the user's own lines; a shell
// comment, so cron's command is unchanged by it.
const QString kCronMark = QStringLiteral(" # lorven-desk daily backup");

// The lorven-table installed beside the desk (a build folder runs its own), else the one on
// the PATH, else where the package puts it. The scheduler runs it without the desk's PATH, so
// its path is absolute.
QString toolProgram()
{
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lorven-table"));
    if (QFileInfo(beside).isExecutable()) {
        return beside;
    }
    const QString found = QStandardPaths::findExecutable(QStringLiteral("lorven-table"));
    return found.isEmpty() ? QStringLiteral("/usr/bin/lorven-table") : found;
}

// One word of a unit's command line: in double quotes, with the C escapes systemd undoes there,
// "%%" for a % (systemd expands %h and its like otherwise) and "$$" for a $ (a variable
// otherwise).
QString systemdWord(const QString& word)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : word) {
        switch (c.unicode()) {
        case u'\\':
            quoted += QStringLiteral("\\\\");
            break;
        case u'"':
            quoted += QStringLiteral("\\\"");
            break;
        case u'%':
            quoted += QStringLiteral("%%");
            break;
        case u'$':
            quoted += QStringLiteral("$$");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
                quoted += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            } else {
                quoted += c;
            }
        }
    }
    return quoted + u'"';
}

// One word of a crontab command, which cron hands to /bin/sh: in single quotes, a quote as
// '\'' . Cron turns every % not after a backslash into a line break, and takes the backslash
// of "\%" away, so no % is written at all: the shell makes it from its octal code.
QString cronWord(const QString& word)
{
    QString quoted = QStringLiteral("'");
    for (const QChar c : word) {
        if (c == u'\'') {
            quoted += QStringLiteral("'\\''");
        } else if (c == u'%') {
            quoted += QStringLiteral("'\"$(printf '\\045')\"'");
        } else {
            quoted += c;
        }
    }
    return quoted + u'\'';
}

bool removeFile(const QString& path)
{
    return !QFileInfo::exists(path) || QFile::remove(path);
}

bool writeFile(const QString& path, const QString& text)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit();
}

QString said(const Desk::CommandRun& run)
{
    return run.exitCode == -1 ? QStringLiteral("программа не запустилась: %1").arg(run.output)
                              : run.output.trimmed();
}

} // namespace

DailyBackup::DailyBackup(Desk& desk) : m_desk(desk) {}

QString DailyBackup::systemdUserFolder()
{
    // A relative XDG_CONFIG_HOME is invalid and ignored, as systemd ignores it.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config)) {
        config = QDir::home().filePath(QStringLiteral(".config"));
    }
    return QDir(config).filePath(QStringLiteral("systemd/user"));
}

QString DailyBackup::serviceUnit(const QString& tool, const QString& table)
{
    return QStringLiteral("# Made by the registry's care window (lorven-desk), its switch "
                          "\"Ежедневная копия\".\n"
                          "[Unit]\n"
                          "Description=Back up the Lorven registry\n"
                          "\n"
                          "[Service]\n"
                          "Type=oneshot\n"
                          "ExecStart=%1 backup %2\n")
        .arg(systemdWord(tool), systemdWord(table));
}

QString DailyBackup::timerUnit()
{
    return QStringLiteral("# Made by the registry's care window (lorven-desk), its switch "
                          "\"Ежедневная копия\".\n"
                          "[Unit]\n"
                          "Description=Back up the Lorven registry every day\n"
                          "\n"
                          "[Timer]\n"
                          "OnCalendar=daily\n"
                          "Persistent=true\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=timers.target\n");
}

QString DailyBackup::cronLine(const QString& tool, const QString& table)
{
    for (const QString& word : {tool, table}) {
        for (const QChar c : word) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
                return {};
            }
        }
    }
    // At one in the afternoon, when office computers are on: cron makes up no missed run.
    return QStringLiteral("0 13 * * * %1 backup %2").arg(cronWord(tool), cronWord(table)) +
           kCronMark;
}

DailyBackup::Scheduler DailyBackup::detect()
{
    const Desk::CommandRun run = m_desk.seams().runCommand(
        QStringLiteral("systemctl"), {QStringLiteral("--user"), QStringLiteral("show-environment")},
        {});
    m_scheduler = run.exitCode == 0 ? Scheduler::Systemd : Scheduler::Cron;
    return m_scheduler;
}

bool DailyBackup::isOn(QString* failure)
{
    if (m_scheduler == Scheduler::Systemd) {
        return QFileInfo::exists(QDir(systemdUserFolder()).filePath(kTimer));
    }
    QStringList lines;
    QString notRead;
    if (!readCrontab(lines, notRead)) {
        if (failure) {
            *failure = notRead;
        }
        return false;
    }
    return std::any_of(lines.cbegin(), lines.cend(),
                       [](const QString& line) { return line.endsWith(kCronMark); });
}

bool DailyBackup::switchOn(const QString& table, QString& failure)
{
    const QString tool = toolProgram();
    const QString absoluteTable = QFileInfo(table).absoluteFilePath();
    // A folder named with bytes that are no UTF-8 text comes to us with those bytes replaced:
    // the name the scheduler would be given leads nowhere, and the copy would never be made.
    if (absoluteTable.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(absoluteTable)) {
        failure = QStringLiteral("в имени папки реестра есть байты, которые не являются текстом "
                                 "UTF-8, и назвать её планировщику нельзя: переименуйте папку");
        return false;
    }
    if (!QFileInfo(absoluteTable).isFile()) {
        failure = QStringLiteral("файла реестра %1 нет: сначала укажите файл table.db или "
                                 "создайте реестр")
                      .arg(QDir::toNativeSeparators(absoluteTable));
        return false;
    }
    if (m_scheduler == Scheduler::Cron) {
        const QString line = cronLine(tool, absoluteTable);
        if (line.isEmpty()) {
            failure = QStringLiteral("путь к реестру содержит перевод строки или другой "
                                     "управляющий знак, а строка crontab его не вмещает");
            return false;
        }
        QStringList lines;
        if (!readCrontab(lines, failure)) {
            return false;
        }
        lines.removeIf([](const QString& kept) { return kept.endsWith(kCronMark); });
        lines << line;
        return writeCrontab(lines, failure);
    }

    const QDir folder(systemdUserFolder());
    if (!QDir().mkpath(folder.path())) {
        failure = QStringLiteral("не удалось создать папку %1").arg(folder.path());
        return false;
    }
    if (!writeFile(folder.filePath(kService), serviceUnit(tool, absoluteTable)) ||
        !writeFile(folder.filePath(kTimer), timerUnit())) {
        failure = QStringLiteral("не удалось записать файлы в папку %1").arg(folder.path());
    } else if (systemctl({QStringLiteral("daemon-reload")}, failure) &&
               systemctl({QStringLiteral("enable"), QStringLiteral("--now"), kTimer}, failure)) {
        return true;
    }
    // Nothing half set up stays behind.
    removeFile(folder.filePath(kService));
    removeFile(folder.filePath(kTimer));
    QString ignored;
    systemctl({QStringLiteral("daemon-reload")}, ignored);
    return false;
}

bool DailyBackup::switchOff(QString& failure)
{
    if (m_scheduler == Scheduler::Cron) {
        QStringList lines;
        if (!readCrontab(lines, failure)) {
            return false;
        }
        lines.removeIf([](const QString& kept) { return kept.endsWith(kCronMark); });
        return writeCrontab(lines, failure);
    }
    // The files go even when systemd cannot disable the timer (its manager gone, say): without
    // them it never runs again.
    const bool disabled =
        systemctl({QStringLiteral("disable"), QStringLiteral("--now"), kTimer}, failure);
    const QDir folder(systemdUserFolder());
    if (!removeFile(folder.filePath(kService)) || !removeFile(folder.filePath(kTimer))) {
        failure = QStringLiteral("не удалось удалить файлы из папки %1").arg(folder.path());
        return false;
    }
    QString ignored;
    systemctl({QStringLiteral("daemon-reload")}, ignored);
    return disabled;
}

bool DailyBackup::readCrontab(QStringList& lines, QString& failure)
{
    const Desk::CommandRun run =
        m_desk.seams().runCommand(QStringLiteral("crontab"), {QStringLiteral("-l")}, {});
    if (run.exitCode == 0) {
        lines = run.output.split(u'\n');
        while (!lines.isEmpty() && lines.constLast().isEmpty()) {
            lines.removeLast();
        }
        return true;
    }
    // Exit status 1 with "no crontab for <user>": the user has none yet.
    if (run.exitCode == 1 &&
        run.output.contains(QStringLiteral("no crontab"), Qt::CaseInsensitive)) {
        lines.clear();
        return true;
    }
    // Cron is the fallback: without it there is nothing at all to run a daily copy.
    failure = run.exitCode == -1
                  ? QStringLiteral("на этом компьютере нет ни systemd пользователя, ни "
                                   "программы crontab (пакет cron). Делайте копию кнопкой "
                                   "«Сделать копию сейчас» или попросите администратора "
                                   "установить cron.")
                  : QStringLiteral("crontab -l: %1").arg(said(run));
    return false;
}

bool DailyBackup::writeCrontab(const QStringList& lines, QString& failure)
{
    const QByteArray text = lines.isEmpty() ? QByteArray() : (lines.join(u'\n') + u'\n').toUtf8();
    const Desk::CommandRun run =
        m_desk.seams().runCommand(QStringLiteral("crontab"), {QStringLiteral("-")}, text);
    if (run.exitCode != 0) {
        failure = QStringLiteral("crontab: %1").arg(said(run));
        return false;
    }
    return true;
}

bool DailyBackup::systemctl(const QStringList& arguments, QString& failure)
{
    const Desk::CommandRun run = m_desk.seams().runCommand(
        QStringLiteral("systemctl"), QStringList{QStringLiteral("--user")} + arguments, {});
    if (run.exitCode != 0) {
        failure = QStringLiteral("systemctl --user %1: %2").arg(arguments.join(u' '), said(run));
        return false;
    }
    return true;
}
