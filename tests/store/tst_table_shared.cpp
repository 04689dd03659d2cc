// Two connections on one registry: another program's changes, deletions and locks. Between two
// counts positions hold still; values are fresh for each user action; a save or delete over
// another program's change is refused, and so is one of a record this program never read.
// Every behaviour that a registry on a server shares with a file runs over both engines (the
// column "engine": a table file, or a PostgreSQL server the suite starts once behind a link in
// table.db, psql as the other program); the cases of the file alone say why they are.
#include "registry/core/Registry.h"
#include "registry/exchange/CsvTransfer.h"
#include "registry/safety/Backup.h"
#include "store/FailureText.h"
#include "store/TableOpener.h"
#include "tests/support/EngineRegistry.h"
#include "tests/support/PgServer.h"
#include "tests/support/TableFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <sqlite3.h>

namespace {

const QString Gone = QStringLiteral("record not found: it was deleted by another program");
const QString Changed =
    QStringLiteral("record changed: it was changed by another program after it was read");
const QString NotRead = QStringLiteral(
    "record not read: its values could not be read and were never shown; pick the name again");
// What a read of a record deleted elsewhere gives in the tables below.
const QString GoneMark = QStringLiteral("<gone>");

// Another program: a plain connection of its own running `sql`.
void elsewhere(const QString& path, const QString& sql)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(sql.toStdString());
}

// The name at position `position` as the main window's select reads it, or GoneMark when the
// read fails because another program deleted the record.
QString nameAt(TTable& table, int position)
{
    table.First();
    table.MoveBy(position);
    const Raised failure = raised([&] { table.Fields[0].AsString(); });
    if (failure.message.startsWith(Gone))
        return GoneMark;
    if (!failure.kind.isEmpty())
        return failure.message;
    return table.Fields[0].AsString();
}

// Reads the six fields of the record at `position`, as select does.
QStringList selectAt(TTable& table, int position)
{
    table.First();
    table.MoveBy(position);
    QStringList values;
    for (int i = 0; i < table.Fields.Count(); ++i)
        values << table.Fields[i].AsString();
    return values;
}

// The record's address saved, the record shown before.
void saveAddress(TTable& table, const QString& address)
{
    table.Edit();
    table.Fields[1].setAsString(address);
    table.ApplyRange();
}

void add(TTable& table, const QString& name)
{
    table.Insert();
    table.Fields[0].setAsString(name);
    table.ApplyRange();
}

// The user's save of the current record with a new address, or delete of it.
void saveOrDelete(TTable& table, bool save)
{
    if (!save) {
        table.Delete();
        return;
    }
    table.setActive(true);
    table.Edit();
    table.Fields[1].setAsString("mine");
    table.ApplyRange();
}

// The file's change counter, which the engine compares to decide whether its cached pages hold.
QByteArray changeCounter(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(28).mid(24) : QByteArray();
}

// Writes `bytes` over the file in place, as cp or cat does: the same inode, no rename.
void overwriteInPlace(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(0));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets the file's journal mode; the change watch must see foreign commits in either.
void setJournalMode(const QString& path, const QString& mode)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(QStringLiteral("PRAGMA journal_mode = %1").arg(mode).toStdString());
}

// The rowid of the record named `name`, read past the store.
qint64 rowidOf(const QString& path, const QString& name)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement select(db, R"(SELECT rowid FROM "table" WHERE Name = ?1)");
    select.bind(1, name.toStdString());
    return select.executeStep() ? select.getColumn(0).getInt64() : -1;
}

// The table tool's import of one record per name.
void import(const QString& path, const QStringList& names)
{
    const QString csv = path + ".csv";
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Name;Adress;Rek;Tel1;Tel2;Prim\r\n");
    for (const QString& name : names)
        file.write((name + ";;;;;\r\n").toUtf8());
    file.close();
    QCOMPARE(registry::importCsv(path, csv, [](const QString&) {}), names.size());
}

} // namespace

class TestTableShared : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void listsReadsAddsAndSaves_data() { engineRows(); }
    void listsReadsAddsAndSaves();
    void changesShowAtNextCheck_data();
    void changesShowAtNextCheck();
    void currentRecordFoundAgainAfterReload_data() { engineRows(); }
    void currentRecordFoundAgainAfterReload();
    void changeBeforeFirstMoveShows_data() { engineRows(); }
    void changeBeforeFirstMoveShows();
    void editOfRecordDeletedElsewhereFails_data();
    void editOfRecordDeletedElsewhereFails();
    void postOfRecordDeletedElsewhereFails_data() { engineRows(); }
    void postOfRecordDeletedElsewhereFails();
    void positionsHoldBetweenCounts_data();
    void positionsHoldBetweenCounts();
    void writeOverAnotherProgramsChange_data();
    void writeOverAnotherProgramsChange();
    void writeActsOnWhatWasShown_data();
    void writeActsOnWhatWasShown();
    void noIdIsHandedOutTwice_data() { engineRows(); }
    void noIdIsHandedOutTwice();
    void failuresDescribedInRussian_data();
    void failuresDescribedInRussian();
    void pendingEditHoldsNoLock_data() { engineRows(); }
    void pendingEditHoldsNoLock();

    // The file alone: what a file on disk goes through, and the engine's own lock and rowid
    // mark. A server has none of these (the registry is not in the folder, ids come from a
    // sequence, its lock is tst_table_server's).
    void fileDamagedUnderTheTable_data();
    void fileDamagedUnderTheTable();
    void rowidsNeverHandedOutAgainWhenAnOlderFileComesBack_data();
    void rowidsNeverHandedOutAgainWhenAnOlderFileComesBack();
    void rowidMarkBeyondTheHeadersBits();
    void folderRenamedOrSwappedUnderTheTable_data();
    void walLeftByAnotherProgramWhileCopiesRun();
    void folderRenamedOrSwappedUnderTheTable();
    void lockHeldElsewhereFailsPost();

