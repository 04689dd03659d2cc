// A table file from an untrusted source: the connection runs no code that the file's schema
// carries and allows no write that could damage the file.
#include "ConnectionSpy.h"
#include "TableFixture.h"
#include "Workload.h"

#include <QTest>
#include <SQLiteCpp/Database.h>

namespace {

void alter(const QString& path, const char* sql)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(sql);
}

int pragma(sqlite3* connection, const char* name)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(connection, (QByteArray("PRAGMA ") + name).constData(), -1, &statement,
                       nullptr);
    const int value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    return value;
}

int setting(sqlite3* connection, int option)
{
    int value = -1;
    sqlite3_db_config(connection, option, -1, &value);
    return value;
}

} // namespace

class TestHostileFile : public QObject
{
    Q_OBJECT

private slots:
    void connectionDistrustsTheFile();
    void triggersDoNotRun();
    void viewInPlaceOfTheTableIsRefused();
};

void TestHostileFile::connectionDistrustsTheFile()
{
    TableFixture fixture({"a"});
    const ConnectionSpy spy;
    auto table = openTable(fixture.path());
    sqlite3* connection = spy.last();
    QVERIFY(connection);
    QCOMPARE(pragma(connection, "trusted_schema"), 0);
    QCOMPARE(setting(connection, SQLITE_DBCONFIG_DEFENSIVE), 1);
    QCOMPARE(setting(connection, SQLITE_DBCONFIG_ENABLE_TRIGGER), 0);
    QCOMPARE(pragma(connection, "synchronous"), 2); // FULL: a commit is on disk when it returns
}

// A trigger could write elsewhere, refuse every change, or loop without end; the program's
// writes are its own alone.
void TestHostileFile::triggersDoNotRun()
{
    TableFixture fixture({"a"});
    alter(fixture.path(), R"(CREATE TABLE spy (x);
        CREATE TRIGGER copy AFTER UPDATE ON "table" BEGIN INSERT INTO spy VALUES (new.Name); END;
        CREATE TRIGGER refuse BEFORE INSERT ON "table" BEGIN SELECT RAISE(ABORT, 'ran'); END;
        CREATE TRIGGER keep BEFORE DELETE ON "table" BEGIN SELECT RAISE(IGNORE); END;)");
    auto table = openTable(fixture.path());
    const Raised failure = raised([&] {
        addRecord(*table, recordFor("b"));
        table->First();
        saveRecord(*table, recordFor("c"));
        table->Delete();
    });
    QCOMPARE(failure.message, QString());
    QCOMPARE(storedNames(fixture.path()), QStringList{"b"});
    SQLite::Database db(fixture.path().toStdString());
    QCOMPARE(db.execAndGet("SELECT count(*) FROM spy").getInt(), 0);
}

// A view named like the table, with the table's columns, could compute its rows without end;
// the file is refused at opening with the engine's error, before any row is computed.
void TestHostileFile::viewInPlaceOfTheTableIsRefused()
{
    TableFixture fixture({"a"});
    alter(fixture.path(), R"(ALTER TABLE "table" RENAME TO base;
        CREATE VIEW "table" AS SELECT rowid, Name, Adress, Rek, Tel1, Tel2, Prim FROM base;)");
    auto table = makeTable(fixture.path());
    const Raised failure = raised([&] { table->setActive(true); });
    QCOMPARE(failure.kind, "EDBEngineError");
    QCOMPARE(failure.message, "cannot modify table because it is a view\nFile: " + fixture.path());
    QVERIFY(!table->Active());
}

QTEST_GUILESS_MAIN(TestHostileFile)
#include "tst_hostile_file.moc"
