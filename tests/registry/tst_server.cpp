// A registry on a PostgreSQL server, as lorven-table meets it: moved there and back whole,
// read by every reading command as a file is, imported into and restored in one server
// transaction, checked by what the server says, a server that is down reported naming it.
// The server is the suite's own (tests/support/PgServer), checked with psql.
#include "tests/support/PgServer.h"
#include "tests/support/ToolFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace toolfixture;

namespace {

// How often the registry's table was analysed by a client (autovacuum's own analyses apart).
constexpr char analyses[] = "SELECT analyze_count FROM pg_stat_user_tables WHERE relname = 'table'";
// How the server reads a run of names, as a listing asks for it: the plan, and what it did.
constexpr char listingPlan[] =
    "SET enable_seqscan = off; SET enable_bitmapscan = off; EXPLAIN (ANALYZE, COSTS OFF, "
    "TIMING OFF, SUMMARY OFF) SELECT id, Name FROM \"table\" WHERE id BETWEEN 1 AND 100 ORDER "
    "BY id";

// Whether `plan` read the names from the key alone.
bool fromTheKeyAlone(const QString& plan)
{
    return plan.contains("Index Only Scan") && plan.contains("Heap Fetches: 0");
}

} // namespace

class TestServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void movesToTheServerAndBackWhole();
    void readingCommandsReadALinkAsAFile_data();
    void readingCommandsReadALinkAsAFile();
    void importOnALinkIsOneServerTransaction();
    void restoreOnALinkKeepsTheMark();
    void checkOnALinkAsksTheServer_data();
    void checkOnALinkAsksTheServer();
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
    // Shared by a group: the link and the file that comes back are opened by the same people.
    const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                      QFile::WriteGroup | QFile::ReadOther;
    QVERIFY(QFile::setPermissions(file, shared));
    const QFile::Permissions sharedMode = QFile::permissions(file);

    const QString conninfo = m_server->freshDatabase();
    const Run move = runTool({"move-to-server", "table.db", conninfo}, folder.path());
    QCOMPARE(move.exitCode, 0);
    QVERIFY2(move.out.contains("Moved 58 records"), move.out.constData());
    QCOMPARE(m_server->psql(conninfo, "SELECT count(*), max(id) FROM \"table\""),
             QStringLiteral("58|59"));
    // Analysed by the move itself: the first listings read the key in order, not a sort. And
    // they read the names from the key alone, every record already visible to all.
    QCOMPARE(m_server->psql(conninfo, analyses), QStringLiteral("1"));
    const QString listing = m_server->psql(conninfo, listingPlan);
    QVERIFY2(fromTheKeyAlone(listing), qPrintable(listing));
    // The file is a link now, and the registry as it was is kept as a backup.
    QCOMPARE(runProgram("sqlite3", {file, "SELECT name FROM sqlite_schema"}, {}).out.trimmed(),
             QByteArray("lorven_server"));
    QCOMPARE(QFile::permissions(file), sharedMode);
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
    QCOMPARE(QFile::permissions(file), sharedMode);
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
    QTest::newRow("duplicates") << QStringList{"duplicates", "table.db"};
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

namespace {

// A CSV file of `count` organizations named "Firm <n>", the one at `faulty` (when not -1)
// with a name longer than the table holds.
QByteArray organizationsCsv(int count, int faulty = -1)
{
    QByteArray csv = "Name;Adress\r\n";
    for (int n = 0; n < count; ++n) {
        csv += (n == faulty ? QByteArray(60, 'x') : "Firm " + QByteArray::number(n)) + ";Street " +
               QByteArray::number(n) + "\r\n";
    }
    return csv;
}

} // namespace

