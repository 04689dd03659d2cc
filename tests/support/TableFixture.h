#pragma once

#include "store/Exception.h"
#include "store/Table.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// The schema the table tool creates.
inline constexpr char TableSchema[] =
    R"(CREATE TABLE "table" (id INTEGER PRIMARY KEY, Name VARCHAR(50), Adress VARCHAR(50), )"
    R"(Rek TEXT, Tel1 VARCHAR(50), Tel2 VARCHAR(50), Prim TEXT))";

// The six values of the record named `name`, in field order (memos with a CR LF).
QStringList recordFor(const QString& name);

// Creates the file `path` with `schema` and, when the schema is the tool's, one record per name.
void createTableFile(const QString& path, const QStringList& names,
                     const char* schema = TableSchema);

// "Table1" with the data module's six fields over `path`, opened.
std::unique_ptr<TTable> openTable(const QString& path);
// The same, not opened.
std::unique_ptr<TTable> makeTable(const QString& path);

// The stored names in rowid order, read past the store with plain SQL.
QStringList storedNames(const QString& path);
// The six stored values of every record in rowid order, read the same way, each whole.
QList<QStringList> storedRecords(const QString& path);

// Every name the table lists, the way the main window reads it: First, then MoveBy(i).
QStringList listing(TTable& table);

// A fresh directory holding "table.db" with one record per name.
class TableFixture
{
public:
    explicit TableFixture(const QStringList& names = {});
    QString path() const { return m_dir.filePath(QStringLiteral("table.db")); }
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// The kind and message of the failure `action` raised; both empty when it raised none.
struct Raised
{
    QString kind;
    QString message;
};

template <typename Action> Raised raised(Action&& action)
{
    try {
        action();
    } catch (const Exception& error) {
        return {QString::fromLatin1(error.kindName()), error.message()};
    }
    return {};
}