private:
    // A registry on the row's engine with one record per name.
    std::unique_ptr<EngineRegistry> registry(const QStringList& names);

    std::unique_ptr<PgServer> m_server; // one for the suite: a database for each case
};

void TestTableShared::initTestCase()
{
    m_server = std::make_unique<PgServer>();
    QVERIFY2(m_server->failure().isEmpty(), qPrintable(m_server->failure()));
}

std::unique_ptr<EngineRegistry> TestTableShared::registry(const QStringList& names)
{
    return EngineRegistry::ofRow(m_server.get(), names);
}

void TestTableShared::listsReadsAddsAndSaves()
{
    const auto registry = this->registry({"Alpha", "Beta"});
    const auto table = openTable(registry->path());
    QCOMPARE(table->RecordCount(), 2);
    QCOMPARE(listing(*table), QStringList({"Alpha", "Beta"}));
    QCOMPARE(selectAt(*table, 0), recordFor("Alpha"));

    table->Insert();
    table->Fields[0].setAsString(QStringLiteral("Гамма «Ё»"));
    table->Fields[2].setAsString(QStringLiteral("Rek line 1\r\nline 2"));
    table->ApplyRange();
    table->beginUserAction();
    selectAt(*table, 1);
    saveAddress(*table, QStringLiteral("Новый адрес"));
    QList<QStringList> expected = {recordFor("Alpha"),
                                   recordFor("Beta"),
                                   {"Гамма «Ё»", "", "Rek line 1\r\nline 2", "", "", ""}};
    expected[1][1] = "Новый адрес";
    QCOMPARE(registry->records(), expected);
}

void TestTableShared::changesShowAtNextCheck_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("journal"); // a file's: the watch must see commits in either
    QTest::newRow("file, rollback journal") << "file"
                                            << "DELETE";
    QTest::newRow("file, WAL") << "file"
                               << "WAL";
    QTest::newRow("server") << "server" << QString();
}

void TestTableShared::changesShowAtNextCheck()
{
    QFETCH(QString, journal);
    const auto registry = this->registry({"a", "b", "c"});
    if (!journal.isEmpty())
        setJournalMode(registry->path(), journal);
    auto one = openTable(registry->path());
    auto other = openTable(registry->path());
    QCOMPARE(listing(*other), QStringList({"a", "b", "c"})); // fills its cache

    add(*one, "d");
    QCOMPARE(other->RecordCount(), 4);
    add(*other, "e"); // right after a foreign commit: ours must not hide theirs
    add(*one, "f");
    QCOMPARE(other->RecordCount(), 6);
    QCOMPARE(listing(*other), QStringList({"a", "b", "c", "d", "e", "f"}));
    QCOMPARE(listing(*one), QStringList({"a", "b", "c", "d", "e", "f"}));

    one->First();
    one->Edit();
    one->Fields[0].setAsString("A");
    one->ApplyRange();
    other->First();
    other->beginUserAction();
    QCOMPARE(other->Fields[0].AsString(), "A");
}

void TestTableShared::currentRecordFoundAgainAfterReload()
{
    const auto registry = this->registry({"a", "b", "c", "d"});
    auto one = openTable(registry->path());
    auto other = openTable(registry->path());
    other->MoveBy(2); // "c"

    one->First();
    one->Delete(); // "a": "c" moves up one place but stays current for the other
    QCOMPARE(other->RecordCount(), 3);
    QCOMPARE(other->Fields[0].AsString(), "c");

    one->MoveBy(1);
    one->Delete(); // "c" itself: the record now at its place becomes current
    QCOMPARE(other->RecordCount(), 2);
    QCOMPARE(other->Fields[0].AsString(), "d");

    one->MoveBy(1);
    one->Delete(); // "d", the last: the one before it
    QCOMPARE(other->RecordCount(), 1);
    QCOMPARE(other->Fields[0].AsString(), "b");
}

void TestTableShared::changeBeforeFirstMoveShows()
{
    QStringList names;
    for (int i = 0; i < 600; ++i) // several blocks: opening reads only the first rowids
        names << QStringLiteral("r%1").arg(i);
    const auto registry = this->registry(names);
    auto one = openTable(registry->path());
    auto other = openTable(registry->path());
    other->Delete(); // "r0", current for both
    add(*other, "late");

    QCOMPARE(one->RecordCount(), 600);
    QCOMPARE(one->Fields[0].AsString(), "r1"); // the record now at the current one's place
    QCOMPARE(listing(*one), names.mid(1) << "late");
}

void TestTableShared::editOfRecordDeletedElsewhereFails_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("addedAfter");
    for (const char* engine : {"file", "server"}) {
        QTest::addRow("%s: deleted", engine) << engine << false;
        // The deleted record was the last: the next add must not take its freed rowid, or the
        // other table would find "its" record again and save over the new one.
        QTest::addRow("%s: the last deleted, then another added", engine) << engine << true;
    }
}

void TestTableShared::editOfRecordDeletedElsewhereFails()
{
    QFETCH(bool, addedAfter);
    const auto registry = this->registry({"a", "b"});
    auto one = openTable(registry->path());
    auto other = openTable(registry->path());
    other->MoveBy(1);
    one->MoveBy(1);
    one->Delete();
    if (addedAfter)
        add(*one, "c");

    const Raised failure = raised([&] { other->Edit(); });
    QCOMPARE(failure.kind, "EDBEngineError");
    QCOMPARE(failure.message, Gone + registry->context());
    QCOMPARE(other->State(), TDataSetState::dsBrowse);
}

