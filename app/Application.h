#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// The application object: creates the program's windows and its data module in their
// fixed order, owns them until it is destroyed (newest first, each global reference
// emptied as its object goes), runs the message loop and reports a failed start-up.
// A QApplication must exist for its whole life.
class Application
{
public:
    // Sets the application title and the program's fonts.
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The title for a program file name: without its directory, cut at its first dot,
    // the first character as written and the rest in lower case ("LORVEN.EXE" -> "Lorven",
    // "lorven" -> "lorven").
    static QString titleFor(const QString& programFilePath);

    // Creates the program's objects in order. On a failure shows the last-chance report
    // and returns false; the objects created before the failing one stay owned.
    bool startUp();

    // Starts up, shows the main window and runs the loop until the main window closes; while
    // it runs, another start on the working folder may bring the main window to the front
    // (kit::RaiseListener). Returns the exit status: 0 after a normal end, 1 when start-up failed.
    int run();

private:
    // Creates one object owned by this application and stores it in its global
    // reference; the reference stays empty when the creation fails.
    template <class T> void create(T*& reference);

    struct Owned
    {
        std::unique_ptr<QObject> object;
        std::function<void()> forget; // empties the global reference
    };
    std::vector<Owned> m_owned; // in order of creation
};
