#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QSettings;
class QWidget;

// What the menu entry runs: finds the folder the registry lives in (remembered in the user's
// settings, the home folder until one is chosen), starts Lorven there when it holds a
// table.db, and otherwise says which folder or file is missing and offers to look again, to
// use an existing table.db, to make an empty registry or to cancel. Making one is never the
// default answer: a remembered folder that is missing is most often a network folder not yet
// connected, and a new registry made then would split the office's registry in two. Lorven
// itself reads no settings: the launcher only picks the folder it starts in, and stays while the
// Lorven it started runs, so that a second start on the same folder finds it there
// (menu/LorvenRun.h) and brings its window to the front (kit/RaiseRequest.h), or says where it
// is when it does not come, rather than starting a second Lorven beside it. Also runs the
// menu's actions on the same registry: a backup now and the printed list.
class Launcher
{
public:
    struct ToolRun
    {
        int exitCode = -1;
        QString out;
        QString err;
    };
    // What reaches outside the launcher; each has a working default.
    struct Seams
    {
        // Runs lorven in the folder; false when it could not be started. Returns when the
        // launcher may let go of the folder: the default, once Lorven has ended (as soon as
        // Lorven is up it writes "started" on the launcher's standard output, its only output
        // there, which tells a desk that ran it that the registry is settled).
        std::function<bool(const QString& folder)> startLorven;
        // Asks for an existing table file; empty when the user cancelled.
        std::function<QString(QWidget* parent, const QString& folder)> chooseTable;
        // Asks for the folder a new registry goes into; empty when the user cancelled.
        std::function<QString(QWidget* parent, const QString& folder)> chooseFolder;
        // Runs lorven-table with the arguments and waits for it.
        std::function<ToolRun(const QStringList& arguments)> runTool;
        // Shows a file to the user (the printed list); false when nothing could show it.
        std::function<bool(const QString& path)> showFile;
        // The user's Documents folder, where the printed list goes.
        QString documentsFolder;
    };

    explicit Launcher(QSettings& settings, Seams seams = {});

    QString registryFolder() const;
    QString tablePath() const;

    // Remembers the folder of `table`, an existing file named table.db, as the registry's for
    // the next start; otherwise says why it cannot be used (parented to `parent`), changing
    // nothing, and returns false.
    bool useTable(const QString& table, QWidget* parent = nullptr);

    // The ways out that start() offers when there is no table.db, for a window that offers
    // them itself: an existing table.db chosen by the user (false when none usable was), or an
    // empty registry made in the registry's folder, or in one the user chooses where that is
    // missing (false when it could not be made; true also when the user cancelled).
    bool useExistingTable();
    bool makeEmptyTable();
    bool tableIsThere() const;

    // Each returns the launcher's exit status: 0 done or cancelled, 1 failed.
    int start();
    int backUpNow();
    int printList();

private:
    enum class Choice
    {
        LookAgain,
        UseExisting,
        MakeEmpty,
        Cancel
    };
    Choice askForTable() const;
    bool folderIsRemembered() const;
    int startLorvenIn(const QString& folder);

    QSettings& m_settings;
    Seams m_seams;
};
