#include "TableTool.h"

#include "OrganizationGenerator.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace tabletool {

namespace {

// The program binds its fields to these columns by name and takes each field's kind and size
// from the declared type.
constexpr const char* kCreateTable =
    "CREATE TABLE \"table\" (id INTEGER PRIMARY KEY, Name VARCHAR(50), Adress VARCHAR(50), "
    "Rek TEXT, Tel1 VARCHAR(50), Tel2 VARCHAR(50), Prim TEXT)";

// Fills the empty file at path; the default rollback journal stays, as the program needs it.
void fill(const QString& path, int count, std::uint64_t seed)
{
    SQLite::Database db(nativePath(path), SQLite::OPEN_READWRITE);
    SQLite::Transaction transaction(db);
    db.exec(kCreateTable);
    SQLite::Statement insert(db, "INSERT INTO \"table\" (Name, Adress, Rek, Tel1, Tel2, Prim) "
                                 "VALUES (?, ?, ?, ?, ?, ?)");
    OrganizationGenerator generator(seed);
    for (int i = 0; i < count; ++i) {
        const Organization organization = generator.next();
        for (int position = 0; position < kOrganizationFieldCount; ++position) {
            insert.bind(position + 1, (organization.*kOrganizationFields[position]).toStdString());
        }
        insert.exec();
        insert.reset();
    }
    transaction.commit();
}

} // namespace

void printField(QTextStream& out, const QString& name, const QString& value)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QString label = (name + u':').leftJustified(8);
    const QString indent(label.size(), u' ');
    const QStringList lines = value.split(lineBreak);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& prefix = i == 0 ? label : indent;
        out << (lines[i].isEmpty() ? prefix.trimmed() : prefix + lines[i]) << '\n';
    }
}

std::string nativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

void create(const QString& path, int count, std::uint64_t seed)
{
    // Creating the file exclusively makes the refusal race-free; SQLite takes the empty file
    // as an empty database.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        const QString reason =
            QFileInfo::exists(path)
                ? QStringLiteral("the file already exists (it is never overwritten)")
                : file.errorString();
        throw TableToolError(QStringLiteral("cannot create %1: %2").arg(path, reason));
    }
    file.close();
    try {
        fill(path, count, seed);
    } catch (const std::exception& e) {
        QFile::remove(path);
        throw TableToolError(
            QStringLiteral("cannot create %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
}

void print(const QString& path, QTextStream& out)
{
    try {
        SQLite::Database db(nativePath(path), SQLite::OPEN_READONLY);
        SQLite::Statement query(db, "SELECT rowid, Name, Adress, Rek, Tel1, Tel2, Prim "
                                    "FROM \"table\" ORDER BY rowid");
        int position = 0;
        while (query.executeStep()) {
            if (position++ > 0) {
                out << '\n';
            }
            out << "Record " << position << " (rowid " << query.getColumn(0).getInt64() << ")\n";
            for (int column = 1; column < query.getColumnCount(); ++column) {
                printField(out, QString::fromUtf8(query.getColumnName(column)),
                           QString::fromUtf8(query.getColumn(column).getText()));
            }
        }
        if (position == 0) {
            out << "The table has no records.\n";
        }
    } catch (const SQLite::Exception& e) {
        throw TableToolError(
            QStringLiteral("cannot read %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
}

void readOrganizations(const QString& path, const std::function<void(const Organization&)>& visit)
{
    try {
        SQLite::Database db(nativePath(path), SQLite::OPEN_READONLY);
        SQLite::Statement query(db, "SELECT Name, Adress, Rek, Tel1, Tel2, Prim "
                                    "FROM \"table\" ORDER BY rowid");
        Organization organization;
        while (query.executeStep()) {
            for (int position = 0; position < kOrganizationFieldCount; ++position) {
                organization.*kOrganizationFields[position] =
                    QString::fromUtf8(query.getColumn(position).getText());
            }
            visit(organization);
        }
    } catch (const SQLite::Exception& e) {
        throw TableToolError(
            QStringLiteral("cannot read %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
}

} // namespace tabletool
