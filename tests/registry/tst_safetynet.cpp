// The office's safety net in lorven-table, run as a process as a user would: backup while
// another program writes, rotation, restore and its refusals, check on damaged and odd files,
// and find.

#include "tests/support/ToolFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sys/file.h>

using namespace toolfixture;

namespace {

// The parameters are not in column order: tel1 comes before rek, while the row runs Name, Adress,
// Rek, Tel1, Tel2, Prim. A record with requisites but no telephone is therefore written named("ИП
// Петров", {}, "ИНН 1").
Row named(const QString& name, const QString& tel1 = {}, const QString& rek = {})
{
    return {name, QString(), rek, tel1, QString(), QString()};
}

// Empty parts are dropped, so the newline that ends the output adds no extra entry and the size is
// the number of non-blank lines. A blank line in the tool's output goes unnoticed here.
QStringList lines(const QByteArray& out)
{
    return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
}

// Creates the file if it is not there, and runs several statements in one call. The connection
// closes on return, so it holds no lock when the tool is started next. A failing statement throws.
void exec(const QString& path, const char* sql)
{
    SQLite::Database db(QFile::encodeName(path).toStdString(),
                        SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(sql);
}

// The records of a table another program is writing to; -1 while it keeps the file locked.
qint64 countWhileWriting(const QString& path)
{
    try {
        // The last argument lets the engine wait up to 2000 ms for a lock. Any other engine error
        // also ends as -1, so callers should treat -1 as "ask again" and not as proof of a lock.
        SQLite::Database db(QFile::encodeName(path).toStdString(), SQLite::OPEN_READONLY, 2000);
        return db.execAndGet("SELECT count(*) FROM \"table\"").getInt64();
    } catch (const SQLite::Exception&) {
        return -1;
    }
}

// The backup the tool said it made ("Backed up FILE to PATH.").
QString madeBackup(const Run& run)
{
    // The last dot before the newline belongs to the sentence, not to the path: "to
    // /x/table.db.\n" gives "/x/table.db". Output of another form gives an empty string, which the
    // callers' later checks then fail on.
    static const QRegularExpression said(QStringLiteral(" to (.+)\\.\n$"));
    return said.match(QString::fromUtf8(run.out)).captured(1);
}

} // namespace

// Each test builds its tables in a fresh temporary folder, runs lorven-table there as a separate
// process, and judges it by exit code, output and the files left behind. Qt Test runs the private
// slots; a slot ending in _data supplies the rows for the slot of the same name without that
// ending, and init runs again before each row. The folder is the only state the tests share
// through the object, so none depends on what another left.
class TestSafetyNet : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void backupWhileAnotherProgramWritesHoldsEveryEarlierCommit();
    void backupKeepsTheLastN();
    void backupDeletesOnlyWhatItCanDate_data();
    void backupDeletesOnlyWhatItCanDate();
    void backupWaitsOutAWriterWithinItsBound();
    void backupClearsWhatAKilledBackupLeft();
    void restorePutsTheBackupBackAndKeepsTheReplacedFile();
    void restoreRefuses_data();
    void restoreRefuses();
    void checkReportsEachFinding_data();
    void checkReportsEachFinding();
    void checkNamesEveryWrongRequisiteAndNoRightOne();
    void findMatchesAllWords_data();
    void findMatchesAllWords();
    void findPrintsNameAndTelephonesOrTheWholeRecord();
    void findWhileAnotherProgramWritesSeesOneCommittedState();

private:
    // The tool works inside the temporary folder, so tests can pass bare names such as "table.db",
    // and the default folder "backups" appears there too.
    Run run(const QStringList& arguments) { return runTool(arguments, m_dir->path()); }
    QString path(const QString& name) const { return m_dir->filePath(name); }

