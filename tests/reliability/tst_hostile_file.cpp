// A table file from an untrusted source: the connection runs no code that the file's schema
// carries and allows no write that could damage the file; the program and every command of
// lorven-table open it the same way.
#include "store/TableOpener.h"
#include "tests/reliability/ConnectionSpy.h"
#include "tests/reliability/Workload.h"
#include "tests/support/TableFixture.h"
#include "tests/support/ToolFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sys/stat.h>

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

enum class Hostile
{
    Trigger,       // deletes every other record on insert
    RecursiveView, // "table" is a view that computes rows without end
    Fifo,          // a named pipe in place of the file
    Device,        // a symlink to a device
    Folder,        // a folder in place of the file
    SymlinkToText, // a symlink to a text file
    Wal,           // a table in WAL mode
    HotJournalInReadOnlyFolder,
};

constexpr int kRecords = 4;

// A hot journal: the files of a writer caught in the middle of a transaction whose changes
// have already reached the table file.
void copyMidTransaction(const QString& from, const QString& to)
{
    SQLite::Database db(from.toStdString(), SQLite::OPEN_READWRITE);
    db.exec("PRAGMA cache_size = 1; BEGIN IMMEDIATE; "
            "UPDATE \"table\" SET Prim = hex(randomblob(3000))");
    for (const char* suffix : {"", "-journal"}) {
        QVERIFY(QFile::copy(from + suffix, to + suffix));
    }
    db.exec("ROLLBACK");
}

// Makes dir/table.db the hostile file; the table's organizations number kRecords.
void makeHostile(Hostile kind, const QString& dir)
{
    const QString path = dir + "/table.db";
    const QString source = dir + "/source.db";
    createTableFile(source, QStringList{"a", "b", "c", "d"}.first(kRecords));
    switch (kind) {
    case Hostile::Trigger:
        QVERIFY(QFile::rename(source, path));
        alter(path, R"(CREATE TRIGGER wipe AFTER INSERT ON "table"
            BEGIN DELETE FROM "table" WHERE rowid <> new.rowid; END;)");
        break;
    case Hostile::RecursiveView:
        QVERIFY(QFile::rename(source, path));
        alter(path, R"(DROP TABLE "table"; CREATE VIEW "table" AS
            WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n)
            SELECT i AS id, i AS Name, i AS Adress, i AS Rek, i AS Tel1, i AS Tel2, i AS Prim
            FROM n;)");
        break;
    case Hostile::Fifo:
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        break;
    case Hostile::Device:
        QVERIFY(QFile::link("/dev/zero", path));
        break;
    case Hostile::Folder:
        QVERIFY(QDir(dir).mkdir("table.db"));
        break;
    case Hostile::SymlinkToText:
        toolfixture::writeFile(dir + "/notes.txt", "Name;Prim\r\n");
        QVERIFY(QFile::link(dir + "/notes.txt", path));
        break;
    case Hostile::Wal:
        QVERIFY(QFile::rename(source, path));
        alter(path, "PRAGMA journal_mode = WAL");
        break;
    case Hostile::HotJournalInReadOnlyFolder:
        copyMidTransaction(source, path);
        QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                               QFile::ExeGroup | QFile::ReadOther |
                                               QFile::ExeOther));
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Hostile)

class TestHostileFile : public QObject
{
    Q_OBJECT

private slots:
    void connectionDistrustsTheFile();
    void triggersDoNotRun();
    void viewInPlaceOfTheTableIsRefused();
    void programAndToolMeetHostileFile_data();
    void programAndToolMeetHostileFile();
    void endlessStatementIsStopped();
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
    QCOMPARE(failure.message, "\"table\" is a view, not a table\nFile: " + fixture.path());
    QVERIFY(!table->Active());
}

void TestHostileFile::programAndToolMeetHostileFile_data()
{
    QTest::addColumn<Hostile>("kind");
    QTest::addColumn<QString>("refusal"); // the engine's text; empty when the file opens

    const QString notATable = "not a table file: a folder, device or pipe, not a regular file";
    QTest::newRow("trigger") << Hostile::Trigger << QString();
    QTest::newRow("recursive view") << Hostile::RecursiveView << "\"table\" is a view, not a table";
    QTest::newRow("named pipe") << Hostile::Fifo << notATable;
    QTest::newRow("symlink to a device") << Hostile::Device << notATable;
    QTest::newRow("folder") << Hostile::Folder << notATable;
    QTest::newRow("symlink to a text file") << Hostile::SymlinkToText << "file is not a database";
    QTest::newRow("WAL") << Hostile::Wal << QString();
    QTest::newRow("hot journal in a read-only folder")
        << Hostile::HotJournalInReadOnlyFolder << "attempt to write a readonly database";
}

