// The organization table on a PostgreSQL server, reached through a link in table.db: the
// same behaviours as on a file, each case run over both engines, with another client's SQL
// (the same statements on either engine) in between; then what only a server does: a lock
// held by another client, the server gone and back, a link that cannot be used.
#include "registry/server/ServerRegistry.h"
#include "store/FailureText.h"
#include "store/PgConnection.h"
#include "store/ServerLink.h"
#include "store/ServerTable.h"
#include "tests/support/PgServer.h"
#include "tests/support/TableFixture.h"

#include <QElapsedTimer>
#include <QTest>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <memory>

namespace {

const QString Changed =
    QStringLiteral("record changed: it was changed by another program after it was read");
const QString Gone = QStringLiteral("record not found: it was deleted by another program");

// A registry on one engine, with another client's way into it.
class Registry
{
public:
    virtual ~Registry() = default;
    // The table.db the program opens.
    virtual QString path() const = 0;
    // Another client runs `sql`; a query's rows come back, one a line, values '|'-separated.
    virtual QString elsewhere(const QString& sql) = 0;
};

class FileRegistry : public Registry
{
public:
    explicit FileRegistry(const QStringList& names) : m_fixture(names) {}
    QString path() const override { return m_fixture.path(); }
    QString elsewhere(const QString& sql) override
    {
        SQLite::Database db(path().toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Statement statement(db, sql.toStdString());
        QStringList rows;
        while (statement.executeStep()) {
            QStringList values;
            for (int i = 0; i < statement.getColumnCount(); ++i)
                values << QString::fromUtf8(statement.getColumn(i).getText());
            rows << values.join(u'|');
        }
        return rows.join(u'\n');
    }

private:
    TableFixture m_fixture;
};

class ServerRegistry : public Registry
{
public:
    ServerRegistry(PgServer& server, const QStringList& names)
        : m_server(server), m_conninfo(server.freshDatabase())
    {
        PgConnection connection(parseServerLink(m_conninfo).parameters);
        connection.exec("BEGIN");
        ServerTable::createSchema(connection, QStringLiteral("table"));
        connection.exec("COMMIT");
        for (const QString& name : names) {
            const QStringList values = recordFor(name);
            std::vector<std::optional<QByteArray>> parameters;
            for (const QString& value : values)
                parameters.emplace_back(value.toUtf8());
            connection.exec("INSERT INTO \"table\" (Name, Adress, Rek, Tel1, Tel2, Prim) "
                            "VALUES ($1, $2, $3, $4, $5, $6)",
                            parameters);
        }
        writeServerLink(path(), m_conninfo);
    }
    QString path() const override { return m_folder.filePath(QStringLiteral("table.db")); }
    QString elsewhere(const QString& sql) override { return m_server.psql(m_conninfo, sql); }
    const QString& conninfo() const { return m_conninfo; }

private:
    PgServer& m_server;
    QTemporaryDir m_folder;
    QString m_conninfo;
};

// The name at `position`, read as the main window's select reads a record: every field.
QString nameOf(TTable& table, int position)
{
    table.First();
    table.MoveBy(position);
    for (int i = 1; i < table.Fields.Count(); ++i)
        table.Fields[i].AsString();
    return table.Fields[0].AsString();
}

void saveAddress(TTable& table, const QString& address)
{
    table.Edit();
    table.Fields[1].setAsString(address);
    table.ApplyRange();
}

} // namespace

class TestTableServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void listsReadsAddsAndSaves_data() { engines(); }
    void listsReadsAddsAndSaves();
    void otherClientsAddsShowAtTheNextCount_data() { engines(); }
    void otherClientsAddsShowAtTheNextCount();
    void saveOverAChangeMadeElsewhereIsRefused_data() { engines(); }
    void saveOverAChangeMadeElsewhereIsRefused();
    void noIdIsHandedOutTwice_data() { engines(); }
    void noIdIsHandedOutTwice();