void TestTableShared::postOfRecordDeletedElsewhereFails()
{
    const auto registry = this->registry({"a", "b"});
    auto one = openTable(registry->path());
    auto other = openTable(registry->path());
    other->Edit();
    other->Fields[0].setAsString("edited");
    one->Delete();

    const Raised failure = raised([&] { other->ApplyRange(); });
    QCOMPARE(failure.kind, "EDBEngineError");
    QVERIFY2(failure.message.startsWith(Gone), qPrintable(failure.message));
    QCOMPARE(other->State(), TDataSetState::dsEdit); // still pending, mark set
    QCOMPARE(other->Fields[0].AsString(), "edited");
    QCOMPARE(raised([&] { other->First(); }).kind, "EDBEngineError"); // tries again
    other->Cancel();
    QCOMPARE(listing(*other), QStringList{"b"});
    QCOMPARE(registry->names(), QStringList{"b"});
}

void TestTableShared::positionsHoldBetweenCounts_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sql");               // what the other program commits
    QTest::addColumn<QStringList>("beforeCount");   // the names at positions 0 to 3 then
    QTest::addColumn<QStringList>("afterCount");    // the listing after the next count
    QTest::addColumn<QString>("currentAfterCount"); // "c" was current

    const QString del = QStringLiteral(R"(DELETE FROM "table" WHERE Name = '%1')");
    for (const char* engine : {"file", "server"}) {
        QTest::addRow("%s: delete before the current", engine)
            << engine << del.arg("a") << QStringList{GoneMark, "b", "c", "d"}
            << QStringList{"b", "c", "d"} << "c";
        QTest::addRow("%s: delete of the current", engine)
            << engine << del.arg("c") << QStringList{"a", "b", GoneMark, "d"}
            << QStringList{"a", "b", "d"} << "d";
        QTest::addRow("%s: delete after the current", engine)
            << engine << del.arg("d") << QStringList{"a", "b", "c", GoneMark}
            << QStringList{"a", "b", "c"} << "c";
        QTest::addRow("%s: add", engine)
            << engine << R"(INSERT INTO "table" (Name) VALUES ('e'))"
            << QStringList{"a", "b", "c", "d"} << QStringList{"a", "b", "c", "d", "e"} << "c";
        QTest::addRow("%s: change", engine)
            << engine << R"(UPDATE "table" SET Name = 'C' WHERE Name = 'c')"
            << QStringList{"a", "b", "C", "d"} << QStringList{"a", "b", "C", "d"} << "C";
    }
}

// Until the next count, position i names what it named at the count, whatever the other
// program does; the next action reads the values as committed; the count takes it all in.
void TestTableShared::positionsHoldBetweenCounts()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, beforeCount);
    QFETCH(QStringList, afterCount);
    QFETCH(QString, currentAfterCount);
    const auto registry = this->registry({"a", "b", "c", "d"});
    auto table = openTable(registry->path());
    QCOMPARE(listing(*table), QStringList({"a", "b", "c", "d"}));
    QCOMPARE(selectAt(*table, 2), recordFor("c"));

    QCOMPARE(registry->elsewhere(sql), QString());
    table->beginUserAction();
    QStringList seen;
    for (int i = 0; i < 4; ++i)
        seen << nameAt(*table, i);
    QCOMPARE(seen, beforeCount);
    table->First();
    QCOMPARE(table->MoveBy(10), 3); // nothing added shows before the count

    table->First();
    table->MoveBy(2);
    QCOMPARE(table->RecordCount(), afterCount.size());
    QCOMPARE(table->Fields[0].AsString(), currentAfterCount);
    QCOMPARE(listing(*table), afterCount);
}

void TestTableShared::writeOverAnotherProgramsChange_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("save");          // else delete
    QTest::addColumn<QStringList>("others"); // statements of the other programs, in turn
    QTest::addColumn<bool>("readAgain");     // the user is shown the record again first
    QTest::addColumn<QString>("refusal");    // empty: the write goes through

    const QString change = R"(UPDATE "table" SET %1 = 'elsewhere' WHERE id = 3)";
    const QString remove = R"(DELETE FROM "table" WHERE Name = 'c')";
    // "c" is the last record: another program gives its freed id to a new one (the sqlite3
    // shell's plain insert does on a file); only the program and the table tool keep the
    // file's rowid mark, and psql may name any id.
    const QStringList reuse = {remove, R"(INSERT INTO "table" (id, Name) VALUES (3, 'new'))"};
    for (const char* engine : {"file", "server"}) {
        for (const bool save : {true, false}) {
            const char* command = save ? "save" : "delete";
            for (const char* column : {"Name", "Adress", "Rek", "Tel1", "Tel2", "Prim"}) {
                QTest::addRow("%s: %s over a change of %s", engine, command, column)
                    << engine << save << QStringList{change.arg(column)} << false << Changed;
            }
            // A delete finds the wanted state there already: done, without error.
            QTest::addRow("%s: %s over a delete", engine, command)
                << engine << save << QStringList{remove} << false << (save ? Gone : QString());
            QTest::addRow("%s: %s over a reused id", engine, command)
                << engine << save << reuse << false << Changed;
            QTest::addRow("%s: %s after the change was shown", engine, command)
                << engine << save << QStringList{change.arg("Adress")} << true << QString();
        }
    }
}