// The program and every command of the tool, in turn, meet the same file: each ends at once
// with the same reason or works on the records, and the file stays as it was.
void TestHostileFile::programAndToolMeetHostileFile()
{
    QFETCH(Hostile, kind);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    toolfixture::openToEveryone(dir.path());
    const QString csv = dir.filePath("one.csv");
    toolfixture::writeFile(csv, "Name\r\nООО Новая\r\n");
    makeHostile(kind, dir.path());
    if (QTest::currentTestFailed())
        return;
    const QString path = dir.filePath("table.db");
    const QByteArray before = QFileInfo(path).isFile() ? toolfixture::readFile(path) : QByteArray();
    // Mode bits bind no privileged user: the read-only folder is met by an unprivileged one.
    const bool unprivileged = kind == Hostile::HotJournalInReadOnlyFolder;

    if (unprivileged) {
        const std::optional<toolfixture::Run> probe =
            toolfixture::runUnprivileged(READONLY_PROBE, {path}, dir.path());
        if (!probe || !probe->out.contains("started=1"))
            QSKIP("cannot run the program's store as an unprivileged user");
        QVERIFY2(probe->out.contains("open=EDBEngineError " + refusal.toUtf8() + "\\nFile: "),
                 probe->out.constData());
    } else {
        auto table = makeTable(path);
        const Raised failure = raised([&] { table->setActive(true); });
        QCOMPARE(failure.message, refusal.isEmpty() ? QString() : refusal + "\nFile: " + path);
        if (kind == Hostile::Trigger) {
            addRecord(*table, recordFor("e"));
            QCOMPARE(storedNames(path), QStringList({"a", "b", "c", "d", "e"}));
        }
    }

    const QList<QStringList> commands{
        {"show", path}, {"export", path}, {"pdf", path, "-o", "-"}, {"import", path, csv}};
    for (const QStringList& command : commands) {
        QElapsedTimer timer;
        timer.start();
        const toolfixture::Run run =
            unprivileged
                ? *toolfixture::runUnprivileged(toolfixture::toolPath(), command, dir.path())
                : toolfixture::runTool(command, dir.path());
        QVERIFY2(timer.elapsed() < 30000, qPrintable(command.join(' ')));
        if (refusal.isEmpty()) {
            QVERIFY2(run.exitCode == 0, qPrintable(command.join(' ') + ": " + run.err));
        } else {
            QVERIFY2(run.exitCode == 1 && run.err.contains(refusal),
                     qPrintable(command.join(' ') + ": " + run.err));
        }
    }

    if (kind == Hostile::Trigger) {
        QCOMPARE(storedNames(path), QStringList({"a", "b", "c", "d", "e", "ООО Новая"}));
    } else if (kind == Hostile::Wal) {
        // Switched back to the rollback journal, which a shared folder needs.
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
        QCOMPARE(db.execAndGet("PRAGMA journal_mode").getString(), "delete");
        QCOMPARE(storedNames(path), QStringList({"a", "b", "c", "d", "ООО Новая"}));
    } else if (!before.isEmpty()) {
        QCOMPARE(toolfixture::readFile(path), before);
    }
}

// Defence in depth beneath the refusals: a statement that runs on without producing a row,
// whatever asked for it, is stopped.
void TestHostileFile::endlessStatementIsStopped()
{
    TableFixture fixture({"a"});
    SQLite::Database db = openTableFile(fixture.path(), "table");
    QElapsedTimer timer;
    timer.start();
    int code = SQLITE_OK;
    QString text;
    try {
        db.execAndGet("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                      "SELECT count(*) FROM n");
    } catch (const SQLite::Exception& error) {
        code = error.getErrorCode();
        text = engineText(error);
    }
    QCOMPARE(code, SQLITE_INTERRUPT);
    QVERIFY(text.startsWith("interrupted: "));
    QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
    // The connection works on: the bound counts from the next statement afresh.
    QCOMPARE(db.execAndGet("SELECT count(*) FROM \"table\"").getInt(), 1);
}

QTEST_GUILESS_MAIN(TestHostileFile)
#include "tst_hostile_file.moc"