    void aRunningCopyFollowsTheRegistryToTheServerAndBack();
    void lockHeldElsewhereFailsAfterAboutTwoSeconds();
    void lostServerFailsTheActionAndTheNextReconnects();
    void unreachableServerFailsTheOpeningNamingIt();
    void linkWithAPasswordIsRefused();

private:
    void engines();
    std::unique_ptr<Registry> registry(const QStringList& names);

    std::unique_ptr<PgServer> m_server;
};

void TestTableServer::initTestCase()
{
    m_server = std::make_unique<PgServer>();
    QVERIFY2(m_server->failure().isEmpty(), qPrintable(m_server->failure()));
}

void TestTableServer::engines()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("file") << false;
    QTest::newRow("server") << true;
}

std::unique_ptr<Registry> TestTableServer::registry(const QStringList& names)
{
    QFETCH(bool, server);
    if (server)
        return std::make_unique<ServerRegistry>(*m_server, names);
    return std::make_unique<FileRegistry>(names);
}

void TestTableServer::listsReadsAddsAndSaves()
{
    const std::unique_ptr<Registry> registry = this->registry({"Alpha", "Beta"});
    const std::unique_ptr<TTable> table = openTable(registry->path());
    QCOMPARE(table->RecordCount(), 2);
    QCOMPARE(listing(*table), QStringList({"Alpha", "Beta"}));
    table->First();
    QStringList values;
    for (int i = 0; i < table->Fields.Count(); ++i)
        values << table->Fields[i].AsString();
    QCOMPARE(values, recordFor("Alpha"));

    table->Insert();
    table->Fields[0].setAsString(QStringLiteral("Гамма «Ё»"));
    table->Fields[2].setAsString(QStringLiteral("Rek line 1\r\nline 2"));
    table->ApplyRange();
    table->beginUserAction();
    table->First();
    table->MoveBy(1);
    saveAddress(*table, QStringLiteral("Новый адрес"));
    QCOMPARE(
        registry->elsewhere(R"(SELECT Name, Adress FROM "table" ORDER BY id)"),
        QStringLiteral("Alpha|%1\nBeta|Новый адрес\nГамма «Ё»|").arg(recordFor("Alpha").at(1)));
    QCOMPARE(registry->elsewhere(R"(SELECT Rek FROM "table" WHERE Name = 'Гамма «Ё»')"),
             QStringLiteral("Rek line 1\r\nline 2"));
}

void TestTableServer::otherClientsAddsShowAtTheNextCount()
{
    const std::unique_ptr<Registry> registry = this->registry({"Alpha", "Beta"});
    const std::unique_ptr<TTable> table = openTable(registry->path());
    QCOMPARE(table->RecordCount(), 2);
    registry->elsewhere(R"(INSERT INTO "table" (Name) VALUES ('Aardvark'))");
    registry->elsewhere(R"(DELETE FROM "table" WHERE Name = 'Alpha')");
    // Positions hold still until the count: the deleted record keeps its place and fails.
    table->beginUserAction();
    QCOMPARE(nameOf(*table, 1), QStringLiteral("Beta"));
    table->First();
    const Raised failure = raised([&] { table->Fields[0].AsString(); });
    QVERIFY2(failure.message.startsWith(Gone), qPrintable(failure.message));
    QCOMPARE(failure.kind, QStringLiteral("EDBEngineError"));
    table->beginUserAction();
    QCOMPARE(table->RecordCount(), 2);
    QCOMPARE(listing(*table), QStringList({"Beta", "Aardvark"}));
}

