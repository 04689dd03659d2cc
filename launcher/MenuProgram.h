#pragma once

#include <QCommandLineOption>
#include <QCoreApplication>
#include <QStringList>
#include <functional>
#include <memory>

class QCommandLineParser;

// What the menu's programs (the launcher and the desk) share when they start.
namespace menuprogram {

// The settings both keep: the registry's folder above all, which the desk follows.
inline constexpr const char* kOrganization = "Lorven";
inline constexpr const char* kSettingsName = "lorven-launcher";

// The program's arguments as given.
QStringList arguments(int argc, char* argv[]);

// The application the command line needs: a QApplication, or only a QCoreApplication when the
// line asks for the help or is refused, which are text and need no display. `describe` adds
// the program's options to a parser and returns its help option.
std::unique_ptr<QCoreApplication>
application(int& argc, char* argv[], const QStringList& arguments,
            const std::function<QCommandLineOption(QCommandLineParser&)>& describe);

} // namespace menuprogram
