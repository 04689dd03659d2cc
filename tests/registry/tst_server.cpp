// A registry on a PostgreSQL server, as lorven-table meets it: moved there and back whole,
// read by every reading command as a file is, a server that is down reported naming it.
// The server is the suite's own (tests/support/PgServer), checked with psql.
#include "tests/support/PgServer.h"
#include "tests/support/ToolFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace toolfixture;

class TestServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void movesToTheServerAndBackWhole();
    void readingCommandsReadALinkAsAFile_data();
    void readingCommandsReadALinkAsAFile();
    void aServerHoldingARegistryAlreadyIsRefused();
    void aServerThatIsDownIsNamed();

private:
    // A folder with table.db of `count` demo records moved onto a fresh database.
    QString moved(QTemporaryDir& folder, int count, QString* conninfo);

    std::unique_ptr<PgServer> m_server;
};

void TestServer::initTestCase()
{
    m_server = std::make_unique<PgServer>();
    QVERIFY2(m_server->failure().isEmpty(), qPrintable(m_server->failure()));
}

QString TestServer::moved(QTemporaryDir& folder, int count, QString* conninfo)
{
    *conninfo = m_server->freshDatabase();
    const Run created =
        runTool({"create", "table.db", "--fill", QString::number(count)}, folder.path());
    if (created.exitCode != 0)
        return created.err;
    const Run move = runTool({"move-to-server", "table.db", *conninfo}, folder.path());
    return move.exitCode == 0 ? QString() : move.err;
}

void TestServer::movesToTheServerAndBackWhole()
{
    QTemporaryDir folder;
    const QString file = folder.filePath("table.db");
    QVERIFY(runTool({"create", "table.db", "--fill", "60"}, folder.path()).exitCode == 0);
    // Gaps in the ids and a mark above them: both go with the registry.
    QVERIFY(runProgram("sqlite3",
                       {file, "DELETE FROM \"table\" WHERE rowid IN (3, 60); "
                              "PRAGMA user_version = 75"},
                       {})
                .exitCode == 0);
    const QList<Row> before = readRows(file);
    const QByteArray shown = runTool({"show", "table.db"}, folder.path()).out;

    const QString conninfo = m_server->freshDatabase();
    const Run move = runTool({"move-to-server", "table.db", conninfo}, folder.path());
    QCOMPARE(move.exitCode, 0);
    QVERIFY2(move.out.contains("Moved 58 records"), move.out.constData());
    QCOMPARE(m_server->psql(conninfo, "SELECT count(*), max(id) FROM \"table\""),
             QStringLiteral("58|59"));
    // The file is a link now, and the registry as it was is kept as a backup.
    QCOMPARE(runProgram("sqlite3", {file, "SELECT name FROM sqlite_schema"}, {}).out.trimmed(),
             QByteArray("lorven_server"));
    const QStringList backups = QDir(folder.filePath("backups")).entryList({"*.db"});
    QCOMPARE(backups.size(), 1);
    QCOMPARE(readRows(folder.filePath("backups/" + backups.front())), before);
    QCOMPARE(runTool({"show", "table.db"}, folder.path()).out, shown);

    // Another client changes a record and adds one meanwhile.
    m_server->psql(conninfo, "UPDATE \"table\" SET Adress = 'psql' WHERE id = 2");
    m_server->psql(conninfo, "INSERT INTO \"table\" (Name) VALUES ('Added by psql')");

    const Run back = runTool({"move-to-file", "table.db"}, folder.path());
    QCOMPARE(back.exitCode, 0);
    QList<Row> expected = before;
    expected[1][1] = "psql";
    expected.append({"Added by psql", "", "", "", "", ""});
    QCOMPARE(readRows(file), expected);
    // The ids stay, and the mark keeps every id the server gave.
    QCOMPARE(
        runProgram("sqlite3", {file, "SELECT max(rowid) FROM \"table\"; PRAGMA user_version"}, {})
            .out,
        QByteArray("76\n76\n"));
    // The server's table is out of the way of other links.
    QCOMPARE(m_server->psql(conninfo, "SELECT count(*) FROM pg_tables WHERE tablename = 'table'"),
             QStringLiteral("0"));
    QCOMPARE(runTool({"check", "table.db"}, folder.path()).exitCode, 0);
}

void TestServer::readingCommandsReadALinkAsAFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("show") << QStringList{"show", "table.db"};
    QTest::newRow("export") << QStringList{"export", "table.db", "--format", "csv"};
    QTest::newRow("find") << QStringList{"find", "table.db", "Москва", "--full"};
    QTest::newRow("check") << QStringList{"check", "table.db"};
}

void TestServer::readingCommandsReadALinkAsAFile()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir onFile, onServer;
    QVERIFY(runTool({"create", "table.db", "--fill", "40"}, onFile.path()).exitCode == 0);
    QString conninfo;
    QCOMPARE(moved(onServer, 40, &conninfo), QString());
    const Run file = runTool(arguments, onFile.path());
    const Run link = runTool(arguments, onServer.path());
    QCOMPARE(link.exitCode, file.exitCode);
    QCOMPARE(link.out, file.out);
    QCOMPARE(link.err, file.err);
}

void TestServer::aServerHoldingARegistryAlreadyIsRefused()
{
    QTemporaryDir first, second;
    QString conninfo;
    QCOMPARE(moved(first, 5, &conninfo), QString());
    QVERIFY(runTool({"create", "table.db", "--fill", "3"}, second.path()).exitCode == 0);
    const QList<Row> before = readRows(second.filePath("table.db"));
    const Run refused = runTool({"move-to-server", "table.db", conninfo}, second.path());
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains("already exists"), qPrintable(refused.err));
    QCOMPARE(readRows(second.filePath("table.db")), before);
    QCOMPARE(m_server->psql(conninfo, "SELECT count(*) FROM \"table\""), QStringLiteral("5"));
}

void TestServer::aServerThatIsDownIsNamed()
{
    QTemporaryDir folder;
    QString conninfo;
    QCOMPARE(moved(folder, 5, &conninfo), QString());
    QVERIFY(m_server->stop());
    const Run show = runTool({"show", "table.db"}, folder.path());
    const Run back = runTool({"move-to-file", "table.db"}, folder.path());
    QVERIFY(m_server->start());
    QCOMPARE(show.exitCode, 1);
    QVERIFY2(show.err.contains("from the server host="), qPrintable(show.err));
    QCOMPARE(back.exitCode, 1);
    // Nothing moved: the link stays, and the registry is whole on the server.
    QCOMPARE(runProgram("sqlite3",
                        {folder.filePath("table.db"), "SELECT count(*) FROM lorven_server"}, {})
                 .out.trimmed(),
             QByteArray("1"));
    QCOMPARE(runTool({"show", "table.db"}, folder.path()).exitCode, 0);
}

QTEST_GUILESS_MAIN(TestServer)
#include "tst_server.moc"
