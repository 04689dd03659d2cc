#include "Launcher.h"

#include "Backup.h"
#include "TableTool.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace {

const QString kTableName = QStringLiteral("table.db");
const QString kFolderKey = QStringLiteral("registryFolder");
const QString kTitle = QStringLiteral("Lorven");

// A program installed beside the launcher wins over one found on the PATH, so a build folder
// runs its own.
QString siblingProgram(const QString& name)
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    return QFileInfo(beside).isExecutable() ? beside : name;
}

// Texts from files and the tool are shown as they are, never as markup.
void showMessage(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, kTitle, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

Launcher::Seams withDefaults(Launcher::Seams seams)
{
    if (!seams.startLorven) {
        seams.startLorven = [](const QString& folder) {
            return QProcess::startDetached(siblingProgram(QStringLiteral("lorven")), {}, folder);
        };
    }
    if (!seams.chooseTable) {
        seams.chooseTable = [](QWidget* parent, const QString& folder) {
            return QFileDialog::getOpenFileName(
                parent, QStringLiteral("Выберите файл реестра table.db"), folder,
                QStringLiteral("Файл реестра (table.db);;Все файлы (*)"));
        };
    }
    if (!seams.runTool) {
        seams.runTool = [](const QStringList& arguments) {
            QProcess tool;
            tool.start(siblingProgram(QStringLiteral("lorven-table")), arguments);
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
    return seams;
}

} // namespace

Launcher::Launcher(QSettings& settings, Seams seams)
    : m_settings(settings), m_seams(withDefaults(std::move(seams)))
{}

QString Launcher::registryFolder() const
{
    return m_settings.value(kFolderKey, QDir::homePath()).toString();
}

QString Launcher::tablePath() const
{
    return QDir(registryFolder()).filePath(kTableName);
}

bool Launcher::tableIsThere() const
{
    return QFileInfo(tablePath()).isFile();
}

int Launcher::start()
{
    while (!tableIsThere()) {
        switch (askForTable()) {
        case Choice::MakeEmpty:
            if (!makeEmptyTable()) {
                return 1;
            }
            break;
        case Choice::UseExisting:
            useExistingTable();
            break; // asks again when nothing usable was chosen
        case Choice::Cancel:
            return 0;
        }
    }
    return startLorvenIn(registryFolder());
}

Launcher::Choice Launcher::askForTable() const
{
    QMessageBox box(QMessageBox::Question, kTitle,
                    QStringLiteral("В папке «%1» нет файла реестра table.db.\n\n"
                                   "Lorven хранит реестр организаций в этом файле и сам его не "
                                   "создаёт. Создать пустой реестр здесь или указать уже "
                                   "существующий файл table.db (например, в общей папке)?")
                        .arg(QDir::toNativeSeparators(registryFolder())));
    box.setTextFormat(Qt::PlainText);
    QPushButton* make =
        box.addButton(QStringLiteral("Создать пустой реестр"), QMessageBox::AcceptRole);
    QPushButton* existing =
        box.addButton(QStringLiteral("Указать файл table.db…"), QMessageBox::ActionRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(make);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == make) {
        return Choice::MakeEmpty;
    }
    return box.clickedButton() == existing ? Choice::UseExisting : Choice::Cancel;
}

bool Launcher::makeEmptyTable()
{
    try {
        // The same empty table the table tool makes; an existing file is never overwritten.
        tabletool::create(tablePath(), 0, 1);
        return true;
    } catch (const std::exception& error) {
        showMessage(QMessageBox::Critical, QStringLiteral("Не удалось создать пустой реестр.\n\n%1")
                                               .arg(QString::fromUtf8(error.what())));
        return false;
    }
}

bool Launcher::useExistingTable()
{
    const QString chosen = m_seams.chooseTable(nullptr, registryFolder());
    if (chosen.isEmpty()) {
        return false;
    }
    const QFileInfo file(chosen);
    // Lorven opens the file of exactly this name in the folder it starts in.
    if (file.fileName() != kTableName || !file.isFile()) {
        showMessage(QMessageBox::Warning,
                    QStringLiteral("Lorven работает только с файлом, который называется table.db. "
                                   "Выбранный файл «%1» не подходит.")
                        .arg(QDir::toNativeSeparators(chosen)));
        return false;
    }
    m_settings.setValue(kFolderKey, file.absolutePath());
    m_settings.sync();
    return true;
}

int Launcher::startLorvenIn(const QString& folder)
{
    // Remembered only once it holds a table, so a cancelled first start leaves no trace.
    m_settings.setValue(kFolderKey, folder);
    m_settings.sync();
    if (!m_seams.startLorven(folder)) {
        showMessage(QMessageBox::Critical,
                    QStringLiteral("Не удалось запустить программу lorven в папке «%1».")
                        .arg(QDir::toNativeSeparators(folder)));
        return 1;
    }
    return 0;
}

int Launcher::backUpNow()
{
    if (!tableIsThere()) {
        showMessage(QMessageBox::Warning,
                    QStringLiteral("Резервную копию делать не с чего: в папке «%1» нет файла "
                                   "реестра table.db.")
                        .arg(QDir::toNativeSeparators(registryFolder())));
        return 1;
    }
    // Named here, so that the copy can be picked out of what the tool says in whatever language
    // the user's locale gives it.
    const QString folder = tabletool::defaultBackupFolder(tablePath());
    const ToolRun run = m_seams.runTool({QStringLiteral("backup"), tablePath(), folder});
    if (run.exitCode != 0) {
        showMessage(QMessageBox::Critical,
                    QStringLiteral("Резервную копию сделать не удалось.\n\n%1").arg(run.err));
        return 1;
    }
    // The tool names the copy, a file it made in that folder, in a sentence of the user's
    // language.
    const QRegularExpression madeCopy(QRegularExpression::escape(folder + u'/') +
                                      QStringLiteral("[^/\\n]+\\.db"));
    const QRegularExpressionMatch copy = madeCopy.match(run.out);
    showMessage(QMessageBox::Information,
                QStringLiteral("Резервная копия реестра сделана:\n%1")
                    .arg(copy.hasMatch() ? QDir::toNativeSeparators(copy.captured()) : run.out));
    return 0;
}

int Launcher::printList()
{
    if (!tableIsThere()) {
        showMessage(QMessageBox::Warning,
                    QStringLiteral("Печатать нечего: в папке «%1» нет файла реестра table.db.")
                        .arg(QDir::toNativeSeparators(registryFolder())));
        return 1;
    }
    // Made in the user's own cache, never beside a table that may sit on a shared folder.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString pdf = QDir(folder).filePath(QStringLiteral("Список организаций.pdf"));
    if (!QDir().mkpath(folder)) {
        showMessage(QMessageBox::Critical,
                    QStringLiteral("Не удалось создать папку «%1».").arg(folder));
        return 1;
    }
    const ToolRun run =
        m_seams.runTool({QStringLiteral("pdf"), tablePath(), QStringLiteral("-o"), pdf});
    if (run.exitCode != 0) {
        showMessage(QMessageBox::Critical,
                    QStringLiteral("Печатный список сделать не удалось.\n\n%1").arg(run.err));
        return 1;
    }
    if (!m_seams.showFile(pdf)) {
        showMessage(QMessageBox::Information,
                    QStringLiteral("Печатный список сохранён в файл «%1».")
                        .arg(QDir::toNativeSeparators(pdf)));
    }
    return 0;
}