    // Replacing or destroying the pointer deletes the folder with all its files, so paths from one
    // test must not be used in the next.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSafetyNet::init()
{
    // The new folder is made before the old one is removed, so two tests in a row cannot get the
    // same path. If it is not valid, the failed check keeps the test function from running.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSafetyNet::backupWhileAnotherProgramWritesHoldsEveryEarlierCommit()
{
    const QString table = path("table.db");
    writeTable(table, {});
    // Another program commits one record at a time, each durably, as Lorven does.
    QProcess writer;
    // Needs the sqlite3 shell on the search path. It reads statements from its standard input, and
    // an INSERT outside a transaction is a commit of its own.
    writer.start("sqlite3", {table});
    QVERIFY(writer.waitForStarted());
    // A moment's work between commits leaves the file free to others, as a user does.
    QByteArray script = ".timeout 10000\n";
    // Far more commits than a backup should need, so that the writer is still busy when the backup
    // ends. The running number in the name is what later shows a lost or half-copied commit.
    for (int i = 1; i <= 20000; ++i) {
        script += QStringLiteral("INSERT INTO \"table\" (Name) VALUES ('w-%1');\n").arg(i).toUtf8();
        // This query counts to 3000 without reading a table, so it spends time while holding no
        // lock on the file.
        script += "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000) "
                  "SELECT count(*) FROM c;\n";
    }
    // write() only queues the script; the event loop that runs during the wait below feeds it to
    // the shell. Closing the channel takes effect after the queued bytes, and the shell then ends
    // at end of input.
    writer.write(script);
    writer.closeWriteChannel();
    // Each commit waits for the disk: on a busy machine a few dozen may take many seconds.
    qint64 committedBefore = -1;
    // The assignment inside the condition keeps the count of the last poll. -1 for a locked file
    // fails the comparison and is simply polled again. Records counted here were committed before
    // the backup started, so the copy must hold at least as many.
    QTRY_VERIFY_WITH_TIMEOUT((committedBefore = countWhileWriting(table)) >= 20, 60000);

    const Run backedUp = run({"backup", "table.db"});
    // Must be read before kill(), or it would always say the writer had ended. The checks wait
    // until the writer is gone, because a failing QVERIFY2 leaves the function at once.
    const bool stillWriting = writer.state() == QProcess::Running;
    writer.kill();
    writer.waitForFinished();
    QVERIFY2(backedUp.exitCode == 0, qPrintable(backedUp.err));
    QVERIFY2(stillWriting, "the writer ended before the backup: nothing was tested");

    const QString copy = madeBackup(backedUp);
    QCOMPARE(QFileInfo(copy).absolutePath(), path("backups"));
    QVERIFY2(QRegularExpression("^table-\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.db$")
                 .match(QFileInfo(copy).fileName())
                 .hasMatch(),
             qPrintable(copy));
    // The finished copy must be alone in the folder: no partial copy and no journal may stay
    // behind.
    QCOMPARE(QDir(path("backups")).entryList(QDir::Files), QStringList{QFileInfo(copy).fileName()});
    SQLite::Database db(QFile::encodeName(copy).toStdString());
    QCOMPARE(db.execAndGet("PRAGMA integrity_check").getString(), std::string("ok"));
    // One committed state: the records w-1 ... w-n without a gap, at least those before.
    const QList<Row> rows = readRows(copy);
    QVERIFY2(rows.size() >= committedBefore, qPrintable(QString::number(rows.size())));
    // The name at index i must be w-(i+1). Were w-5 missing, index 4 would hold w-6 and fail, so
    // this loop catches a gap as well as a wrong order.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i][0], QStringLiteral("w-%1").arg(i + 1));
    }
}

void TestSafetyNet::backupKeepsTheLastN()
{
    writeTable(path("table.db"), {named("ООО «Ромашка»")});
    QVERIFY(QDir().mkpath(path("saved")));
    // Not this file's backups: never deleted.
    writeFile(path("saved/notes.txt"), "x");
    // Has the form of a backup's name but belongs to another table, so it neither counts towards
    // --keep nor is deleted. The next file, with the same old date, does belong to table.db and
    // has to go.
    writeFile(path("saved/other-2000-01-01_00-00-00.db"), "x");
    writeFile(path("saved/table-2000-01-01_00-00-00.db"), "x");
    QStringList made;
    // With --keep 2 the first run leaves the file of 2000 and made[0], the second drops the file
    // of 2000, and the third drops made[0]. The three runs may fall within one second, so this
    // also tests that their names stay distinct.
    for (int i = 0; i < 3; ++i) {
        const Run backedUp = run({"backup", "table.db", "saved", "--keep", "2"});
        QVERIFY2(backedUp.exitCode == 0, qPrintable(backedUp.err));
        made << QFileInfo(madeBackup(backedUp)).fileName();
    }
    // removeDuplicates() returns how many entries it removed. Zero means three different names,
    // and also that the indexes used below still point at the right runs.
    QCOMPARE(made.removeDuplicates(), 0);
    QStringList expected{"notes.txt", "other-2000-01-01_00-00-00.db", made[1], made[2]};
    expected.sort();
    QCOMPARE(QDir(path("saved")).entryList(QDir::Files, QDir::Name), expected);
    QCOMPARE(readRows(path("saved/" + made[2])), QList<Row>{named("ООО «Ромашка»")});
}

void TestSafetyNet::backupDeletesOnlyWhatItCanDate_data()
{
    // The columns describe the folder "saved" before the backup, and what a run with --keep 1
    // should do to it.
    QTest::addColumn<QStringList>("there");   // in the folder before
    QTest::addColumn<QStringList>("deleted"); // of those, by a backup keeping one
    QTest::addColumn<QString>("warning");     // a part of it; empty: none

    const QString future = "table-2999-01-01_00-00-00.db";
    // Fits the digit pattern of a backup's name, but month 13 and the time 25:61:61 do not exist,
    // so its age cannot be told. It must stay and be named in a warning.
    const QString noTime = "table-2020-13-45_25-61-61.db";
    const QString past = "table-2000-01-01_00-00-00.db";
    QTest::newRow("named from the future")
        << QStringList{future} << QStringList() << "1 backup(s) in saved are named from a later";
    QTest::newRow("named from no real time") << QStringList{noTime} << QStringList() << noTime;
    // Keeping one means the new backup. Were the file of 2999 counted as the newest, the backup
    // just made would be the one deleted; instead it is left out of the count, the file of 2000
    // goes, and the warning names the file that stayed.
    QTest::newRow("future and past") << QStringList{future, past} << QStringList{past} << future;
    QTest::newRow("not backups") << QStringList{"notes.txt", "table-old.db",
                                                "other-2000-01-01_"
                                                "00-00-00.db"}
                                 << QStringList() << "";
}

void TestSafetyNet::backupDeletesOnlyWhatItCanDate()
{
    QFETCH(QStringList, there);
    QFETCH(QStringList, deleted);
    QFETCH(QString, warning);
    writeTable(path("table.db"), {named("ООО «Ромашка»")});
    QVERIFY(QDir().mkpath(path("saved")));
    for (const QString& name : there) {
        writeFile(path("saved/" + name), "x");
    }

    const Run backedUp = run({"backup", "table.db", "saved", "--keep", "1"});
    QVERIFY2(backedUp.exitCode == 0, qPrintable(backedUp.err));
    const QString made = madeBackup(backedUp);
    // The folder was given as the relative "saved", and the tool names the copy in the same way,
    // so the name has to be joined to the temporary folder before it can be read from this
    // process.
    QCOMPARE(readRows(path(made)), QList<Row>{named("ООО «Ромашка»")});
    QStringList expected = there;
    for (const QString& name : deleted) {
        expected.removeOne(name);
    }
    expected << QFileInfo(made).fileName();
    expected.sort();
    QCOMPARE(QDir(path("saved")).entryList(QDir::Files, QDir::Name), expected);
    if (warning.isEmpty()) {
        QCOMPARE(backedUp.err, QString());
    } else {
        // One newline means a single line of warning, even where the folder holds several files.
        QCOMPARE(backedUp.err.count(u'\n'), 1);
        QVERIFY2(backedUp.err.startsWith("lorven-table backup: warning: ") &&
                     backedUp.err.contains(warning),
                 qPrintable(backedUp.err));
    }
}

void TestSafetyNet::backupWaitsOutAWriterWithinItsBound()
{
    const QString table = path("table.db");
    writeTable(table, {named("ООО «Ромашка»")});
    // A commit held longer than the engine's own wait of about 2 s.
    SQLite::Database writer(QFile::encodeName(table).toStdString(), SQLite::OPEN_READWRITE);
    // An exclusive transaction keeps readers out as well, so the backup cannot even start to copy
    // until the COMMIT below.
    writer.exec("BEGIN EXCLUSIVE");
    writer.exec("INSERT INTO \"table\" (Name) VALUES ('ИП Петров')");
    // Started by hand rather than through run(), because the lock has to be released while the
    // tool is still running.
    QProcess backup;
    backup.setWorkingDirectory(m_dir->path());
    backup.start(toolPath(), {"backup", "table.db"});
    QVERIFY(backup.waitForStarted());
    // Longer than the engine's own wait of about 2 s. A tool that relied on that wait alone would
    // have given up by now, and the state check below would fail.
    QTest::qWait(2500);
    QCOMPARE(backup.state(), QProcess::Running);
    writer.exec("COMMIT");
    QVERIFY(backup.waitForFinished(20000));
    const QString err = QString::fromUtf8(backup.readAllStandardError());
    QVERIFY2(backup.exitCode() == 0, qPrintable(err));
    const QString copy = madeBackup({0, backup.readAllStandardOutput(), err});
    // The copy begins only after the COMMIT, so it must hold the second record too.
    QCOMPARE(readRows(copy), QList<Row>({named("ООО «Ромашка»"), named("ИП Петров")}));
}

// A backup killed while it copied leaves its partial copy and the copy's journal; the next
// backup clears them, but not a partial copy a backup at work holds, nor another file's.
void TestSafetyNet::backupClearsWhatAKilledBackupLeft()
{
    writeTable(path("table.db"), {named("ООО «Ромашка»")});
    QVERIFY(QDir().mkpath(path("backups")));
    // Three shapes of leftover: a partial copy, the journal beside it, and a journal whose partial
    // copy is gone, here with the "-2" in its name.
    const QStringList killed = {"table-2026-01-01_00-00-00.db.part",
                                "table-2026-01-01_00-00-00.db.part-journal",
                                "table-2026-01-02_00-00-00-2.db.part-journal"};
    // The first belongs to another table. The second looks just like a leftover and is told apart
    // only by the lock taken on it below, which is why kept.last() must remain that one.
    const QStringList kept = {"other-2026-01-01_00-00-00.db.part",
                              "table-2026-01-03_00-00-00.db.part"};
    for (const QString& name : killed + kept) {
        writeFile(path("backups/" + name), QByteArray(4096, 'x'));
    }
    QFile atWork(path("backups/" + kept.last()));
    QVERIFY(atWork.open(QIODevice::ReadOnly));
    // Plays the part of a backup at work. The lock belongs to this open file, so atWork must stay
    // open until the tool has finished; closing it earlier would turn the file into a leftover.
    // LOCK_NB makes a failure show at once instead of blocking the test.
    QCOMPARE(::flock(atWork.handle(), LOCK_EX | LOCK_NB), 0);

    const Run backedUp = run({"backup", "table.db"});
    QVERIFY2(backedUp.exitCode == 0, qPrintable(backedUp.err));
    QStringList expected = kept;
    expected << QFileInfo(madeBackup(backedUp)).fileName();
    expected.sort();
    QCOMPARE(QDir(path("backups")).entryList(QDir::Files, QDir::Name), expected);
}

void TestSafetyNet::restorePutsTheBackupBackAndKeepsTheReplacedFile()
{
    const QString table = path("table.db");
    writeTable(table, {named("ООО «Ромашка»", "+7 (495) 123-45-67")});
    const QString copy = madeBackup(run({"backup", "table.db"}));
    // The table must differ from its backup before the restore. Otherwise the restored file and
    // the replaced one could not be told apart.
    exec(table, "DELETE FROM \"table\"");
    appendRows(table, {named("ИП Петров")});

    const Run restored = run({"restore", copy, "table.db"});
    QVERIFY2(restored.exitCode == 0, qPrintable(restored.err));
    QCOMPARE(readRows(table), QList<Row>{named("ООО «Ромашка»", "+7 (495) 123-45-67")});
    static const QRegularExpression kept(QStringLiteral("kept as (.+)\\.\n"));
    const QString replaced = kept.match(QString::fromUtf8(restored.out)).captured(1);
    QCOMPARE(QFileInfo(replaced).absolutePath(), path("backups"));
    QCOMPARE(readRows(replaced), QList<Row>{named("ИП Петров")});

    // A file the engine cannot read is kept as it was and replaced.
    writeFile(table, QByteArray(4096, 'x'));
    // An unreadable file cannot be copied through the engine, so the restore must keep its plain
    // bytes. The comparison below is therefore with all 4096 bytes and not with records.
    const Run overJunk = run({"restore", copy, "table.db"});
    QVERIFY2(overJunk.exitCode == 0, qPrintable(overJunk.err));
    QCOMPARE(readRows(table).size(), 1);
    QCOMPARE(readFile(kept.match(QString::fromUtf8(overJunk.out)).captured(1)),
             QByteArray(4096, 'x'));

    // A lost registry is restored in its place.
    QVERIFY(QFile::remove(table));
    QCOMPARE(run({"restore", copy, "table.db"}).exitCode, 0);
    QCOMPARE(readRows(table).size(), 1);

    // A table named in capitals is the same table to the engine, and so to restore.
    exec(path("upper.db"), "CREATE TABLE \"TABLE\" (id INTEGER PRIMARY KEY, Name VARCHAR(50), "
                           "Adress VARCHAR(50), Rek TEXT, Tel1 VARCHAR(50), Tel2 VARCHAR(50), "
                           "Prim TEXT); INSERT INTO \"TABLE\" (Name) VALUES ('ООО Альфа')");
    // The source need not be a file that backup made: any sound table file will do, under any
    // name.
    const Run fromCapitals = run({"restore", "upper.db", "table.db"});
    QVERIFY2(fromCapitals.exitCode == 0, qPrintable(fromCapitals.err));
    QCOMPARE(readRows(table), QList<Row>{named("ООО Альфа")});
}

void TestSafetyNet::restoreRefuses_data()
{
    QTest::addColumn<QString>("backup");
    QTest::addColumn<QString>("why");
    QTest::newRow("not a database") << "junk.db"
                                    << "file is not a database";
    QTest::newRow("truncated") << "cut.db"
                               << "no sound table file";
    QTest::newRow("no organization table") << "empty.db"
                                           << "no table named";
    QTest::newRow("a column missing") << "narrow.db"
                                      << "column Tel2 is missing";
    QTest::newRow("onto itself") << "table.db"
                                 << "onto itself";
    // good.db is a sound backup, so here the refusal can come only from the lock that the test
    // takes on table.db.
    QTest::newRow("table locked elsewhere") << "good.db"
                                            << "another program holds the table";
    // What the engine reads well but the program cannot work on.
    QTest::newRow("without rowid") << "norowid.db"
                                   << "Lorven would not open it";
    QTest::newRow("constraints refuse every record")
        << "refusing.db"
        << "Lorven could not add an organization to it: CHECK constraint failed";
    QTest::newRow("a generated column") << "generated.db"
                                        << "its column Up is generated";
}

void TestSafetyNet::restoreRefuses()
{
    QFETCH(QString, backup);
    QFETCH(QString, why);
    const QString table = path("table.db");
    writeTable(table, {named("ООО «Ромашка»")});
    // Each Rek is 200 Cyrillic letters, or 400 bytes in UTF-8, so 300 records take over 120,000
    // bytes. Cutting the file to its first 12,288 bytes keeps the header but loses most of the
    // records: it still looks like a database and is not whole.
    QList<Row> many;
    for (int i = 0; i < 300; ++i) {
        many << named(QStringLiteral("Организация %1").arg(i), {}, QString(200, u'р'));
    }
    writeTable(path("good.db"), many);
    writeFile(path("junk.db"), QByteArray(4096, 'x'));
    writeFile(path("cut.db"), readFile(path("good.db")).first(3 * 4096));
    exec(path("empty.db"), "CREATE TABLE other (x)");
    exec(path("narrow.db"), "CREATE TABLE \"table\" (Name VARCHAR(50), Adress VARCHAR(50), "
                            "Rek TEXT, Tel1 VARCHAR(50), Prim TEXT)");
    const QString columns = "id INTEGER PRIMARY KEY, Name VARCHAR(50), Adress VARCHAR(50), Rek "
                            "TEXT, Tel1 VARCHAR(50), Tel2 VARCHAR(50), Prim TEXT";
    // Each ending also closes the column list that the shared text leaves open. For refusing.db
    // the statement ends in "Prim TEXT, CHECK (0))", a condition that no record can meet.
    for (const auto& [file, extra] :
         {std::pair{"norowid.db", ") WITHOUT ROWID"}, std::pair{"refusing.db", ", CHECK (0))"},
          std::pair{"generated.db", ", Up GENERATED ALWAYS AS "
                                    "(upper(Name)))"}}) {
        exec(path(file), qPrintable("CREATE TABLE \"table\" (" + columns + extra));
    }
    // Read before the lock is taken. On POSIX systems, closing a file drops the locks the same
    // process holds on it through other handles, so reading it between BEGIN and the run could
    // free the table unnoticed.
    const QByteArray before = readFile(table);

    // Opening alone takes no lock, so the other rows are not affected by this connection.
    SQLite::Database other(QFile::encodeName(table).toStdString(), SQLite::OPEN_READWRITE);
    if (backup == u"good.db") {
        // Takes the write lock without changing anything, so the bytes of the file can still be
        // compared afterwards.
        other.exec("BEGIN IMMEDIATE");
    }
    const Run refused = run({"restore", backup, "table.db"});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(why), qPrintable(refused.err));
    // A refusal must leave the table byte for byte as it was, not merely with the same records.
    QCOMPARE(readFile(table), before);
    QVERIFY2(!QFileInfo::exists(path("backups")), "a refused restore made a backup");
}

