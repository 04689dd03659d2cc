// What only the organization table on a PostgreSQL server does, reached through a link in
// table.db: a running copy following the registry there and back, a lock held by another
// client, the server gone and back, a link that cannot be used. The behaviours it shares with
// a file run over both engines in tst_table_shared.
#include "registry/server/ServerRegistry.h"
#include "store/FailureText.h"
#include "store/PgConnection.h"
#include "store/ServerLink.h"
#include "store/ServerTable.h"
#include "tests/support/EngineRegistry.h"
#include "tests/support/PgServer.h"
#include "tests/support/TableFixture.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QScopeGuard>
#include <QTest>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <memory>

namespace {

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

    void aRunningCopyFollowsTheRegistryToTheServerAndBack();
    void aTableMadeByHandIsListedAndWrittenByItsIds();
    void lockHeldElsewhereFailsAfterAboutTwoSeconds();
    void lostServerFailsTheActionAndTheNextReconnects();
    void unreachableServerFailsTheOpeningNamingIt();
    void linkWithAPasswordIsRefused();
    void userWhoMayOnlyReadIsSentToTheServersAdministrator();

private:
    std::unique_ptr<PgServer> m_server;
};

void TestTableServer::initTestCase()
{
    m_server = std::make_unique<PgServer>();
    QVERIFY2(m_server->failure().isEmpty(), qPrintable(m_server->failure()));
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

// A registry's table made by another program, as psql makes it: ids far apart, no names in
// its key, a name missing. Listed and written as one that a move made.
void TestTableServer::aTableMadeByHandIsListedAndWrittenByItsIds()
{
    const QString conninfo = m_server->freshDatabase();
    m_server->psql(conninfo,
                   R"(CREATE SEQUENCE lorven_ids; CREATE TABLE lorven_changes (version bigint); )"
                   R"(INSERT INTO lorven_changes VALUES (0); CREATE TABLE "table" )"
                   R"((id bigint PRIMARY KEY, Name varchar(50), Adress varchar(50), Rek text, )"
                   R"(Tel1 varchar(50), Tel2 varchar(50), Prim text); INSERT INTO "table" )"
                   R"((id, Name) VALUES (7, 'Alpha'), (300, NULL), (70000, 'Gamma'))");
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("table.db"));
    writeServerLink(path, conninfo);
    const std::unique_ptr<TTable> table = openTable(path);
    QCOMPARE(table->RecordCount(), 3);
    QStringList names;
    for (int position = 0; position < 3; ++position)
        names << nameOf(*table, position);
    QCOMPARE(names, QStringList({"Alpha", "", "Gamma"}));
    saveAddress(*table, QStringLiteral("saved"));
    QCOMPARE(m_server->psql(conninfo, R"(SELECT Adress FROM "table" WHERE id = 70000)"),
             QStringLiteral("saved"));
}

void TestTableServer::lockHeldElsewhereFailsAfterAboutTwoSeconds()
{
    const auto registry = EngineRegistry::make(Engine::Server, m_server.get(), {"Alpha"});
    const std::unique_ptr<TTable> table = openTable(registry->path());
    QCOMPARE(nameOf(*table, 0), QStringLiteral("Alpha"));
    PgConnection other(parseServerLink(registry->conninfo()).parameters);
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
    QCOMPARE(registry->elsewhere(R"(SELECT Adress FROM "table")"), QStringLiteral("mine"));
}

void TestTableServer::lostServerFailsTheActionAndTheNextReconnects()
{
    const auto registry = EngineRegistry::make(Engine::Server, m_server.get(), {"Alpha", "Beta"});
    const std::unique_ptr<TTable> table = openTable(registry->path());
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
    QCOMPARE(registry->elsewhere(R"(SELECT Adress FROM "table" WHERE Name = 'Beta')"),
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

// A user whom the server lets only read, told in Russian to ask the server's administrator (not
// to check a file's rights): a right taken away while the program runs fails the save by its
// SQLSTATE; opened again, the registry is read-only and Edit refused at once.
void TestTableServer::userWhoMayOnlyReadIsSentToTheServersAdministrator()
{
    const auto registry = EngineRegistry::make(Engine::Server, m_server.get(), {"Alpha"});
    QCOMPARE(registry->elsewhere(
                 R"(CREATE ROLE reader LOGIN; GRANT SELECT, UPDATE ON "table", lorven_changes )"
                 R"(TO reader; GRANT USAGE, SELECT, UPDATE ON SEQUENCE lorven_ids TO reader)"),
             QString());
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("table.db"));
    const QString conninfo =
        registry->conninfo().replace(QStringLiteral("user=lorven"), QStringLiteral("user=reader"));
    writeServerLink(path, conninfo);
    const QString context = QStringLiteral("\nServer: ") + parseServerLink(conninfo).display() +
                            QStringLiteral("\nFile: ") + QDir::toNativeSeparators(path);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const auto english = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
    const QString advice = QStringLiteral("сервер реестра позволяет этому пользователю только "
                                          "читать реестр (или сам работает только на чтение); "
                                          "попросите администратора сервера разрешить изменения");

    const std::unique_ptr<TTable> table = openTable(path);
    QCOMPARE(nameOf(*table, 0), QStringLiteral("Alpha"));
    QCOMPARE(registry->elsewhere(R"(REVOKE UPDATE ON "table" FROM reader)"), QString());
    table->beginUserAction();
    const Raised failed = raised([&] { saveAddress(*table, QStringLiteral("mine")); });
    table->Cancel();
    QCOMPARE(failed.kind, QStringLiteral("EDBEngineError"));
    QCOMPARE(failed.message, advice + context);

    const std::unique_ptr<TTable> again = openTable(path);
    const Raised refused = raised([&] { again->Edit(); });
    QCOMPARE(refused.kind, QStringLiteral("EDatabaseError"));
    QCOMPARE(refused.message,
             QStringLiteral("Table1: Cannot modify a read-only dataset\n") + advice);
    QCOMPARE(registry->elsewhere(R"(SELECT count(*) FROM "table" WHERE Adress = 'mine')"),
             QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TestTableServer)
#include "tst_table_server.moc"
