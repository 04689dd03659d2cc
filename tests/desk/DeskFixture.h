#pragma once

#include "desk/Desk.h"
#include "desk/DeskWindow.h"
#include "desk/TaskPanel.h"

#include <QAbstractButton>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The desk on a registry of its own in a temporary folder: "registry/table.db" and a
// "Documents" folder, the launcher's settings in a file there, and every seam answered by the
// test: file dialogs return what is queued in chosenFiles, opened files and shown folders are
// recorded, commands are recorded and answered by commandAnswer, the printer dialog accepts
// (a test sets the printer to a PDF file first through printerSetUp), Lorven is not started but
// recorded; the server to move onto is answered by askServer (none: cancelled).
class DeskFixture
{
public:
    DeskFixture();

    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    QString tablePath() const { return path(QStringLiteral("registry/table.db")); }
    QString documents() const { return path(QStringLiteral("Documents")); }

    Desk& desk() { return *m_desk; }
    DeskWindow& window() { return *m_window; }
    // Shows the window's page for the task, of the given type.
    template <typename Page> Page& page(const QString& title)
    {
        auto* page = qobject_cast<Page*>(m_window->showTask(title));
        if (!page) {
            qFatal("no page '%s'", qPrintable(title));
        }
        return *page;
    }

    // Clicks the button as the user does, after making sure it is there to click: a click on a
    // hidden or disabled button does nothing at all, and a test would pass on nothing done.
    // False, and no click, when it is not.
    [[nodiscard]] static bool click(QAbstractButton& button);

    // Waits for the page's task to end (up to a minute); false when it did not.
    static bool waitFor(TaskPanel& panel);

    QStringList chosenFiles;    // what the next file dialogs answer, in turn ("" cancels)
    QStringList dialogCaptions; // the captions of the file dialogs asked
    QStringList openFilters;    // the filters the open dialogs offered, in turn
    QStringList suggestedFiles; // what the save dialogs offered, in turn
    QStringList openedFiles;
    QStringList shownFolders;
    QStringList startedLorvenIn;
    QList<QStringList> commands; // program and arguments, of every command run
    std::function<Desk::CommandRun(const QString&, const QStringList&, const QByteArray&)>
        commandAnswer = [](const QString&, const QStringList&, const QByteArray&) {
            return Desk::CommandRun{0, {}};
        };
    std::function<bool(QWidget* parent, Desk::ServerLogin&)> askServer =
        [](QWidget*, Desk::ServerLogin&) { return false; };
    std::function<bool(QPrinter&)> printerSetUp = [](QPrinter&) { return false; };
    bool viewerAvailable = true;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<Desk> m_desk;
    std::unique_ptr<DeskWindow> m_window;
};