// The user was shown "c"; other programs commit; the user's save or delete is refused when it
// would overwrite or remove what they committed, and writes nothing.
void TestTableShared::writeOverAnotherProgramsChange()
{
    QFETCH(bool, save);
    QFETCH(QStringList, others);
    QFETCH(bool, readAgain);
    QFETCH(QString, refusal);
    const auto registry = this->registry({"a", "b", "c"});
    auto table = openTable(registry->path());
    QCOMPARE(listing(*table), QStringList({"a", "b", "c"}));
    QCOMPARE(selectAt(*table, 2), recordFor("c"));
    for (const QString& sql : others)
        QCOMPARE(registry->elsewhere(sql), QString());
    const QList<QStringList> before = registry->records();

    table->beginUserAction();
    if (readAgain)
        QCOMPARE(selectAt(*table, 2).at(1), "elsewhere");
    const Raised failure = raised([&] {
        if (save) {
            table->setActive(true);
            table->Edit();
            table->Fields[1].setAsString("mine");
            table->ApplyRange();
        } else {
            table->Delete();
        }
    });
    if (refusal.isEmpty()) {
        QCOMPARE(failure.message, QString());
        QList<QStringList> expected = before;
        if (save)
            expected[2][1] = "mine";
        else if (expected.size() == 3)
            expected.removeAt(2);
        QCOMPARE(registry->records(), expected);
        return;
    }
    QCOMPARE(failure.kind, "EDBEngineError");
    QCOMPARE(failure.message, refusal + registry->context());
    QCOMPARE(registry->records(), before);
    table->Cancel(); // as the windows' pending-record guard does
    QCOMPARE(table->State(), TDataSetState::dsBrowse);
    QCOMPARE(listing(*table), registry->names());
}

void TestTableShared::writeActsOnWhatWasShown_data()
{
    // What happens after the user was shown "c", the last of "a", "b", "c": a failed pick of
    // it (after "b" was shown), its rowid freed and handed out again, another registry copied
    // over the file in place, the file truncated and put back. The copy and the truncation are a
    // file's alone: a server registry is not in the file.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("happening");
    QTest::addColumn<bool>("save");         // else delete
    QTest::addColumn<QString>("refusal");   // empty: the write goes through
    QTest::addColumn<QStringList>("names"); // stored before the write
    const QStringList abc = {"a", "b", "c"};
    const QStringList abNew = {"a", "b", "new"};
    for (const bool save : {true, false}) {
        const char* command = save ? "save" : "delete";
        for (const char* engine : {"file", "server"}) {
            QTest::addRow("%s: %s after a failed pick", engine, command)
                << engine << "failed pick" << save << NotRead << abc;
            // Another copy deletes "c" and a third adds, or the tool imports: neither takes its
            // id, so a pick of "c" finds it gone, never "new"; a delete of it counts as done.
            for (const char* adder : {"another copy", "import"}) {
                QTest::addRow("%s: %s after %s took a freed id", engine, command, adder)
                    << engine << adder << save << (save ? NotRead : QString()) << abNew;
            }
        }
        QTest::addRow("file: %s after a copy over the file", command)
            << "file"
            << "copy over" << save << Changed << QStringList{"x", "y", "z"};
        QTest::addRow("file: %s after the file was truncated and put back", command)
            << "file"
            << "truncated" << save << QString() << abc;
    }
}

void TestTableShared::writeActsOnWhatWasShown()
{
    QFETCH(QString, happening);
    QFETCH(bool, save);
    QFETCH(QString, refusal);
    QFETCH(QStringList, names);
    const auto registry = this->registry({"a", "b", "c"});
    const QString path = registry->path();
    const QString other = registry->dir() + "/other.db";
    if (happening == "copy over") {
        createTableFile(other, {"x", "y", "z"});
        // Made the same way, so the engine's change counter is the same in both.
        QCOMPARE(changeCounter(other), changeCounter(path));
    }
    auto table = openTable(path);
    QCOMPARE(listing(*table), QStringList({"a", "b", "c"}));
    QCOMPARE(selectAt(*table, happening == "failed pick" ? 1 : 2),
             recordFor(happening == "failed pick" ? "b" : "c"));

    table->beginUserAction();
    if (happening == "failed pick") {
        const auto holder = registry->hold();
        const Raised failure = raised([&] { selectAt(*table, 2); });
        QVERIFY2(failure.message.startsWith(registry->lockedText()), qPrintable(failure.message));
    } else if (happening == "another copy" || happening == "import") {
        {
            auto deleter = openTable(path);
            deleter->MoveBy(2);
            deleter->Delete();
        }
        if (happening == "import") {
            const QString csv = registry->dir() + "/new.csv";
            QFile file(csv);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Name;Adress;Rek;Tel1;Tel2;Prim\r\nnew;;;;;\r\n");
            file.close();
            QCOMPARE(registry::importCsv(path, csv, [](const QString&) {}), qint64{1});
        } else {
            add(*openTable(path), "new"); // opened after the delete: it never saw "c"
        }
        QCOMPARE(nameAt(*table, 2), GoneMark);
    } else if (happening == "copy over") {
        QThread::msleep(20); // file times are coarse; a user's copy comes later still
        overwriteInPlace(path, contents(other));
    } else {
        const QByteArray kept = contents(path);
        QVERIFY(QFile::resize(path, 0));
        QVERIFY(!raised([&] { selectAt(*table, 2); }).kind.isEmpty());
        overwriteInPlace(path, kept);
        table->beginUserAction();
        QCOMPARE(selectAt(*table, 2), recordFor("c"));
    }
    QCOMPARE(registry->names(), names);
    const QList<QStringList> before = registry->records();

    table->beginUserAction();
    const Raised failure = raised([&] { saveOrDelete(*table, save); });
    QList<QStringList> expected = before;
    if (refusal.isEmpty()) {
        QCOMPARE(failure.message, QString());
        const qsizetype shown = names.indexOf("c");
        if (save)
            expected[shown][1] = "mine";
        else if (shown >= 0)
            expected.removeAt(shown);
    } else {
        QCOMPARE(failure.kind, "EDBEngineError");
        QCOMPARE(failure.message, refusal + registry->context());
    }
    QCOMPARE(registry->records(), expected);
    table->Cancel(); // as the windows' pending-record guard does
    QCOMPARE(listing(*table), registry->names());
}