void TestSafetyNet::checkReportsEachFinding_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("findings"); // a part of each line, in order; none: all well

    QTest::newRow("sound") << "table.db" << QStringList();
    QTest::newRow("a backup's name") << "table-2026-01-01_00-00-00.db" << QStringList();
    QTest::newRow("not a database")
        << "junk.db"
        << QStringList{"Lorven would not open it: EDBEngineError: file is not a database"};
    QTest::newRow("a column missing")
        << "narrow.db"
        << QStringList{"Lorven would not open it: EDatabaseError: Table1: Field 'Tel2' not found",
                       "column Tel2 is missing (Lorven wants VARCHAR(50))"};
    // narrow.db lacks a column and so yields two findings; short.db has all its columns, and a
    // narrower declaration yields just one.
    QTest::newRow("a column of another size")
        << "short.db"
        << QStringList{"column Adress is declared VARCHAR(30) (Lorven wants "
                       "VARCHAR(50))"};
    // The engine takes a table's name whatever the case of its letters, as the program does.
    QTest::newRow("named in capitals") << "upper.db" << QStringList();
    // Small and constant defaults are fine; one of megabytes would grow the file by each add.
    QTest::newRow("a default that makes records grow")
        << "growing.db"
        << QStringList{"column Extra has the default zeroblob(15000000), which puts more than "
                       "4096 bytes into every record added"};
    QTest::newRow("a view") << "view.db"
                            << QStringList{
                                   "Lorven would not open it: EDBEngineError: \"table\" is a view"};
    // Only the start of the line is fixed, since the rest is the engine's own wording and may run
    // to several lines.
    QTest::newRow("damaged") << "damaged.db" << QStringList{"integrity check: "};
    // The number is the record's place in the table and the rowid is the engine's key. They differ
    // here because the second of the five records is deleted: the one with rowid 3 becomes №2.
    QTest::newRow("odd records")
        << "odd.db"
        << QStringList{"Запись №2 (rowid 3): Name is longer than 50 characters",
                       "Запись №3 (rowid 4): Rek has a line break without CR (bare LF)",
                       "Запись №3 (rowid 4): Tel2 is longer than 50 characters",
                       "Запись №3 (rowid 4): Prim has a line break without CR (bare LF)",
                       "Запись №4 (rowid 5): Name holds a line break; only Rek and Prim may",
                       "Запись №4 (rowid 5): Rek has a line break without LF (bare CR)"};
}

