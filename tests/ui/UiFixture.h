#pragma once

// Runs the program's start-up in-process on a table made for the test.

#include "Application.h"
#include "TableFixture.h"
#include "Unit1.h"

#include <QDir>
#include <QStringList>
#include <QtTest>

namespace uifixture {

// Makes `directory` the working directory until destroyed, where the program looks for
// its table file.
class WorkingDirectory
{
public:
    explicit WorkingDirectory(const QString& directory) : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(directory);
    }
    ~WorkingDirectory() { QDir::setCurrent(m_previous); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    QString m_previous;
};

// A table file of the given names in the working directory, and the program started on
// it: Form1 and DataModule2 created by the application object, the main window shown
// and active. Destroying it ends the program's objects.
struct Session
{
    explicit Session(const QStringList& names) : table(names)
    {
        started = application.startUp();
        if (started) {
            Form1->show();
            Form1->activateWindow();
            started = QTest::qWaitForWindowActive(Form1);
        }
    }

    TableFixture table;
    WorkingDirectory cwd{table.dir()};
    Application application;
    bool started = false;
};

} // namespace uifixture