// Another program deletes the highest record; this copy, which still lists it, adds: the new
// record goes above it; deleted by this copy, its id is not given again either.
void TestTableShared::noIdIsHandedOutTwice()
{
    const auto registry = this->registry({"Alpha", "Beta", "Gamma"});
    const auto table = openTable(registry->path());
    QCOMPARE(table->RecordCount(), 3);
    const QString highest = registry->elsewhere(R"(SELECT max(id) FROM "table")");
    QCOMPARE(registry->elsewhere(R"(DELETE FROM "table" WHERE Name = 'Gamma')"), QString());
    table->beginUserAction();
    add(*table, "Delta");
    const QString delta = registry->elsewhere(R"(SELECT id FROM "table" WHERE Name = 'Delta')");
    QVERIFY2(delta.toLongLong() > highest.toLongLong(), qPrintable(delta + " " + highest));
    table->beginUserAction();
    QCOMPARE(table->RecordCount(), 3);
    table->First();
    table->MoveBy(2);
    table->Delete();
    table->beginUserAction();
    add(*table, "Epsilon");
    const QString epsilon = registry->elsewhere(R"(SELECT id FROM "table" WHERE Name = 'Epsilon')");
    QVERIFY2(epsilon.toLongLong() > delta.toLongLong(), qPrintable(epsilon + " " + delta));
}

void TestTableShared::failuresDescribedInRussian_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text"); // before the context lines
    for (const char* engine : {"file", "server"}) {
        QTest::addRow("%s: locked", engine)
            << engine << "locked"
            << "другая программа сейчас работает с таблицей; повторите через несколько секунд";
        QTest::addRow("%s: deleted elsewhere", engine)
            << engine << "gone"
            << "запись удалена другой программой; нажмите «Открыть базу», чтобы обновить список";
        QTest::addRow("%s: changed elsewhere", engine)
            << engine << "changed"
            << "запись изменена другой программой после того, как была показана; выберите её в "
               "списке ещё раз";
        QTest::addRow("%s: not read", engine)
            << engine << "not read"
            << "запись не удалось прочитать, её значения не показаны; выберите её в списке ещё "
               "раз";
    }
    // The rest are a file's own failures, and its engine's codes; the server's are said by
    // their SQLSTATE (tst_table_server).
    QTest::newRow("file: file deleted")
        << "file"
        << "moved"
        << "файл таблицы удалён, переименован или заменён другой "
           "программой; нажмите «Открыть базу», чтобы прочитать его "
           "заново";
    QTest::newRow("file: damaged")
        << "file"
        << "damaged"
        << "файл таблицы повреждён или не является таблицей; проверьте его "
           "командой «lorven-table check» и восстановите из резервной копии "
           "командой «lorven-table restore»";
    QTest::newRow("file: left in WAL mode under a copy")
        << "file"
        << "wal"
        << "другая программа перевела файл таблицы в режим журнала WAL, пока с ним работали "
           "другие программы; файл вернётся в обычный режим, когда они его закроют: закройте "
           "другие копии Lorven и ту программу, затем повторите";
    // A rule of the file's own schema: the engine's text says which, the Russian what to do.
    QTest::newRow("file: refused by the file's schema")
        << "file"
        << "constraint"
        << "CHECK constraint failed: Tel2 <> 'refuse'\nтаблица не приняла эти значения: их "
           "запрещает правило, заданное в ней самой; измените значения и повторите";
    // These cannot be brought about here (the suites may run as root, on a roomy disk, with one
    // connection to a file): the engine's codes stand for them.
    QTest::newRow("file: read-only")
        << "file"
        << "code " + QString::number(SQLITE_READONLY)
        << "файл таблицы можно только читать; проверьте права на файл и на "
           "его папку";
    QTest::newRow("file: disk full") << "file"
                                     << "code " + QString::number(SQLITE_FULL)
                                     << "на диске не хватает места; освободите место и повторите";
    QTest::newRow("file: locked in this program")
        << "file"
        << "code " + QString::number(SQLITE_LOCKED_SHAREDCACHE)
        << "другая программа сейчас работает с таблицей; повторите через несколько секунд";
    QTest::newRow("file: moved under a write")
        << "file"
        << "code " + QString::number(SQLITE_READONLY_DBMOVED)
        << "файл таблицы удалён, переименован или заменён другой программой; нажмите «Открыть "
           "базу», чтобы прочитать его заново";
    QTest::newRow("file: disk failed")
        << "file"
        << "code " + QString::number(SQLITE_IOERR_WRITE)
        << "не удалось прочитать или записать файл таблицы: сбой диска "
           "или сетевой папки; проверьте диск или подключение к сети и "
           "повторите";
    QTest::newRow("file: out of memory")
        << "file"
        << "code " + QString::number(SQLITE_NOMEM)
        << "не хватает памяти; закройте другие программы и повторите";
    // Nor a server's full disk, or a standby that can only be read: their SQLSTATEs stand
    // for them, and the advice is the server's administrator, not this computer's disk.
    QTest::newRow("server: disk full")
        << "server"
        << "sqlstate 53100"
        << "серверу реестра не хватает места на диске или памяти; сообщите об этом "
           "администратору сервера и повторите позже";
    QTest::newRow("server: a standby, read only")
        << "server"
        << "sqlstate 25006"
        << "сервер реестра позволяет этому пользователю только читать реестр (или сам работает "
           "только на чтение); попросите администратора сервера разрешить изменения";
    QTest::newRow("file: a rarer failure")
        << "file"
        << "code " + QString::number(SQLITE_MISMATCH)
        << "engine's\nядро базы данных не выполнило действие; повторите, а если ошибка не "
           "пройдёт, проверьте файл командой «lorven-table check»";
}