void TestSafetyNet::checkReportsEachFinding()
{
    QFETCH(QString, file);
    QFETCH(QStringList, findings);
    writeTable(path("table.db"), {named("ООО «Ромашка»")});
    QFile::copy(path("table.db"), path("table-2026-01-01_00-00-00.db"));
    writeFile(path("junk.db"), QByteArray(4096, 'x'));
    exec(path("narrow.db"), "CREATE TABLE \"table\" (Name VARCHAR(50), Adress VARCHAR(50), "
                            "Rek TEXT, Tel1 VARCHAR(50), Prim TEXT)");
    exec(path("short.db"), "CREATE TABLE \"table\" (Name VARCHAR(50), Adress VARCHAR(30), "
                           "Rek TEXT, Tel1 VARCHAR(50), Tel2 VARCHAR(50), Prim TEXT)");
    const QString columns = "id INTEGER PRIMARY KEY, Name VARCHAR(50), Adress VARCHAR(50), Rek "
                            "TEXT, Tel1 VARCHAR(50), Tel2 VARCHAR(50), Prim TEXT";
    exec(path("upper.db"), qPrintable("CREATE TABLE \"TABLE\" (" + columns +
                                      "); INSERT INTO \"TABLE\" (Name) VALUES ('ООО Альфа')"));
    // hex() writes two characters for each byte, so Small is 4000 characters long and stays just
    // under the limit of 4096. Extra, at 15,000,000 bytes, is the only default to be reported.
    exec(path("growing.db"),
         qPrintable("CREATE TABLE \"table\" (" + columns +
                    ", Extra BLOB DEFAULT (zeroblob(15000000)), Small TEXT DEFAULT "
                    "(hex(zeroblob(2000))), Stamp DEFAULT CURRENT_TIMESTAMP, Neg DEFAULT -1)"));
    // The table behind the view has all the right columns, so being a view is the only thing left
    // to find.
    exec(path("view.db"), "CREATE TABLE t (Name VARCHAR(50), Adress VARCHAR(50), Rek TEXT, "
                          "Tel1 VARCHAR(50), Tel2 VARCHAR(50), Prim TEXT); "
                          "CREATE VIEW \"table\" AS SELECT * FROM t");
    // An index whose entries no longer match the table's: the pages read fine.
    QList<Row> many;
    for (int i = 0; i < 50; ++i) {
        many << named(QStringLiteral("Организация %1").arg(i));
    }
    writeTable(path("damaged.db"), many);
    // The index is built over Name, then its stored definition is changed to say Adress. Its
    // entries still hold names while the Adress fields are empty, so a new connection that checks
    // the index against the table finds them at odds.
    exec(path("damaged.db"), "CREATE INDEX byName ON \"table\" (Name); "
                             "PRAGMA writable_schema = ON; "
                             "UPDATE sqlite_schema SET sql = 'CREATE INDEX byName ON \"table\" "
                             "(Adress)' WHERE name = 'byName'");
    // Fifty Cyrillic characters fit; fifty-one do not. CR LF is the memos' line break.
    writeTable(path("odd.db"), {named(QString(50, u'ж'), {}, "а\r\nб"),
                                named("gone"),
                                named(QString(51, u'ж')),
                                {"x", "", "а\nб", "", QString(51, u'7'), "\nб"},
                                named("ООО\r\nРомашка", {}, "а\rб")});
    // Leaves rowids 1, 3, 4 and 5 as records №1 to №4, so a report that mixed up the two numbers
    // would fail.
    exec(path("odd.db"), "DELETE FROM \"table\" WHERE Name = 'gone'");

    const Run checked = run({"check", file});
    const QStringList said = lines(checked.out);
    // No findings means exit code 0 and a single line that names the file as it was given on the
    // command line.
    if (findings.isEmpty()) {
        QCOMPARE(checked.exitCode, 0);
        QCOMPARE(said, QStringList{file + ": all is well."});
        return;
    }
    QCOMPARE(checked.exitCode, 1);
    // Each finding is one line of output, so the count in the error text must equal the number of
    // lines.
    QVERIFY2(checked.err.contains(QStringLiteral("%1 finding(s)").arg(said.size())),
             qPrintable(checked.err));
    // Guards the indexing below. More lines than expected are accepted, which the damaged file
    // needs; the expected ones must come first and in order.
    QVERIFY2(said.size() >= findings.size(), qPrintable(said.join(u'\n')));
    for (qsizetype i = 0; i < findings.size(); ++i) {
        QVERIFY2(said[i].contains(findings[i]), qPrintable(said.join(u'\n')));
    }
}

