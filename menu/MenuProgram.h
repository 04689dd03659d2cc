#pragma once

#include <QCommandLineOption>
#include <QCoreApplication>
#include <QStringList>
#include <functional>
#include <memory>

class QCommandLineParser;

// What the menu's programs (the launcher and the desk) share when they start and run.
namespace menu {

// The program's arguments as given.
QStringList arguments(int argc, char* argv[]);

// The application the command line needs: a QApplication, or only a QCoreApplication when the
// line asks for the help or is refused, which are text and need no display. `describe` adds
// the program's options to a parser and returns its help option.
std::unique_ptr<QCoreApplication>
application(int& argc, char* argv[], const QStringList& arguments,
            const std::function<QCommandLineOption(QCommandLineParser&)>& describe);

// The program `name` installed beside the running one, or `name` alone (found on the PATH)
// when there is none there, so a build folder runs its own.
QString siblingProgram(const QString& name);

// A file name in folder for what is made today: "<stem> <yyyy-MM-dd>.<suffix>", with " (2)",
// " (3)"… added when such a file is there.
QString datedFileIn(const QString& folder, const QString& stem, const QString& suffix);

} // namespace menu
