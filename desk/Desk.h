#pragma once

#include "registry/server/ServerLogin.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QPrinter;
class QSettings;
class QTranslator;
class QWidget;

// What every page of the desk shares: the registry it cares for (the menu's, remembered in the
// settings file the desk shares with the launcher), the user's Documents folder, and the seams
// through which it reaches outside itself, each with a working default, so tests drive the real
// pages without dialogs of the platform, a printer or the user's systemd.
class Desk : public QObject
{
    Q_OBJECT

public:
    struct CommandRun
    {
        int exitCode = -1; // -1: the program could not be started
        QString output;    // standard output and error together
    };

    // What the user answered asking for a server to move the registry onto.
    struct ServerLogin
    {
        registry::ServerAddress address;
        QString password;          // empty: none typed
        bool keepPassword = false; // the user agreed to keep it in libpq's password file
    };

    struct Seams
    {
        // Asks for an existing file to read; empty when the user cancelled.
        std::function<QString(QWidget* parent, const QString& caption, const QString& folder,
                              const QString& filter)>
            chooseOpenFile;
        // Asks where to write a file, suggesting `suggested`; empty when the user cancelled.
        std::function<QString(QWidget* parent, const QString& caption, const QString& suggested,
                              const QString& filter)>
            chooseSaveFile;
        // Asks for a folder, starting in `folder`; empty when the user cancelled.
        std::function<QString(QWidget* parent, const QString& caption, const QString& folder)>
            chooseFolder;
        // Opens a file in the desktop's viewer for it; false when nothing could show it.
        std::function<bool(const QString& path)> openFile;
        // Shows a folder in the desktop's file manager; false when nothing could show it.
        std::function<bool(const QString& folder)> showFolder;
        // Sets the printer up with the user (Qt's print dialog); false when cancelled.
        std::function<bool(QPrinter& printer, QWidget* parent)> setUpPrinter;
        // Runs a program (systemctl, crontab) and waits for it.
        std::function<CommandRun(const QString& program, const QStringList& arguments,
                                 const QByteArray& input)>
            runCommand;
        // The user's Documents folder, where the desk's files go by default.
        QString documentsFolder;
        // Runs the menu's launcher, which starts Lorven in the registry's folder or, when there
        // is no table.db there, asks what to do (and may point the registry elsewhere or make
        // one); `ended` runs on the interface thread once the registry is settled: the
        // launcher has ended, or has started Lorven and stays while it runs. False when it
        // could not be started.
        std::function<bool(const std::function<void()>& ended)> runLauncher;
        // Asks for the server, database, user and password to move the registry onto, starting
        // from what `login` holds; false when the user cancelled.
        std::function<bool(QWidget* parent, ServerLogin& login)> askServer;
    };

    Desk(QSettings& settings, Seams seams = {});
    ~Desk() override;

    // Installs the Russian catalogues the desk speaks in whatever the locale: Qt's own (its
    // dialogs and buttons) and the library's (its messages). They must outlive the application.
    static void speakRussian(QTranslator& qtCatalogue, QTranslator& toolCatalogue);

    const Seams& seams() const { return m_seams; }
    QSettings& settings() { return m_settings; }
    QString tablePath() const;
    QString documentsFolder() const { return m_seams.documentsFolder; }

    // A file name in the Documents folder for what the desk makes today:
    // "<stem> <yyyy-MM-dd>.<suffix>", with " (2)", " (3)"… added when such a file is there.
    QString datedFileInDocuments(const QString& stem, const QString& suffix) const;

    // Starts Lorven on the registry through the launcher, as the menu entry does (which brings
    // a Lorven that runs on the folder already to the front, or says where it is, rather than
    // starting a second); once the launcher has settled the registry, reads the settings again
    // and tells registryChanged. False when the launcher could not be started.
    bool startLorven();

    // Asks for an existing table.db and makes its folder the registry's, telling registryChanged;
    // a file that is no table.db is refused with its reason. False when none was taken.
    bool pickTable(QWidget* parent);

signals:
    // The registry was changed under the pages: another one chosen, or its records written
    // (an import, a restore). Pages showing what they read from it read it again.
    void registryChanged();

private:
    QSettings& m_settings;
    Seams m_seams;
};
