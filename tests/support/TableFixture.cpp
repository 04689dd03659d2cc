#include "tests/support/TableFixture.h"

#include <QStringDecoder>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <cstring>
#include <stdexcept>

QStringList recordFor(const QString& name)
{
    return {name,
            name + QStringLiteral(" street"),
            name + QStringLiteral(" bank\r\naccount"),
            QStringLiteral("1-") + name,
            QStringLiteral("2-") + name,
            name + QStringLiteral(" notes")};
}

void createTableFile(const QString& path, const QStringList& names, const char* schema)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(schema);
    if (names.isEmpty())
        return;
    if (std::strcmp(schema, TableSchema) != 0)
        throw std::logic_error("records need the tool's schema");
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, R"(INSERT INTO "table" (Name, Adress, Rek, Tel1, Tel2, Prim) )"
                                 "VALUES (?, ?, ?, ?, ?, ?)");
    for (const QString& name : names) {
        const QStringList values = recordFor(name);
        for (int i = 0; i < values.size(); ++i)
            insert.bind(i + 1, values[i].toStdString());
        insert.exec();
        insert.reset();
    }
    transaction.commit();
}

std::unique_ptr<TTable> makeTable(const QString& path)
{
    auto table = std::make_unique<TTable>();
    table->setObjectName(QStringLiteral("Table1"));
    table->setTableName(path);
    new TField(*table, QStringLiteral("Name"), TFieldType::ftString, 50);
    new TField(*table, QStringLiteral("Adress"), TFieldType::ftString, 50);
    new TField(*table, QStringLiteral("Rek"), TFieldType::ftMemo, 100);
    new TField(*table, QStringLiteral("Tel1"), TFieldType::ftString, 50);
    new TField(*table, QStringLiteral("Tel2"), TFieldType::ftString, 50);
    new TField(*table, QStringLiteral("Prim"), TFieldType::ftMemo, 100);
    return table;
}

std::unique_ptr<TTable> openTable(const QString& path)
{
    auto table = makeTable(path);
    table->setActive(true);
    return table;
}

QStringList storedNames(const QString& path)
{
    SQLite::Database db(path.toStdString());
    SQLite::Statement select(db, R"(SELECT Name FROM "table" ORDER BY rowid)");
    QStringList names;
    while (select.executeStep())
        names << QString::fromUtf8(select.getColumn(0).getText());
    return names;
}

QList<QStringList> storedRecords(const QString& path)
{
    SQLite::Database db(path.toStdString());
    SQLite::Statement select(
        db, R"(SELECT Name, Adress, Rek, Tel1, Tel2, Prim FROM "table" ORDER BY rowid)");
    QList<QStringList> records;
    while (select.executeStep()) {
        QStringList values;
        for (int i = 0; i < 6; ++i) {
            // Whole, up to the stored length, with a leading U+FEFF kept: decoded here, not
            // by the store's own function, so that a fault there shows.
            const SQLite::Column value = select.getColumn(i);
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom |
                                                          QStringDecoder::Flag::Stateless);
            values << utf8(QByteArrayView(value.getText(), value.getBytes()));
        }
        records << values;
    }
    return records;
}

QStringList listing(TTable& table)
{
    QStringList names;
    table.First();
    const int count = table.RecordCount();
    for (int i = 0; i < count; ++i) {
        table.First();
        table.MoveBy(i);
        names << table.Fields[0].AsString();
    }
    return names;
}

TableFixture::TableFixture(const QStringList& names)
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary directory");
    createTableFile(path(), names);
}
