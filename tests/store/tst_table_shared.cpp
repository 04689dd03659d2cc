// Two connections on one file: another program's changes, deletions and locks.
#include "TableFixture.h"

#include <QElapsedTimer>
#include <QTest>
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

namespace {

const QString Gone = QStringLiteral("record not found: it was deleted by another program");

void add(TTable& table, const QString& name)
{
    table.Insert();
    table.Fields[0].setAsString(name);
    table.ApplyRange();
}

// Sets the file's journal mode; the change watch must see foreign commits in either.
void setJournalMode(const QString& path, const QString& mode)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(QStringLiteral("PRAGMA journal_mode = %1").arg(mode).toStdString());
}

} // namespace

class TestTableShared : public QObject
{
    Q_OBJECT

private slots:
    void changesShowAtNextCheck_data();
    void changesShowAtNextCheck();
    void currentRecordFoundAgainAfterReload();
    void changeBeforeFirstMoveShows();
    void editOfRecordDeletedElsewhereFails_data();
    void editOfRecordDeletedElsewhereFails();
    void postOfRecordDeletedElsewhereFails();
    void deleteOfRecordDeletedElsewhereCountsAsDone();
    void pendingEditHoldsNoLock();
    void lockHeldElsewhereFailsPost();
};

void TestTableShared::changesShowAtNextCheck_data()
{
    QTest::addColumn<QString>("journal");
    QTest::newRow("rollback journal") << "DELETE";
    QTest::newRow("WAL") << "WAL";
}

void TestTableShared::changesShowAtNextCheck()
{
    QFETCH(QString, journal);
    TableFixture fixture({"a", "b", "c"});
    setJournalMode(fixture.path(), journal);
    auto one = openTable(fixture.path());
    auto other = openTable(fixture.path());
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
    other->First(); // drops the cached old value
    QCOMPARE(other->Fields[0].AsString(), "A");
}

void TestTableShared::currentRecordFoundAgainAfterReload()
{
    TableFixture fixture({"a", "b", "c", "d"});
    auto one = openTable(fixture.path());
    auto other = openTable(fixture.path());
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
    TableFixture fixture(names);
    auto one = openTable(fixture.path());
    auto other = openTable(fixture.path());
    other->Delete(); // "r0", current for both
    add(*other, "late");

    QCOMPARE(one->RecordCount(), 600);
    QCOMPARE(one->Fields[0].AsString(), "r1"); // the record now at the current one's place
    QCOMPARE(listing(*one), names.mid(1) << "late");
}

void TestTableShared::editOfRecordDeletedElsewhereFails_data()
{
    QTest::addColumn<bool>("addedAfter");
    QTest::newRow("deleted") << false;
    // The deleted record was the last: the next add must not take its freed rowid, or the
    // other table would find "its" record again and save over the new one.
    QTest::newRow("the last deleted, then another added") << true;
}

void TestTableShared::editOfRecordDeletedElsewhereFails()
{
    QFETCH(bool, addedAfter);
    TableFixture fixture({"a", "b"});
    auto one = openTable(fixture.path());
    auto other = openTable(fixture.path());
    other->MoveBy(1);
    one->MoveBy(1);
    one->Delete();
    if (addedAfter)
        add(*one, "c");

    const Raised failure = raised([&] { other->Edit(); });
    QCOMPARE(failure.kind, "EDBEngineError");
    QCOMPARE(failure.message, Gone + "\nFile: " + fixture.path());
    QCOMPARE(other->State(), TDataSetState::dsBrowse);
}

void TestTableShared::postOfRecordDeletedElsewhereFails()
{
    TableFixture fixture({"a", "b"});
    auto one = openTable(fixture.path());
    auto other = openTable(fixture.path());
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
    QCOMPARE(storedNames(fixture.path()), QStringList{"b"});
}

void TestTableShared::deleteOfRecordDeletedElsewhereCountsAsDone()
{
    TableFixture fixture({"a", "b", "c", "d"});
    auto one = openTable(fixture.path());
    auto other = openTable(fixture.path());
    one->MoveBy(1);
    other->MoveBy(1);
    one->Delete(); // "b", while the other has not looked again
    QCOMPARE(raised([&] { other->Delete(); }).message, QString());
    QCOMPARE(other->Fields[0].AsString(), "c");
    QCOMPARE(listing(*other), QStringList({"a", "c", "d"}));

    other->First();
    other->MoveBy(1);
    other->Edit(); // "c"
    one->First();
    one->MoveBy(1);
    one->Delete();
    QCOMPARE(other->RecordCount(), 2); // has seen the deletion, the edit still pending
    QCOMPARE(raised([&] { other->Delete(); }).message, QString());
    QCOMPARE(other->State(), TDataSetState::dsBrowse);
    QCOMPARE(other->Fields[0].AsString(), "d");
    // A delete that changed nothing must not hide the next foreign commit.
    add(*one, "e");
    QCOMPARE(listing(*other), QStringList({"a", "d", "e"}));
}

void TestTableShared::pendingEditHoldsNoLock()
{
    TableFixture fixture({"a"});
    auto one = openTable(fixture.path());
    auto other = openTable(fixture.path());
    one->Edit();
    one->Fields[0].setAsString("edited");
    QElapsedTimer timer;
    timer.start();
    add(*other, "b"); // would wait and fail if the edit held a lock
    QVERIFY(timer.elapsed() < 1000);
    one->ApplyRange();
    QCOMPARE(storedNames(fixture.path()), QStringList({"edited", "b"}));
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

QTEST_GUILESS_MAIN(TestTableShared)
#include "tst_table_shared.moc"