void TestServer::importOnALinkIsOneServerTransaction()
{
    QTemporaryDir onFile, onServer;
    QVERIFY(runTool({"create", "table.db", "--fill", "5"}, onFile.path()).exitCode == 0);
    QString conninfo;
    QCOMPARE(moved(onServer, 5, &conninfo), QString());
    const QString version = "SELECT version FROM lorven_changes";
    const QString before = m_server->psql(conninfo, version);

    // A row refused after more than one batch was sent: nothing of the import stays, and the
    // file says the same of the same rows.
    writeFile(onServer.filePath("faulty.csv"), organizationsCsv(1500, 1200));
    writeFile(onFile.filePath("faulty.csv"), organizationsCsv(1500, 1200));
    const Run refused = runTool({"import", "table.db", "faulty.csv"}, onServer.path());
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains("line 1202: Name has 60 characters"), qPrintable(refused.err));
    QCOMPARE(refused.err, runTool({"import", "table.db", "faulty.csv"}, onFile.path()).err);
    QCOMPARE(m_server->psql(conninfo, "SELECT count(*), max(id) FROM \"table\""),
             QStringLiteral("5|5"));
    QCOMPARE(m_server->psql(conninfo, version), before);

    // psql watching while a large import runs sees the registry as it was or whole, never a
    // part of it.
    constexpr int kImported = 30000;
    writeFile(onServer.filePath("many.csv"), organizationsCsv(kImported));
    QProcess import;
    import.setWorkingDirectory(onServer.path());
    import.start(toolPath(), {"import", "table.db", "many.csv"});
    QVERIFY(import.waitForStarted());
    // The count, and whether another session of the database has a transaction open then.
    const QString watch = "SELECT count(*), (SELECT count(*) FROM pg_stat_activity WHERE "
                          "datname = current_database() AND pid <> pg_backend_pid() AND "
                          "xact_start IS NOT NULL) FROM \"table\"";
    QSet<QString> seen;
    while (import.state() != QProcess::NotRunning) {
        seen << m_server->psql(conninfo, watch);
        import.waitForFinished(10);
    }
    QCOMPARE(import.exitCode(), 0);
    QCOMPARE(import.readAllStandardOutput(),
             QByteArray("Imported 30000 organization(s) into table.db.\n"));
    seen << m_server->psql(conninfo, watch);
    QVERIFY2(seen.contains("5|1"), "psql never looked while the import's transaction was open");
    QVERIFY2(seen.contains(QString::number(5 + kImported) + "|0"),
             qPrintable(seen.values().join(' ')));
    const QSet<QString> wholeOrNothing{"5|0", "5|1", QString::number(5 + kImported) + "|0"};
    QCOMPARE(seen - wholeOrNothing, QSet<QString>());
    // Above every id there was, in the file's order; running copies learn of it.
    QCOMPARE(m_server->psql(conninfo, "SELECT min(id) > 5, max(id) - min(id) + 1, "
                                      "bool_and(Name = 'Firm ' || (id - min_id)) FROM \"table\", "
                                      "(SELECT min(id) AS min_id FROM \"table\" WHERE id > 5) m "
                                      "WHERE id > 5 GROUP BY min_id"),
             QStringLiteral("t|%1|t").arg(kImported));
    QVERIFY(m_server->psql(conninfo, version).toLongLong() > before.toLongLong());
}