void TestSafetyNet::checkNamesEveryWrongRequisiteAndNoRightOne()
{
    writeTable(path("table.db"),
               {named("ООО «Ромашка»", {},
                      "ИНН 7707083893\r\nКПП 773601001\r\nОГРН 1027700132195\r\nБИК "
                      "044525225\r\nк/с 30101810400000000225\r\nОКПО 00032537"),
                named("ООО «Вектор»", {}, "КПП: 7736АВ001; ИНН: 7707083894"),
                named("ИП Петров", {}, "ИНН 50010073225\r\nОГРНИП 304500116000158"),
                named("УФК по г. Москве", {},
                      "БИК 004525988\r\nр/с 03100643000000017300\r\nЕКС 40102810545370000004"),
                named("ООО «Ёлка»", {}, "Договор 7707083894, р/с 40702810938000012345")});
    // Records 1 and 5 must not appear. In record 5 the number after "Договор" would be a wrong INN
    // but is not labelled as one, and the account has no BIC to be checked against. For the INN
    // 7707083893 the weighted sum of the first nine digits is 267, which leaves 3 when divided by
    // 11, so a last digit of 3 is right and the 4 in record 2 is wrong.
    const QStringList wrong{
        "Запись №2, ООО «Вектор»: KPP 7736АВ001: a KPP has four digits, then two digits or "
        "capital Latin letters, then three digits",
        "Запись №2, ООО «Вектор»: INN 7707083894: the check digit does not match",
        "Запись №3, ИП Петров: INN 50010073225: an INN has 10 digits (a firm) or 12 (a person)",
        "Запись №3, ИП Петров: OGRNIP 304500116000158: the check digit does not match",
        "Запись №4, УФК по г. Москве: correspondent account 40102810545370000004: its key does "
        "not match BIC 004525988"};
    const Run checked = run({"check", "table.db"});
    // The whole list is compared, so a right requisite reported by mistake fails the test just as
    // a missed wrong one does.
    QCOMPARE(lines(checked.out), wrong);
    QCOMPARE(checked.exitCode, 1);
    QVERIFY2(checked.err.contains("5 finding(s)"), qPrintable(checked.err));

    // In the office's language, as the issue of a returned payment would be told.
    const Run russian = runTool({"check", "table.db"}, m_dir->path(), inLocale("ru_RU.UTF-8"));
    // contains() on a list compares whole lines, so this Russian message has to match exactly,
    // with no text before or after it.
    QVERIFY2(
        lines(russian.out)
            .contains("Запись №2, ООО «Вектор»: ИНН 7707083894: не сходится контрольная цифра"),
        russian.out.constData());
}