void TestTableServer::saveOverAChangeMadeElsewhereIsRefused()
{
    const std::unique_ptr<Registry> registry = this->registry({"Alpha"});
    const std::unique_ptr<TTable> table = openTable(registry->path());
    QCOMPARE(nameOf(*table, 0), QStringLiteral("Alpha"));
    registry->elsewhere(R"(UPDATE "table" SET Name = 'Alpha (theirs)')");
    table->beginUserAction();
    const Raised refused = raised([&] { saveAddress(*table, QStringLiteral("mine")); });
    QVERIFY2(refused.message.startsWith(Changed), qPrintable(refused.message));
    table->Cancel(); // as the windows drop a pending record whose save failed
    QCOMPARE(registry->elsewhere(R"(SELECT Name, Adress FROM "table")"),
             QStringLiteral("Alpha (theirs)|") + recordFor("Alpha").at(1));
    // Shown again, it saves.
    table->beginUserAction();
    QCOMPARE(nameOf(*table, 0), QStringLiteral("Alpha (theirs)"));
    saveAddress(*table, QStringLiteral("mine"));
    QCOMPARE(registry->elsewhere(R"(SELECT Name, Adress FROM "table")"),
             QStringLiteral("Alpha (theirs)|mine"));
}

void TestTableServer::noIdIsHandedOutTwice()
{
    const std::unique_ptr<Registry> registry = this->registry({"Alpha", "Beta", "Gamma"});
    const std::unique_ptr<TTable> table = openTable(registry->path());
    QCOMPARE(table->RecordCount(), 3);
    const QString highest = registry->elsewhere(R"(SELECT max(id) FROM "table")");
    // Another client deletes the highest; this copy, which still lists it, adds.
    registry->elsewhere(R"(DELETE FROM "table" WHERE Name = 'Gamma')");
    table->beginUserAction();
    table->Insert();
    table->Fields[0].setAsString(QStringLiteral("Delta"));
    table->ApplyRange();
    const QString delta = registry->elsewhere(R"(SELECT id FROM "table" WHERE Name = 'Delta')");
    QVERIFY2(delta.toLongLong() > highest.toLongLong(), qPrintable(delta + " " + highest));
    // Deleted by this copy, its id is not given again either.
    table->beginUserAction();
    QCOMPARE(table->RecordCount(), 3);
    table->First();
    table->MoveBy(2);
    table->Delete();
    table->beginUserAction();
    table->Insert();
    table->Fields[0].setAsString(QStringLiteral("Epsilon"));
    table->ApplyRange();
    const QString epsilon = registry->elsewhere(R"(SELECT id FROM "table" WHERE Name = 'Epsilon')");
    QVERIFY2(epsilon.toLongLong() > delta.toLongLong(), qPrintable(epsilon + " " + delta));
}

// A copy of Lorven working on the file while the registry moves: its next action reads and
// writes where the registry now is, first the server, then the file again.
void TestTableServer::aRunningCopyFollowsTheRegistryToTheServerAndBack()
{
    const TableFixture fixture({"Alpha", "Beta"});
    const std::unique_ptr<TTable> table = openTable(fixture.path());
    QCOMPARE(nameOf(*table, 1), QStringLiteral("Beta"));
    const QString conninfo = m_server->freshDatabase();
    registry::moveToServer(fixture.path(), conninfo);

    table->beginUserAction();
    saveAddress(*table, QStringLiteral("on the server"));
    QCOMPARE(m_server->psql(conninfo, R"(SELECT Adress FROM "table" WHERE Name = 'Beta')"),
             QStringLiteral("on the server"));
    m_server->psql(conninfo, R"(INSERT INTO "table" (Name) VALUES ('Gamma'))");
    table->beginUserAction();
    QCOMPARE(table->RecordCount(), 3);

    registry::moveToFile(fixture.path());
    table->beginUserAction();
    table->First();
    saveAddress(*table, QStringLiteral("in the file"));
    QCOMPARE(storedNames(fixture.path()), QStringList({"Alpha", "Beta", "Gamma"}));
    QCOMPARE(storedRecords(fixture.path()).front().at(1), QStringLiteral("in the file"));
}