// Under a Russian locale each common failure says in Russian what happened and what to do;
// the file's line stays as it is.
void TestTableShared::failuresDescribedInRussian()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    const auto registry = this->registry({"a", "b", "c"});
    const QString path = registry->path();
    auto table = openTable(path);
    QCOMPARE(selectAt(*table, 2), recordFor("c"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const auto english = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });

    if (kind.startsWith("code ")) {
        const int code = kind.section(' ', 1).toInt();
        QCOMPARE(describeFailure(failureOf(code).value_or(TableFailure::Engine), "engine's"), text);
        return;
    }
    if (kind.startsWith("sqlstate ")) {
        const QByteArray state = kind.section(' ', 1).toLatin1();
        QCOMPARE(describeFailure(serverFailureOf(state).value_or(TableFailure::Server), "server's"),
                 text);
        return;
    }
    Raised failure;
    table->beginUserAction();
    if (kind == "locked") {
        const auto holder = registry->hold();
        failure = raised([&] { table->Delete(); });
    } else if (kind == "gone" || kind == "changed") {
        QCOMPARE(registry->elsewhere(kind == "gone"
                                         ? R"(DELETE FROM "table" WHERE id = 3)"
                                         : R"(UPDATE "table" SET Tel2 = '2' WHERE id = 3)"),
                 QString());
        failure = raised([&] { saveOrDelete(*table, true); });
    } else if (kind == "not read") {
        QCOMPARE(registry->elsewhere(R"(DELETE FROM "table" WHERE id = 3)"), QString());
        QVERIFY(!raised([&] { selectAt(*table, 2); }).kind.isEmpty());
        failure = raised([&] { saveOrDelete(*table, true); });
    } else if (kind == "wal") {
        setJournalMode(path, "WAL");
        QCOMPARE(table->RecordCount(), 3); // this copy goes on in WAL mode
        failure = raised([&] { makeTable(path)->setActive(true); });
    } else if (kind == "constraint") {
        elsewhere(path, R"(CREATE TABLE t2 AS SELECT * FROM "table"; DROP TABLE "table"; )"
                        R"(CREATE TABLE "table" (id INTEGER PRIMARY KEY, Name VARCHAR(50), )"
                        R"(Adress VARCHAR(50), Rek TEXT, Tel1 VARCHAR(50), )"
                        R"(Tel2 VARCHAR(50) CHECK (Tel2 <> 'refuse'), Prim TEXT); )"
                        R"(INSERT INTO "table" SELECT * FROM t2; DROP TABLE t2)");
        table->beginUserAction();
        table->Edit();
        table->Fields[4].setAsString("refuse");
        failure = raised([&] { table->ApplyRange(); });
        table->Cancel();
    } else if (kind == "moved") {
        QVERIFY(QFile::remove(path));
        failure = raised([&] { selectAt(*table, 2); });
    } else {
        overwriteInPlace(path, QByteArray(4096, 'x'));
        table->Close();
        failure = raised([&] { table->setActive(true); });
    }
    QCOMPARE(failure.kind, "EDBEngineError");
    QCOMPARE(failure.message, text + registry->context());
}

void TestTableShared::fileDamagedUnderTheTable_data()
{
    QTest::addColumn<QString>("damage");     // "truncate N" (-1: half), "delete", "replace"
    QTest::addColumn<QString>("countFails"); // RecordCount's message begins so; empty: any
    // A file replaced by a rename is opened again at the next action: the count lists it.

    const QString moved = QStringLiteral("the table file was deleted, renamed or replaced");
    QTest::newRow("truncated to nothing") << "truncate 0"
                                          << "no such table";
    QTest::newRow("truncated inside the header") << "truncate 50"
                                                 << "database disk image is malformed";
    QTest::newRow("truncated to half") << "truncate -1" << QString();
    QTest::newRow("deleted") << "delete" << moved;
    QTest::newRow("replaced") << "replace" << QString();
}

// Another program cuts, deletes or replaces the file under an open table: every operation
// either works or fails with the engine's error naming the file; nothing crashes.
void TestTableShared::fileDamagedUnderTheTable()
{
    QFETCH(QString, damage);
    QFETCH(QString, countFails);
    QStringList names;
    for (int i = 0; i < 600; ++i) // several pages
        names << QStringLiteral("r%1").arg(i);
    TableFixture fixture(names);
    auto table = openTable(fixture.path());
    QCOMPARE(listing(*table).size(), 600);
    QFile file(fixture.path());
    if (damage.startsWith("truncate")) {
        const qint64 size = damage.section(' ', 1).toLongLong();
        QVERIFY(file.resize(size < 0 ? file.size() / 2 : size));
    } else if (damage == "delete") {
        QVERIFY(file.remove());
    } else {
        const QString other = fixture.path() + ".new";
        createTableFile(other, {"x"});
        QVERIFY(std::rename(qPrintable(other), qPrintable(fixture.path())) == 0);
    }

    QStringList unclear; // failures that are not the engine's error naming the file
    const auto check = [&](const char* what, auto&& action) {
        const Raised failure = raised(action);
        if (!failure.kind.isEmpty() && (failure.kind != "EDBEngineError" ||
                                        !failure.message.endsWith("\nFile: " + fixture.path())))
            unclear << QString::fromLatin1(what) + ": " + failure.kind + ": " + failure.message;
        return failure;
    };
    table->beginUserAction();
    const Raised count = check("count", [&] { table->RecordCount(); });
    if (!countFails.isEmpty())
        QVERIFY2(count.message.startsWith(countFails), qPrintable(count.message));
    for (int i = 0; i < 600; i += 97) {
        table->beginUserAction();
        check("read", [&] { selectAt(*table, i); });
    }
    check("save", [&] {
        table->Edit();
        table->Fields[1].setAsString("mine");
        table->ApplyRange();
    });
    table->Cancel();
    check("add", [&] {
        table->Insert();
        table->Fields[0].setAsString("added");
        table->ApplyRange();
    });
    table->Cancel();
    check("delete", [&] { table->Delete(); });
    table->Close();
    QVERIFY2(unclear.isEmpty(), qPrintable(unclear.join('\n')));
}