void TestSafetyNet::findMatchesAllWords_data()
{
    QTest::addColumn<QStringList>("words");
    // After "gone" is deleted the numbers are 1 ООО «Ромашка», 2 ИП Петров, 3 АОРТА, 4 ЗАО
    // "Ромашка Плюс", 5 ИП Фёдорова, 6 ООО «Елка» and 7 ООО «Группа».
    QTest::addColumn<QList<int>>("found"); // record numbers as the program shows them

    QTest::newRow("lower case, Cyrillic") << QStringList{"ромашка"} << QList<int>{1, 4};
    QTest::newRow("upper case") << QStringList{"РОМАШКА"} << QList<int>{1, 4};
    // Record 1 is an ООО and is still found, so the form typed is dropped from the search and not
    // matched against the record.
    QTest::newRow("legal form ignored") << QStringList{"ЗАО", "Ромашка"} << QList<int>{1, 4};
    QTest::newRow("joined to the name") << QStringList{"ООО«Ромашка»"} << QList<int>{1, 4};
    QTest::newRow("in quotes") << QStringList{"„Ромашка“"} << QList<int>{1, 4};
    QTest::newRow("across the quotes") << QStringList{"ромашка плюс"} << QList<int>{4};
    // The word begins with the letters of the form АО. Stripping them would leave "рта" to search
    // for.
    QTest::newRow("a form inside a word stays") << QStringList{"аорта"} << QList<int>{3};
    // Every word must be found, but each may be in a different field: the first is in Name and the
    // second in Adress.
    QTest::newRow("two words, two fields") << QStringList{"ромашка", "москва"} << QList<int>{1};
    QTest::newRow("telephone digits") << QStringList{"4951234567"} << QList<int>{1};
    // Matched by the digits only, written with none of the telephone's blanks and dashes.
    QTest::newRow("first telephone, digits only") << QStringList{"74951234567"} << QList<int>{1};
    QTest::newRow("second telephone, digits only") << QStringList{"88005553535"} << QList<int>{3};
    QTest::newRow("telephone as written elsewhere") << QStringList{"+7(495)123"} << QList<int>{1};
    QTest::newRow("part of the second telephone") << QStringList{"555-35"} << QList<int>{3};
    QTest::newRow("requisites") << QStringList{"7701234567"} << QList<int>{2};
    QTest::newRow("notes, Latin case") << QStringList{"VIP"} << QList<int>{2};
    // Each word occurs somewhere, but no single record holds both: ромашка is in 1 and 4, казань
    // in 2.
    QTest::newRow("nothing") << QStringList{"ромашка", "казань"} << QList<int>{};
    // People type е for ё, and the other way round.
    QTest::newRow("е for ё") << QStringList{"федорова"} << QList<int>{5};
    QTest::newRow("ё for е, capital") << QStringList{"ЁЛКА"} << QList<int>{6};
    QTest::newRow("ё for ё") << QStringList{"Фёдорова"} << QList<int>{5};
    // A telephone however it is typed, and however it is written in the record.
    QTest::newRow("telephone with 8, written with +7")
        << QStringList{"84951234567"} << QList<int>{1};
    // Typed in groups, still one number: the last record holds each group elsewhere.
    QTest::newRow("telephone with 8 and blanks") << QStringList{"8 499 650 31 84"} << QList<int>{5};
    QTest::newRow("telephone with +7, written with 8")
        << QStringList{"+7 (499) 650-31-84"} << QList<int>{5};
    QTest::newRow("telephone with 7") << QStringList{"74996503184"} << QList<int>{5};
    QTest::newRow("telephone without a country code")
        << QStringList{"499-650-31-84"} << QList<int>{5};
    // Differs from the telephone of record 5 in its last digit only, so a match on part of the
    // number would show up here.
    QTest::newRow("another number") << QStringList{"84996503185"} << QList<int>{};
    // A requisite typed whole, whatever its writing in the record.
    QTest::newRow("account typed whole, written in groups")
        << QStringList{"40702810938000012345"} << QList<int>{5};
    // These are the first 19 of the account's 20 digits. Digits written in groups are joined only
    // for a whole requisite, so a part of one finds nothing.
    QTest::newRow("a part of an account in groups is no requisite")
        << QStringList{"4070281093800001234"} << QList<int>{};
}