void TestServer::restoreOnALinkKeepsTheMark()
{
    QTemporaryDir folder;
    QString conninfo;
    QCOMPARE(moved(folder, 10, &conninfo), QString());
    // A backup of a server registry is an ordinary table file.
    const Run backedUp = runTool({"backup", "table.db", "saved"}, folder.path());
    QCOMPARE(backedUp.exitCode, 0);
    const QStringList saved = QDir(folder.filePath("saved")).entryList({"*.db"});
    QCOMPARE(saved.size(), 1);
    const QString backup = folder.filePath("saved/" + saved.front());
    const QList<Row> backedUpRows = readRows(backup);
    QCOMPARE(backedUpRows.size(), 10);

    // Another client adds (ids 11 to 15) and deletes since.
    m_server->psql(conninfo, "INSERT INTO \"table\" (Name) SELECT 'New ' || n FROM "
                             "generate_series(1, 5) n");
    m_server->psql(conninfo, "DELETE FROM \"table\" WHERE id IN (2, 15)");
    const QString version = m_server->psql(conninfo, "SELECT version FROM lorven_changes");

    const QStringList movedKept = QDir(folder.filePath("backups")).entryList({"*.db"});
    const Run restored = runTool({"restore", backup, "table.db"}, folder.path());
    QCOMPARE(restored.exitCode, 0);
    QStringList kept = QDir(folder.filePath("backups")).entryList({"*.db"});
    for (const QString& name : movedKept)
        kept.removeOne(name);
    QCOMPARE(kept.size(), 1); // the registry as the restore found it
    const QString replaced = folder.filePath("backups/" + kept.front());
    QCOMPARE(QString::fromUtf8(restored.out),
             QStringLiteral("Restored table.db from %1.\nThe replaced file is kept as %2.\n")
                 .arg(backup, replaced));
    // The registry is the backup's, ids and all, and running copies learn of it.
    QCOMPARE(m_server->psql(conninfo, "SELECT count(*), string_agg(id::text, ',' ORDER BY id) "
                                      "FROM \"table\""),
             QStringLiteral("10|1,2,3,4,5,6,7,8,9,10"));
    QCOMPARE(m_server->psql(conninfo, analyses), QStringLiteral("2")); // the move's, the restore's
    const QString listing = m_server->psql(conninfo, listingPlan);
    QVERIFY2(fromTheKeyAlone(listing), qPrintable(listing));
    QCOMPARE(readRows(backup), backedUpRows);
    QVERIFY(m_server->psql(conninfo, "SELECT version FROM lorven_changes").toLongLong() >
            version.toLongLong());
    // The replaced records are kept, with the mark; no id handed out is handed out again.
    QCOMPARE(readRows(replaced).size(), 13);
    QCOMPARE(runProgram("sqlite3", {replaced, "PRAGMA user_version"}, {}).out.trimmed(),
             QByteArray("15"));
    QCOMPARE(m_server->psql(conninfo, "SELECT nextval('lorven_ids')"), QStringLiteral("16"));
}

void TestServer::checkOnALinkAsksTheServer_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("finding");
    QTest::newRow("trigger dropped") << "DROP TRIGGER lorven_changed ON \"table\""
                                     << "the trigger lorven_changed is missing on the server";
    QTest::newRow("trigger disabled") << "ALTER TABLE \"table\" DISABLE TRIGGER lorven_changed"
                                      << "the trigger lorven_changed is disabled on the server";
    QTest::newRow("counter dropped") << "DROP TABLE lorven_changes"
                                     << "the change counter lorven_changes is missing";
    QTest::newRow("sequence dropped")
        << "ALTER TABLE \"table\" ALTER id DROP DEFAULT; DROP SEQUENCE lorven_ids"
        << "the sequence lorven_ids is missing on the server";
    QTest::newRow("sequence below the ids")
        << "SELECT setval('lorven_ids', 3)"
        << "the sequence lorven_ids on the server stands at 3, below the largest id 8";
    QTest::newRow("length") << "ALTER TABLE \"table\" ALTER Tel1 TYPE varchar(40)"
                            << "column Tel1 is character varying(40) on the server (Lorven "
                               "wants varchar(50))";
    QTest::newRow("type") << "ALTER TABLE \"table\" ALTER Rek TYPE varchar(200)"
                          << "column Rek is character varying(200) on the server (Lorven "
                             "wants text)";
}

void TestServer::checkOnALinkAsksTheServer()
{
    QFETCH(QString, fault);
    QFETCH(QString, finding);
    QTemporaryDir folder;
    QString conninfo;
    QCOMPARE(moved(folder, 8, &conninfo), QString());
    QCOMPARE(runTool({"check", "table.db"}, folder.path()).exitCode, 0);
    QVERIFY(!m_server->psql(conninfo, fault).startsWith("ERROR"));
    const Run checked = runTool({"check", "table.db"}, folder.path());
    QCOMPARE(checked.exitCode, 1);
    QVERIFY2(checked.out.contains(finding.toUtf8()), checked.out.constData());
    QVERIFY2(checked.err.contains("finding(s)"), qPrintable(checked.err));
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