void TestTableShared::pendingEditHoldsNoLock()
{
    const auto registry = this->registry({"a"});
    auto one = openTable(registry->path());
    auto other = openTable(registry->path());
    one->Edit();
    one->Fields[0].setAsString("edited");
    QElapsedTimer timer;
    timer.start();
    add(*other, "b"); // would wait and fail if the edit held a lock
    QVERIFY(timer.elapsed() < 1000);
    one->ApplyRange();
    QCOMPARE(registry->names(), QStringList({"edited", "b"}));
}

void TestTableShared::lockHeldElsewhereFailsPost()
{
    TableFixture fixture({"a"});
    auto table = openTable(fixture.path());
    table->Insert();
    table->Fields[0].setAsString("waiting");
    {
        SQLite::Database holder(fixture.path().toStdString(), SQLite::OPEN_READWRITE);
        holder.exec("BEGIN EXCLUSIVE");
        QElapsedTimer timer;
        timer.start();
        int code = 0;
        try {
            table->ApplyRange();
        } catch (const EDBEngineError& error) {
            code = error.errorCode();
            QCOMPARE(error.message(), "database is locked\nFile: " + fixture.path());
        }
        QCOMPARE(code & 0xff, SQLITE_BUSY);
        QVERIFY(timer.elapsed() < 5000);
        QCOMPARE(table->State(), TDataSetState::dsInsert);
        QCOMPARE(table->Fields[0].AsString(), "waiting");
        holder.exec("ROLLBACK"); // before any connection of this process closes the file
    }
    table->ApplyRange();
    QCOMPARE(storedNames(fixture.path()), QStringList({"a", "waiting"}));
}

void TestTableShared::rowidsNeverHandedOutAgainWhenAnOlderFileComesBack_data()
{
    QTest::addColumn<QString>("adder");     // "copy": a running copy adds; else the tool imports
    QTest::addColumn<QString>("comesBack"); // how the backup made before the adds comes back
    QTest::addColumn<bool>("copyActs");     // the running copy acts before the next add
    QTest::newRow("import, restore, import") << "import"
                                             << "restore" << false;
    QTest::newRow("copy adds, restore, another copy adds") << "copy"
                                                           << "restore" << false;
    QTest::newRow("copy adds, file lost and restored") << "copy"
                                                       << "lost and restored" << true;
    QTest::newRow("copy adds, backup copied over in place") << "copy"
                                                            << "copied over" << true;
    QTest::newRow("copy adds, backup renamed over") << "copy"
                                                    << "renamed over" << true;
    // The copy's first look finds the file locked by another program: it writes its mark at
    // the next action.
    QTest::newRow("copy adds, backup copied over, then a lock") << "copy"
                                                                << "copied over, locked" << true;
}

// A backup put back, however it comes back, never makes a rowid handed out since count as free:
// another copy would show or save another organization under a listed name.
void TestTableShared::rowidsNeverHandedOutAgainWhenAnOlderFileComesBack()
{
    QFETCH(QString, adder);
    QFETCH(QString, comesBack);
    QFETCH(bool, copyActs);
    QStringList names;
    for (int i = 1; i <= 50; ++i)
        names << QStringLiteral("r%1").arg(i);
    TableFixture fixture(names);
    const QString path = fixture.path();
    const QString backup = registry::backup(path, registry::defaultBackupFolder(path), 0).path;

    auto running = openTable(path);
    QCOMPARE(listing(*running).size(), 50);
    const QStringList firstAdds =
        adder == "copy" ? QStringList{"mine"} : QStringList{"i1", "i2", "i3", "i4", "i5"};
    if (adder == "copy")
        add(*running, "mine");
    else
        import(path, firstAdds);
    qint64 handedOut = 0;
    for (const QString& name : firstAdds)
        handedOut = std::max(handedOut, rowidOf(path, name));
    QCOMPARE(handedOut, 50 + firstAdds.size());

    if (comesBack == "restore") {
        registry::restore(backup, path);
    } else if (comesBack == "lost and restored") {
        QVERIFY(QFile::remove(path));
        registry::restore(backup, path);
    } else if (comesBack.startsWith("copied over")) {
        QThread::msleep(20); // file times are coarse; a user's copy comes later still
        overwriteInPlace(path, contents(backup));
    } else {
        QVERIFY(QFile::copy(backup, path + ".new"));
        QVERIFY(std::rename(qPrintable(path + ".new"), qPrintable(path)) == 0);
    }
    QCOMPARE(storedNames(path), names);
    if (comesBack.endsWith("locked")) {
        SQLite::Database holder(path.toStdString(), SQLite::OPEN_READWRITE);
        holder.exec("BEGIN IMMEDIATE");
        running->beginUserAction();
        QCOMPARE(nameAt(*running, 0), "r1");
        holder.exec("ROLLBACK");
    }
    if (copyActs) {
        running->beginUserAction();
        QCOMPARE(nameAt(*running, 0), "r1");
    }

    const QStringList nextAdds =
        adder == "copy" ? QStringList{"theirs"} : QStringList{"j1", "j2", "j3", "j4", "j5"};
    if (adder == "copy")
        add(*openTable(path), "theirs");
    else
        import(path, nextAdds);
    for (const QString& name : nextAdds)
        QVERIFY2(rowidOf(path, name) > handedOut, qPrintable(name));
    if (adder != "copy")
        return;

    // The running copy's own record is gone; its save never lands on the newcomer.
    running->beginUserAction();
    QCOMPARE(nameAt(*running, 50), GoneMark);
    const QList<QStringList> before = storedRecords(path);
    running->beginUserAction();
    const Raised failure = raised([&] { saveOrDelete(*running, true); });
    QCOMPARE(failure.kind, "EDBEngineError");
    QCOMPARE(storedRecords(path), before);
}