void TestSafetyNet::findMatchesAllWords()
{
    QFETCH(QStringList, words);
    QFETCH(QList<int>, found);
    const QString table = path("table.db");
    writeTable(table, {{"ООО «Ромашка»", "Москва, ул. Ленина, 1", "", "+7 (495) 123-45-67", "", ""},
                       {"ИП Петров", "Казань", "ИНН 7701234567\r\nКПП 1", "", "", "клиент vip"},
                       {"gone", "", "", "", "", ""},
                       {"АОРТА", "Тверь", "", "", "8 800 555-35-35", ""},
                       {"ЗАО \"Ромашка Плюс\"", "Тула", "", "", "", ""},
                       {"ИП Фёдорова", "Самара",
                        "р/с 4070 2810 9380 0001 2345\r\nБИК 044525225\r\nОГРНИП "
                        "304500116000157",
                        "8 (499) 650-31-84", "", ""},
                       {"ООО «Елка»", "", "", "", "", ""},
                       {"ООО «Группа»", "д. 8, кв. 499", "", "", "", "офис 650, 31 место, 84 м²"}});
    // Record numbers follow table order, not rowids.
    exec(table, "DELETE FROM \"table\" WHERE Name = 'gone'");

    // Each word is passed as an argument of its own, so "ромашка плюс" reaches the tool as one
    // argument with a blank inside.
    const Run result = run(QStringList{"find", "table.db"} + words);
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QList<int> numbers;
    static const QRegularExpression number(QStringLiteral("^Запись №(\\d+): "));
    for (const QString& line : lines(result.out)) {
        const QRegularExpressionMatch match = number.match(line);
        if (match.hasMatch()) {
            numbers << match.captured(1).toInt();
        }
    }
    // Compares the order as well: matches must come out in table order.
    QCOMPARE(numbers, found);
    if (found.isEmpty()) {
        // Finding nothing is not an error: the exit code is 0, as checked above, and a sentence
        // says so.
        QCOMPARE(lines(result.out), QStringList{"No organization holds all the words."});
    }
}

