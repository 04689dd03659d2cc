#include "tests/support/ToolFixture.h"

#include "registry/core/Registry.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <unistd.h>

namespace toolfixture {

Run runProgram(const QString& program, const QStringList& arguments, const QString& directory,
               const QProcessEnvironment& environment)
{
    QProcess process;
    process.setWorkingDirectory(directory);
    if (!environment.isEmpty()) {
        process.setProcessEnvironment(environment);
    }
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        qFatal("%s did not finish normally: %s", qPrintable(program),
               qPrintable(process.errorString()));
    }
    return {process.exitCode(), process.readAllStandardOutput(),
            QString::fromUtf8(process.readAllStandardError())};
}

QProcessEnvironment inLocale(const QString& locale)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* overriding : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) {
        environment.remove(QString::fromLatin1(overriding));
    }
    environment.insert(QStringLiteral("LANG"), locale);
    return environment;
}

QString toolPath()
{
    const QString tool = qEnvironmentVariable("LORVEN_TABLE_TOOL");
    if (tool.isEmpty()) {
        qFatal("LORVEN_TABLE_TOOL is not set");
    }
    return tool;
}

Run runTool(const QStringList& arguments, const QString& directory,
            const QProcessEnvironment& environment)
{
    return runProgram(toolPath(), arguments, directory, environment);
}

void openToEveryone(const QString& dir)
{
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                   QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                   QFile::ExeOther);
}

std::optional<Run> runUnprivileged(const QString& program, const QStringList& arguments,
                                   const QString& directory)
{
    if (geteuid() != 0) {
        return runProgram(program, arguments, directory);
    }
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        return std::nullopt;
    }
    const Run started = runProgram(
        setpriv, {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", "true"}, directory);
    if (started.exitCode != 0) {
        return std::nullopt;
    }
    return runProgram(
        setpriv,
        QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", program} +
            arguments,
        directory);
}

void writeTable(const QString& path, const QList<Row>& rows)
{
    registry::create(path, 0, 1);
    appendRows(path, rows);
}

void appendRows(const QString& path, const QList<Row>& rows)
{
    SQLite::Database db(QFile::encodeName(path).toStdString(), SQLite::OPEN_READWRITE);
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO \"table\" (Name, Adress, Rek, Tel1, Tel2, Prim) "
                                 "VALUES (?, ?, ?, ?, ?, ?)");
    for (const Row& row : rows) {
        for (int field = 0; field < row.size(); ++field) {
            insert.bind(field + 1, row[field].toStdString());
        }
        insert.exec();
        insert.reset();
    }
    transaction.commit();
}

QList<Row> readRows(const QString& path)
{
    SQLite::Database db(QFile::encodeName(path).toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement query(
        db, "SELECT Name, Adress, Rek, Tel1, Tel2, Prim FROM \"table\" ORDER BY rowid");
    QList<Row> rows;
    while (query.executeStep()) {
        Row row;
        for (int column = 0; column < query.getColumnCount(); ++column) {
            // Whole, up to the stored length, with a leading U+FEFF kept.
            const SQLite::Column value = query.getColumn(column);
            const char* text = value.getText();
            QStringDecoder utf8(QStringConverter::Utf8,
                                QStringConverter::Flag::Stateless |
                                    QStringConverter::Flag::ConvertInitialBom);
            row << utf8.decode(QByteArrayView(text, value.getBytes()));
        }
        rows << row;
    }
    return rows;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

} // namespace toolfixture
