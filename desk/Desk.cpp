/*
 * Supplies what the pages need from outside themselves: file and folder dialogs, the printer,
 * child processes, the launcher and the server dialog. The constructor fills in the functions its
 * caller left empty, so later code calls them without testing for null. The registry's place is
 * not cached here: it is read from the shared settings through the menu's helpers whenever a page
 * asks. Choosing a table, or letting the launcher settle one, ends in registryChanged, on which
 * listening pages read again.
 */
#include "desk/Desk.h"

#include "desk/ServerDialog.h"
#include "menu/MenuProgram.h"
#include "menu/MenuSettings.h"
#include "registry/core/MessagesLocale.h"
#include "ui/kit/EventEntry.h"
#include "ui/kit/MessageBoxes.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>
#include <QUrl>
#include <memory>

namespace {

// Takes the seams by value and replaces just the empty ones: a test that passes runCommand alone
// keeps its own and gets the platform's dialogs for the rest.
Desk::Seams withDefaults(Desk::Seams seams)
{
    if (!seams.chooseOpenFile) {
        seams.chooseOpenFile = [](QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filter) {
            return QFileDialog::getOpenFileName(parent, caption, folder, filter);
        };
    }
    if (!seams.chooseFolder) {
        seams.chooseFolder = [](QWidget* parent, const QString& caption, const QString& folder) {
            return QFileDialog::getExistingDirectory(parent, caption, folder);
        };
    }
    if (!seams.chooseSaveFile) {
        seams.chooseSaveFile = [](QWidget* parent, const QString& caption, const QString& suggested,
                                  const QString& filter) {
            return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
        };
    }
    if (!seams.openFile) {
        seams.openFile = [](const QString& path) {
            return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        };
    }
    if (!seams.showFolder) {
        seams.showFolder = [](const QString& folder) {
            return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        };
    }
    if (!seams.setUpPrinter) {
        seams.setUpPrinter = [](QPrinter& printer, QWidget* parent) {
            QPrintDialog dialog(&printer, parent);
            // The page range and the copies are the printout's own to honour, for every
            // printer alike.
            dialog.setOption(QAbstractPrintDialog::PrintPageRange);
            dialog.setOption(QAbstractPrintDialog::PrintCollateCopies);
            return dialog.exec() == QDialog::Accepted;
        };
    }
    if (!seams.runCommand) {
        seams.runCommand = [](const QString& program, const QStringList& arguments,
                              const QByteArray& input) {
            QProcess process;
            // Merged, so that an error text the program writes to standard error is part of the
            // output returned below.
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(program, arguments);
            if (!process.waitForStarted()) {
                return Desk::CommandRun{-1, process.errorString()};
            }
            process.write(input);
            // Gives the program its end of input; one that reads standard input to the end would
            // otherwise go on waiting for more.
            process.closeWriteChannel();
            process.waitForFinished(30000);
            // The exit code means something only after a normal exit, so a crash gives -1 too, as
            // a failed start does; an ordinary refusal such as 1 passes through as 1.
            return Desk::CommandRun{
                process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromLocal8Bit(process.readAll())};
        };
    }
    if (seams.documentsFolder.isEmpty()) {
        seams.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    if (!seams.runLauncher) {
        seams.runLauncher = [](const std::function<void()>& ended) {
            // Owned by no window: a launcher still asking when the desk closes goes on asking.
            auto* launcher = new QProcess;
            // Its errors and Lorven's go where the desk's go, never into a pipe that would
            // break when the desk closes before them.
            launcher->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // Shared by the copies of `settle` held in the two connections below. A launcher that
            // reports Lorven up and ends an hour later triggers both, yet `ended` runs once.
            auto settled = std::make_shared<bool>(false);
            const auto settle = [settled, ended] {
                if (!*settled) {
                    *settled = true;
                    ended();
                }
            };
            // The launcher says so on its output once Lorven is up, and stays while it runs.
            kit::connectEvent(launcher, &QProcess::readyReadStandardOutput, launcher, settle);
            kit::connectEvent(launcher, &QProcess::finished, launcher, [launcher, settle] {
                // The process is still emitting its signal here, so it may not be deleted at once;
                // having no parent, it has to see to its own deletion.
                launcher->deleteLater();
                settle();
            });
            launcher->start(menu::siblingProgram(QStringLiteral("lorven-launcher")), {});
            // A process that failed to start never emits finished, so it is deleted here, and the
            // caller learns of it from the false result, without a call to `ended`.
            if (!launcher->waitForStarted()) {
                delete launcher;
                return false;
            }
            return true;
        };
    }
    if (!seams.askServer) {
        seams.askServer = [](QWidget* parent, Desk::ServerLogin& login) {
            ServerDialog dialog(login, parent);
            if (dialog.exec() != QDialog::Accepted) {
                return false;
            }
            login = dialog.login();
            return true;
        };
    }
    return seams;
}

} // namespace

// Keeps a reference to the settings, which must outlive the desk.
Desk::Desk(QSettings& settings, Seams seams)
    : m_settings(settings), m_seams(withDefaults(std::move(seams)))
{}

Desk::~Desk() = default;

void Desk::speakRussian(QTranslator& qtCatalogue, QTranslator& toolCatalogue)
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // A catalogue that does not load is not installed, and its texts stay in their source
    // language; the other one is tried all the same.
    if (registry::loadQtCatalogue(qtCatalogue, russian)) {
        QCoreApplication::installTranslator(&qtCatalogue);
    }
    if (registry::loadToolCatalogue(toolCatalogue, russian)) {
        QCoreApplication::installTranslator(&toolCatalogue);
    }
}

QString Desk::tablePath() const
{
    return menu::tablePath(m_settings);
}

QString Desk::datedFileInDocuments(const QString& stem, const QString& suffix) const
{
    return menu::datedFileIn(documentsFolder(), stem, suffix);
}

bool Desk::startLorven()
{
    // The launcher belongs to no window and can outlive the desk; the guarded pointer is null by
    // then, and the callback does nothing.
    const QPointer<Desk> self(this);
    return m_seams.runLauncher([self] {
        if (self) {
            self->m_settings.sync(); // the launcher may have remembered another folder
            // Emitted after the sync, because pages ask for the table's path while handling the
            // signal and would otherwise get the old one.
            emit self->registryChanged();
        }
    });
}

bool Desk::pickTable(QWidget* parent)
{
    const QString chosen = m_seams.chooseOpenFile(
        parent, QStringLiteral("Выберите файл реестра table.db"), menu::registryFolder(m_settings),
        QStringLiteral("Файл реестра (table.db);;Все файлы (*)"));
    if (chosen.isEmpty()) {
        return false;
    }
    // An empty answer means the table was taken. Cancelling ends silently above, a refusal is
    // shown below, and neither emits registryChanged.
    const QString refusal = menu::useTable(m_settings, chosen);
    if (!refusal.isEmpty()) {
        kit::tell(parent, QStringLiteral("Lorven"), refusal, kit::Tone::Warning);
        return false;
    }
    emit registryChanged(); // every page reads it again
    return true;
}
