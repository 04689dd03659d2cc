#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

// What the tool's suites share: running programs as a user would (the built lorven-table
// above all), and making and reading table files with SQLite directly, apart from the tool.
namespace toolfixture {

using Row = QStringList; // the six fields of a record, by position

// A record's fields by name, those left out empty.
inline Row row(const QString& name, const QString& adress = {}, const QString& rek = {},
               const QString& tel1 = {}, const QString& tel2 = {}, const QString& prim = {})
{
    return {name, adress, rek, tel1, tel2, prim};
}

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// Runs program in directory and waits for it; an empty environment means the test's own.
// Ends the suite when the program cannot start or does not end normally within two minutes.
Run runProgram(const QString& program, const QStringList& arguments, const QString& directory,
               const QProcessEnvironment& environment = {});

// The test's environment with the user's language set to locale (such as "ru_RU.UTF-8") the
// way a user's session sets it: LANG, with nothing overriding it. The suites themselves run
// under C.UTF-8, whatever the machine's language.
QProcessEnvironment inLocale(const QString& locale);

// Runs the lorven-table that LORVEN_TABLE_TOOL names.
Run runTool(const QStringList& arguments, const QString& directory,
            const QProcessEnvironment& environment = {});

// Runs program as a user whom mode bits bind: as "nobody" through setpriv when the test runs
// privileged. Nothing when that is impossible (no setpriv, or the program cannot start as
// "nobody"); program and directory must be open to every user.
std::optional<Run> runUnprivileged(const QString& program, const QStringList& arguments,
                                   const QString& directory);

// Lets every user into dir (as runUnprivileged's user must be) without letting them write.
void openToEveryone(const QString& dir);

// The lorven-table that runTool runs.
QString toolPath();

// Makes a new table file at path, as lorven-table creates it, holding rows in table order.
void writeTable(const QString& path, const QList<Row>& rows);

// Adds rows after the records of the table file at path.
void appendRows(const QString& path, const QList<Row>& rows);

// Every record of the table file at path in table order, each text whole; NULL reads as an
// empty text.
QList<Row> readRows(const QString& path);

QByteArray readFile(const QString& path); // empty when it cannot be read
void writeFile(const QString& path, const QByteArray& bytes);

} // namespace toolfixture