// The file's header keeps 32 bits of the mark: once a rowid beyond them is deleted, a new
// record still goes above every rowid the header can name.
void TestTableShared::rowidMarkBeyondTheHeadersBits()
{
    TableFixture fixture({"a"});
    elsewhere(fixture.path(), R"(INSERT INTO "table" (rowid, Name) VALUES (3000000000, 'far'))");
    {
        auto table = openTable(fixture.path());
        QCOMPARE(listing(*table), QStringList({"a", "far"}));
        table->First();
        table->MoveBy(1);
        QCOMPARE(table->Fields[0].AsString(), "far");
        table->Delete();
    }
    add(*openTable(fixture.path()), "next");
    QVERIFY(rowidOf(fixture.path(), "next") > std::numeric_limits<qint32>::max());
}

void TestTableShared::folderRenamedOrSwappedUnderTheTable_data()
{
    QTest::addColumn<bool>("swapped"); // a new folder of the old name holds a backup
    QTest::newRow("renamed") << false;
    QTest::newRow("swapped") << true;
}

// Two copies opened "table.db" in their working directory, reg/; then `mv reg reg-old`, and
// for a swap `mkdir reg; cp backup.db reg/table.db`. The path they opened no longer leads to
// the file they hold: the next action says so, or reads the file now there, and nothing is
// written into reg-old/table.db.
void TestTableShared::folderRenamedOrSwappedUnderTheTable()
{
    QFETCH(bool, swapped);
    const QTemporaryDir base;
    const QString reg = base.filePath("reg");
    const QString old = base.filePath("reg-old");
    QVERIFY(QDir().mkdir(reg));
    createTableFile(reg + "/table.db", {"a", "b", "c"});
    QVERIFY(QFile::copy(reg + "/table.db", base.filePath("backup.db")));
    const QString home = QDir::currentPath();
    const auto back = qScopeGuard([&] { QDir::setCurrent(home); });
    QVERIFY(QDir::setCurrent(reg));
    auto one = openTable("table.db");
    auto two = openTable("table.db");
    QCOMPARE(listing(*one), QStringList({"a", "b", "c"}));
    QCOMPARE(listing(*two), QStringList({"a", "b", "c"}));
    QCOMPARE(selectAt(*one, 0), recordFor("a"));

    QVERIFY(QDir().rename(reg, old));
    if (swapped) {
        QVERIFY(QDir().mkdir(reg));
        QVERIFY(QFile::copy(base.filePath("backup.db"), reg + "/table.db"));
    }
    const QByteArray left = contents(old + "/table.db");

    one->beginUserAction();
    const Raised saved = raised([&] { saveOrDelete(*one, true); });
    one->Cancel();
    two->beginUserAction();
    const Raised added = raised([&] { add(*two, "d"); });
    two->Cancel();
    if (swapped) {
        QCOMPARE(saved.message, QString());
        QCOMPARE(added.message, QString());
        QList<QStringList> expected = {
            recordFor("a"), recordFor("b"), recordFor("c"), {"d", "", "", "", "", ""}};
        expected[0][1] = "mine";
        QCOMPARE(storedRecords(reg + "/table.db"), expected);
    } else {
        const QString moved = "the table file was deleted, renamed or replaced";
        QVERIFY2(saved.message.startsWith(moved), qPrintable(saved.message));
        QVERIFY2(added.message.startsWith(moved), qPrintable(added.message));
        QVERIFY2(added.message.endsWith("File: " + reg + "/table.db"), qPrintable(added.message));
        one->beginUserAction(); // and at every action after, while reg/table.db is not there
        const Raised again = raised([&] { selectAt(*one, 1); });
        QVERIFY2(again.message.startsWith(moved), qPrintable(again.message));
    }
    QCOMPARE(contents(old + "/table.db"), left);
}

// Another program switches the file to a write-ahead log while two copies have it open, and
// they go on in it. A third copy cannot switch it back while they do: it says why, and no
// restore truncates the file under them; the last of them to close switches it back.
void TestTableShared::walLeftByAnotherProgramWhileCopiesRun()
{
    TableFixture fixture({"a", "b"});
    const QString path = fixture.path();
    const QString backup = fixture.dir() + "/backup.db";
    createTableFile(backup, {"x"});
    const auto journalMode = [&] { return contents(path).mid(18, 2); }; // 1 1, or 2 2 for WAL
    auto one = openTable(path);
    auto two = openTable(path);
    setJournalMode(path, "WAL");
    one->beginUserAction();
    QCOMPARE(one->RecordCount(), 2);
    two->beginUserAction();
    QCOMPARE(two->RecordCount(), 2);

    auto third = makeTable(path);
    int code = 0;
    try {
        third->setActive(true);
    } catch (const EDBEngineError& error) {
        code = error.errorCode();
        QVERIFY2(error.message().startsWith("the file was switched to a write-ahead log (WAL) by "
                                            "another program while other programs have it open"),
                 qPrintable(error.message()));
    }
    QCOMPARE(code, ForeignWalCode);
    QVERIFY_THROWS_EXCEPTION(registry::RegistryError, registry::restore(backup, path));
    QCOMPARE(storedNames(path), QStringList({"a", "b"}));

    one->beginUserAction();
    add(*one, "c");
    two->beginUserAction();
    QCOMPARE(two->RecordCount(), 3);
    // A checkpoint writes the table file without a commit: no copy over it.
    QThread::msleep(20); // file times are coarse
    elsewhere(path, "PRAGMA wal_checkpoint");
    two->beginUserAction();
    QCOMPARE(listing(*two), QStringList({"a", "b", "c"}));
    one.reset();
    QCOMPARE(journalMode(), QByteArray("\x02\x02"));
    two.reset();
    QCOMPARE(journalMode(), QByteArray("\x01\x01"));
    third->setActive(true);
    QCOMPARE(listing(*third), QStringList({"a", "b", "c"}));
}

QTEST_GUILESS_MAIN(TestTableShared)
#include "tst_table_shared.moc"