void TestSafetyNet::findPrintsNameAndTelephonesOrTheWholeRecord()
{
    writeTable(path("table.db"),
               {{"ООО «Ромашка»", "Москва", "ИНН 1\r\nКПП 2", "+7 (495) 123-45-67", "8 800", "—"}});
    Run result = run({"find", "table.db", "ромашка"});
    // The short form puts both telephones on one line after the name. Below, --full prints a line
    // for each field and sets the second line of Rek under the first, without the CR of the stored
    // line break.
    QCOMPARE(lines(result.out),
             QStringList{"Запись №1: ООО «Ромашка»; тел.: +7 (495) 123-45-67, 8 800"});
    result = run({"find", "table.db", "ромашка", "--full"});
    QCOMPARE(
        lines(result.out),
        QStringList({"Запись №1", "Name:   ООО «Ромашка»", "Adress: Москва", "Rek:    ИНН 1",
                     "        КПП 2", "Tel1:   +7 (495) 123-45-67", "Tel2:   8 800", "Prim:   —"}));
    // A leading U+FEFF is part of the name, as show prints it; built from QChar, since a literal
    // one is dropped on its way into QString as a byte-order mark.
    const QString marked = QChar(0xFEFF) + QString("Метка");
    QCOMPARE(marked.front(), QChar(0xFEFF));
    appendRows(path("table.db"), {named(marked)});
    result = run({"find", "table.db", "метка"});
    // Compared as raw output and not through lines(), so that the mark before the name and the
    // final newline are both checked.
    QCOMPARE(QString::fromUtf8(result.out), "Запись №2: " + marked + "\n");
    // Nothing left to find is said, not taken for everything.
    result = run({"find", "table.db", "ООО", "«»"});
    // The legal form and the bare quotes both fall away, leaving no word to search for. That is an
    // error with exit code 1, unlike a real search that finds nothing.
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains("nothing to find"), qPrintable(result.err));
}

void TestSafetyNet::findWhileAnotherProgramWritesSeesOneCommittedState()
{
    // The first and the last record carry the same mark in every committed state; between
    // them, records enough that find reads the file in several goes.
    const QString table = path("table.db");
    QList<Row> rows{{"first", "", "", "", "", "mark-0"}};
    // Eight characters repeated 40 times take 600 bytes in UTF-8, so 6000 such records make about
    // 3.6 MB. With a much smaller table, find might read it all at once and the test would prove
    // little.
    const QString filler = QStringLiteral("заметка ").repeated(40);
    for (int i = 0; i < 6000; ++i) {
        rows << Row{QStringLiteral("filler %1").arg(i), "", "", "", "", filler};
    }
    rows << Row{"last", "", "", "", "", "mark-0"};
    writeTable(table, rows);

    // Alone on the file, find reads it in place in several goes: each record once, numbered
    // in table order across the goes.
    const Run alone = run({"find", "table.db", "заметка"});
    QVERIFY2(alone.exitCode == 0, qPrintable(alone.err));
    const QStringList listed = lines(alone.out);
    QCOMPARE(listed.size(), 6000);
    for (int i = 0; i < 6000; ++i) {
        // Record №1 is "first", so filler 0 is №2 and filler 5999 is №6001. A record skipped or
        // read twice where two goes meet would shift all the numbers after it.
        QCOMPARE(listed[i], QStringLiteral("Запись №%1: filler %2").arg(i + 2).arg(i));
    }

    // Another program moves both marks on in one commit after another.
    QProcess writer;
    writer.start("sqlite3", {table});
    QVERIFY(writer.waitForStarted());
    QByteArray script = ".timeout 10000\n";
    for (int i = 1; i <= 20000; ++i) {
        // One UPDATE changes both records in a single commit, so no committed state has two
        // different marks.
        script += QStringLiteral("UPDATE \"table\" SET Prim = 'mark-%1' WHERE Name IN ('first', "
                                 "'last');\n")
                      .arg(i)
                      .toUtf8();
        script += "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000) "
                  "SELECT count(*) FROM c;\n";
    }
    writer.write(script);
    writer.closeWriteChannel();
    // Waits until the first change is visible, so that find is not run before the writer has
    // begun. A locked file counts as "not yet" and is polled again.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            try {
                SQLite::Database db(QFile::encodeName(table).toStdString(), SQLite::OPEN_READONLY,
                                    2000);
                return db.execAndGet("SELECT Prim FROM \"table\" WHERE Name = 'first'")
                           .getString() != "mark-0";
            } catch (const SQLite::Exception&) {
                return false;
            }
        }(),
        60000);

    for (int round = 0; round < 3; ++round) {
        // "mark" occurs in the first and last records only, and --full is needed because the short
        // form does not print Prim.
        const Run found = run({"find", "table.db", "mark", "--full"});
        QVERIFY2(found.exitCode == 0, qPrintable(found.err));
        QStringList marks;
        for (const QString& line : lines(found.out)) {
            if (line.startsWith("Prim:")) {
                marks << line;
            }
        }
        QCOMPARE(marks.size(), 2);
        // Two different marks, say mark-5 and mark-6, would mean that find had read the start of
        // the table before a commit and its end after it.
        QCOMPARE(marks[0], marks[1]);
    }
    // Taken after the last round, so it shows that the writer was at work during all three.
    const bool stillWriting = writer.state() == QProcess::Running;
    writer.kill();
    writer.waitForFinished();
    QVERIFY2(stillWriting, "the writer ended before find: nothing was tested");
}

// Supplies main(). The .moc file is included below because the class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_MAIN(TestSafetyNet)
#include "tst_safetynet.moc"