void TestTableServer::lockHeldElsewhereFailsAfterAboutTwoSeconds()
{
    ServerRegistry registry(*m_server, {"Alpha"});
    const std::unique_ptr<TTable> table = openTable(registry.path());
    QCOMPARE(nameOf(*table, 0), QStringLiteral("Alpha"));
    PgConnection other(parseServerLink(registry.conninfo()).parameters);
    other.exec("BEGIN");
    other.exec(R"(UPDATE "table" SET Prim = Prim)");
    QElapsedTimer waited;
    waited.start();
    table->beginUserAction();
    const Raised refused = raised([&] { saveAddress(*table, QStringLiteral("mine")); });
    const qint64 elapsed = waited.elapsed();
    other.exec("ROLLBACK");
    table->Cancel();
    QCOMPARE(refused.kind, QStringLiteral("EDBEngineError"));
    QVERIFY2(refused.message.contains(QStringLiteral("55P03")), qPrintable(refused.message));
    QVERIFY2(elapsed >= 1500 && elapsed < 10000, qPrintable(QString::number(elapsed)));
    // The lock gone, the same save goes through.
    table->beginUserAction();
    saveAddress(*table, QStringLiteral("mine"));
    QCOMPARE(registry.elsewhere(R"(SELECT Adress FROM "table")"), QStringLiteral("mine"));
}

void TestTableServer::lostServerFailsTheActionAndTheNextReconnects()
{
    ServerRegistry registry(*m_server, {"Alpha", "Beta"});
    const std::unique_ptr<TTable> table = openTable(registry.path());
    QCOMPARE(table->RecordCount(), 2);
    QVERIFY(m_server->stop());
    table->beginUserAction();
    const Raised lost = raised([&] { table->RecordCount(); });
    QCOMPARE(lost.kind, QStringLiteral("EDBEngineError"));
    QVERIFY2(lost.message.contains(QStringLiteral("\nServer: host=")), qPrintable(lost.message));
    // Still down: the next action tries again and fails the same way, naming the server.
    table->beginUserAction();
    const Raised again = raised([&] { nameOf(*table, 1); });
    QCOMPARE(again.kind, QStringLiteral("EDBEngineError"));
    QVERIFY(m_server->start());
    table->beginUserAction();
    QCOMPARE(nameOf(*table, 1), QStringLiteral("Beta"));
    saveAddress(*table, QStringLiteral("after the restart"));
    QCOMPARE(registry.elsewhere(R"(SELECT Adress FROM "table" WHERE Name = 'Beta')"),
             QStringLiteral("after the restart"));
}

void TestTableServer::unreachableServerFailsTheOpeningNamingIt()
{
    const QTemporaryDir nowhere, folder;
    const QString path = folder.filePath(QStringLiteral("table.db"));
    writeServerLink(path, QStringLiteral("host=%1 dbname=office user=clerk").arg(nowhere.path()));
    const std::unique_ptr<TTable> table = makeTable(path);
    const Raised refused = raised([&] { table->setActive(true); });
    QCOMPARE(refused.kind, QStringLiteral("EDBEngineError"));
    QVERIFY2(refused.message.contains(
                 QStringLiteral("\nServer: host=%1 dbname=office user=clerk\nFile: %2")
                     .arg(nowhere.path(), path)),
             qPrintable(refused.message));
    QVERIFY(!table->Active());
}

void TestTableServer::linkWithAPasswordIsRefused()
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("table.db"));
    const Raised refused = raised([&] {
        writeServerLink(path, QStringLiteral("host=db.office dbname=office password=secret"));
    });
    QCOMPARE(refused.kind, QStringLiteral("EDBEngineError"));
    QVERIFY(!refused.message.contains(QStringLiteral("secret")));
    QVERIFY(!QFile::exists(path));

    // A link written by hand with one is refused on opening, the password never shown.
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE lorven_server (conninfo TEXT NOT NULL)");
        db.exec("INSERT INTO lorven_server VALUES ('host=db.office password=secret')");
    }
    const std::unique_ptr<TTable> table = makeTable(path);
    const Raised opened = raised([&] { table->setActive(true); });
    QCOMPARE(opened.kind, QStringLiteral("EDBEngineError"));
    QVERIFY2(opened.message.contains(QStringLiteral("password")), qPrintable(opened.message));
    QVERIFY(!opened.message.contains(QStringLiteral("secret")));
}

QTEST_GUILESS_MAIN(TestTableServer)
#include "tst_table_server.moc"
