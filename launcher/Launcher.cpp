#include "launcher/Launcher.h"

#include "menu/LorvenRun.h"
#include "menu/MenuProgram.h"
#include "menu/MenuSettings.h"
#include "registry/core/Registry.h"
#include "registry/safety/Backup.h"
#include "ui/kit/MessageBoxes.h"
#include "ui/kit/RaiseRequest.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <chrono>
#include <cstdio>

namespace {

const QString kTitle = QStringLiteral("Lorven");
// How long a running Lorven is given to answer that its window came forward.
constexpr std::chrono::milliseconds kRaisePatience{2500};

void showMessage(kit::Tone tone, const QString& text, QWidget* parent = nullptr)
{
    kit::tell(parent, kTitle, text, tone);
}

Launcher::Seams withDefaults(Launcher::Seams seams)
{
    if (!seams.startLorven) {
        seams.startLorven = [](const QString& folder) {
            QProcess lorven;
            lorven.setWorkingDirectory(folder);
            // Lorven's own output never holds the launcher's: that one closes below.
            lorven.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            lorven.setStandardOutputFile(QProcess::nullDevice());
            lorven.start(menu::siblingProgram(QStringLiteral("lorven")), {});
            if (!lorven.waitForStarted()) {
                return false;
            }
            // The registry is settled: a desk that ran the launcher reads it again now, told by
            // the first output the launcher ever writes.
            std::fputs("started\n", stdout);
            std::fflush(stdout);
            std::fclose(stdout);
            lorven.waitForFinished(-1);
            return true;
        };
    }
    if (!seams.chooseTable) {
        seams.chooseTable = [](QWidget* parent, const QString& folder) {
            return QFileDialog::getOpenFileName(
                parent, QStringLiteral("Выберите файл реестра table.db"), folder,
                QStringLiteral("Файл реестра (table.db);;Все файлы (*)"));
        };
    }
    if (!seams.chooseFolder) {
        seams.chooseFolder = [](QWidget* parent, const QString& folder) {
            return QFileDialog::getExistingDirectory(
                parent, QStringLiteral("Выберите папку для нового реестра"), folder);
        };
    }
    if (!seams.runTool) {
        seams.runTool = [](const QStringList& arguments) {
            QProcess tool;
            tool.start(menu::siblingProgram(QStringLiteral("lorven-table")), arguments);
            Launcher::ToolRun run;
            if (!tool.waitForFinished(-1) || tool.exitStatus() != QProcess::NormalExit) {
                run.err = tool.errorString();
                return run;
            }
            run.exitCode = tool.exitCode();
            run.out = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
            run.err = QString::fromUtf8(tool.readAllStandardError()).trimmed();
            return run;
        };
    }
    if (!seams.showFile) {
        seams.showFile = [](const QString& path) {
            return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        };
    }
    if (seams.documentsFolder.isEmpty()) {
        seams.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    return seams;
}

} // namespace

Launcher::Launcher(QSettings& settings, Seams seams)
    : m_settings(settings), m_seams(withDefaults(std::move(seams)))
{}

QString Launcher::registryFolder() const
{
    return menu::registryFolder(m_settings);
}

QString Launcher::tablePath() const
{
    return menu::tablePath(m_settings);
}

bool Launcher::tableIsThere() const
{
    return QFileInfo(tablePath()).isFile();
}

int Launcher::start()
{
    while (!tableIsThere()) {
        switch (askForTable()) {
        case Choice::LookAgain:
            break;
        case Choice::UseExisting:
            useExistingTable();
            break; // asks again when nothing usable was chosen
        case Choice::MakeEmpty:
            if (!makeEmptyTable()) {
                return 1;
            }
            break;
        case Choice::Cancel:
            return 0;
        }
    }
    return startLorvenIn(registryFolder());
}

bool Launcher::folderIsRemembered() const
{
    return menu::folderIsRemembered(m_settings);
}

Launcher::Choice Launcher::askForTable() const
{
    const QString folder = QDir::toNativeSeparators(registryFolder());
    const bool folderIsThere = QFileInfo(registryFolder()).isDir();
    QString text;
    if (!folderIsThere) {
        text = QStringLiteral("Папка реестра «%1» не найдена.\n\n"
                              "Если это сетевая папка, возможно, она ещё не подключена: "
                              "подключите её и нажмите «Проверить снова». Можно также указать "
                              "файл table.db в другом месте или создать новый пустой реестр в "
                              "другой папке.")
                   .arg(folder);
    } else if (folderIsRemembered()) {
        text = QStringLiteral("В папке «%1» нет файла реестра table.db.\n\n"
                              "Если это сетевая папка, возможно, она ещё не подключена или файл "
                              "перенесён: подключите её и нажмите «Проверить снова» или укажите, "
                              "где теперь лежит файл table.db.")
                   .arg(folder);
    } else {
        text = QStringLiteral("В папке «%1» нет файла реестра table.db.\n\n"
                              "Lorven хранит реестр организаций в этом файле и сам его не "
                              "создаёт. Укажите уже существующий файл table.db (например, в "
                              "общей папке) или создайте пустой реестр здесь.")
                   .arg(folder);
    }
    // Looking again is offered wherever a registry was before, and is then the default answer.
    const bool offerAgain = folderIsRemembered() || !folderIsThere;
    std::vector<kit::Choice> choices;
    if (offerAgain) {
        choices.push_back({QStringLiteral("Проверить снова"), kit::Choice::Role::Accept});
    }
    const int existing = static_cast<int>(choices.size());
    choices.push_back({QStringLiteral("Указать файл table.db…"), kit::Choice::Role::Action});
    // A registry is made only by a click on its own button.
    const int make = static_cast<int>(choices.size());
    choices.push_back({folderIsThere ? QStringLiteral("Создать пустой реестр здесь")
                                     : QStringLiteral("Создать новый реестр…"),
                       kit::Choice::Role::Action, true});
    const int cancel = static_cast<int>(choices.size());
    choices.push_back({QStringLiteral("Отмена"), kit::Choice::Role::Reject});
    const int answer = kit::choose(nullptr, kTitle, text, kit::Tone::Question, choices,
                                   offerAgain ? 0 : existing, cancel);
    if (answer == make) {
        return Choice::MakeEmpty;
    }
    if (answer == existing) {
        return Choice::UseExisting;
    }
    return offerAgain && answer == 0 ? Choice::LookAgain : Choice::Cancel;
}

bool Launcher::makeEmptyTable()
{
    // A missing folder is never made again: it may be where a network folder is mounted.
    QString folder = registryFolder();
    if (!QFileInfo(folder).isDir()) {
        folder = m_seams.chooseFolder(nullptr, QDir::homePath());
        if (folder.isEmpty()) {
            return true; // asks again
        }
    }
    const QString refusal = menu::makeEmptyTable(m_settings, folder);
    if (!refusal.isEmpty()) {
        showMessage(kit::Tone::Critical, refusal);
        return false;
    }
    return true;
}

bool Launcher::useExistingTable()
{
    const QString chosen = m_seams.chooseTable(nullptr, registryFolder());
    return !chosen.isEmpty() && useTable(chosen);
}

bool Launcher::useTable(const QString& table, QWidget* parent)
{
    const QString refusal = menu::useTable(m_settings, table);
    if (!refusal.isEmpty()) {
        showMessage(kit::Tone::Warning, refusal, parent);
        return false;
    }
    return true;
}

int Launcher::startLorvenIn(const QString& folder)
{
    // Remembered only once it holds a table, so a cancelled first start leaves no trace.
    menu::rememberFolder(m_settings, folder);
    // A Lorven that runs on the folder is brought to the front rather than given a second copy
    // beside it on the same registry; where it does not come, the user is told where it is. One
    // that a launcher started holds the folder's lock (and may be starting still); one started
    // by hand is found only by its answer.
    menu::LorvenRun run(folder);
    const bool held = !run.take();
    const kit::RaiseOutcome raised = kit::askToRaise(folder, kRaisePatience, held);
    if (raised == kit::RaiseOutcome::Forward) {
        return 0;
    }
    if (held || raised == kit::RaiseOutcome::Behind) {
        showMessage(kit::Tone::Information, menu::lorvenAlreadyOpen(folder));
        return 0;
    }
    // None runs: a name left by a Lorven that was killed would keep the new one from listening.
    kit::removeStaleRaiseListener(folder);
    if (!m_seams.startLorven(folder)) {
        showMessage(kit::Tone::Critical,
                    QStringLiteral("Не удалось запустить программу lorven в папке «%1».")
                        .arg(QDir::toNativeSeparators(folder)));
        return 1;
    }
    return 0;
}

int Launcher::backUpNow()
{
    if (!tableIsThere()) {
        showMessage(kit::Tone::Warning,
                    QStringLiteral("Резервную копию делать не с чего: в папке «%1» нет файла "
                                   "реестра table.db.")
                        .arg(QDir::toNativeSeparators(registryFolder())));
        return 1;
    }
    // Named here, so that the copy can be picked out of what the tool says in whatever language
    // the user's locale gives it.
    const QString folder = registry::defaultBackupFolder(tablePath());
    const ToolRun run = m_seams.runTool({QStringLiteral("backup"), tablePath(), folder});
    if (run.exitCode != 0) {
        showMessage(kit::Tone::Critical,
                    QStringLiteral("Резервную копию сделать не удалось.\n\n%1").arg(run.err));
        return 1;
    }
    // The tool names the copy, a file it made in that folder, in a sentence of the user's
    // language.
    const QRegularExpression madeCopy(QRegularExpression::escape(folder + u'/') +
                                      QStringLiteral("[^/\\n]+\\.db"));
    const QRegularExpressionMatch copy = madeCopy.match(run.out);
    showMessage(kit::Tone::Information,
                QStringLiteral("Резервная копия реестра сделана:\n%1")
                    .arg(copy.hasMatch() ? QDir::toNativeSeparators(copy.captured()) : run.out));
    return 0;
}

int Launcher::printList()
{
    if (!tableIsThere()) {
        showMessage(kit::Tone::Warning,
                    QStringLiteral("Печатать нечего: в папке «%1» нет файла реестра table.db.")
                        .arg(QDir::toNativeSeparators(registryFolder())));
        return 1;
    }
    // Made where the user keeps their papers and finds them again, never beside a table that
    // may sit on a shared folder.
    const QString folder = m_seams.documentsFolder;
    if (!QDir().mkpath(folder)) {
        showMessage(
            kit::Tone::Critical,
            QStringLiteral("Не удалось создать папку «%1».").arg(QDir::toNativeSeparators(folder)));
        return 1;
    }
    const QString pdf =
        menu::datedFileIn(folder, QStringLiteral("Список организаций"), QStringLiteral("pdf"));
    const ToolRun run =
        m_seams.runTool({QStringLiteral("pdf"), tablePath(), QStringLiteral("-o"), pdf});
    if (run.exitCode != 0) {
        showMessage(kit::Tone::Critical,
                    QStringLiteral("Печатный список сделать не удалось.\n\n%1").arg(run.err));
        return 1;
    }
    if (!m_seams.showFile(pdf)) {
        showMessage(kit::Tone::Information,
                    QStringLiteral("Программа для просмотра PDF не найдена, поэтому список не "
                                   "открыт.\nПечатный список сохранён в файл:\n%1")
                        .arg(QDir::toNativeSeparators(pdf)));
    }
    return 0;
}
