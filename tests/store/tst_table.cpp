// Navigation, modes, field values, delete and close of one table on its own file.
#include "tests/support/TableFixture.h"

#include <QTest>
#include <SQLiteCpp/Database.h>
#include <climits>

namespace {

const QString ClosedText =
    QStringLiteral("Table1: Cannot perform this operation on a closed dataset");

QStringList names(int count)
{
    QStringList result;
    for (int i = 0; i < count; ++i)
        result << QStringLiteral("r%1").arg(i);
    return result;
}

// The current record's six values.
QStringList current(const TTable& table)
{
    QStringList values;
    for (int i = 0; i < table.Fields.Count(); ++i)
        values << table.Fields[i].AsString();
    return values;
}

void writeRecord(TTable& table, const QStringList& values)
{
    for (int i = 0; i < values.size(); ++i) {
        if (table.Fields[i].DataType() == TFieldType::ftMemo)
            table.Fields[i].Assign(values[i]);
        else
            table.Fields[i].setAsString(values[i]);
    }
}

} // namespace

class TestTable : public QObject
{
    Q_OBJECT

private slots:
    void navigation_data();
    void navigation();
    void openingLeavesFirstRecordCurrent();
    void commandsBeforeFirstMove_data();
    void commandsBeforeFirstMove();

    void applyRangeStoresOnlyChangedRecords();
    void insertWhileChangedRecordPendingStoresItFirst();
    void editOnEmptyTableStartsInsert();
    void editInEditModeKeepsPendingRecord();
    void addAndSaveLeaveStoredRecordCurrent();
    void cancelDropsPendingRecord_data();
    void cancelDropsPendingRecord();
    void fieldWriteOutsideEditFails();

    void stringWriteKeepsFirstCharacters_data();
    void stringWriteKeepsFirstCharacters();
    void memoRoundTrip_data();
    void memoRoundTrip();
    void nullReadsAsEmpty();

    void deleteMovesToNeighbour_data();
    void deleteMovesToNeighbour();
    void deleteOnEmptyTableFails();

    void closedTableRefusesOperations_data();
    void closedTableRefusesOperations();
    void closeDropsPendingRecord();
    void activateKeepsOrReopens();
    void destructionDropsPendingRecord();
};

void TestTable::navigation_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<QList<int>>("moves"); // MoveBy distances after First
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bof");
    QTest::addColumn<bool>("eof");

    using L = QList<int>;
    QTest::newRow("empty, First") << 0 << L{} << L{} << "" << true << true;
    QTest::newRow("empty, forward") << 0 << L{3} << L{0} << "" << true << true;
    QTest::newRow("empty, backward") << 0 << L{-3} << L{0} << "" << true << true;
    QTest::newRow("one, First") << 1 << L{} << L{} << "r0" << true << false;
    QTest::newRow("one, forward meets the end") << 1 << L{1} << L{0} << "r0" << false << true;
    QTest::newRow("three, MoveBy(2)") << 3 << L{2} << L{2} << "r2" << false << false;
    QTest::newRow("three, MoveBy(5)") << 3 << L{5} << L{2} << "r2" << false << true;
    QTest::newRow("three, MoveBy(-1) after First") << 3 << L{-1} << L{0} << "r0" << true << false;
    QTest::newRow("three, MoveBy(0)") << 3 << L{0} << L{0} << "r0" << true << false;
    QTest::newRow("three, back from middle") << 3 << L{1, -1} << L{1, -1} << "r0" << false << false;
    QTest::newRow("three, back past first") << 3 << L{1, -3} << L{1, -1} << "r0" << true << false;
    QTest::newRow("three, back from last") << 3 << L{2, -1} << L{2, -1} << "r1" << false << false;
    QTest::newRow("three, forward at last") << 3 << L{5, 1} << L{2, 0} << "r2" << false << true;
    QTest::newRow("three, back after end") << 3 << L{5, -2} << L{2, -2} << "r0" << false << false;
    QTest::newRow("three, extreme distances")
        << 3 << L{INT_MAX, INT_MIN} << L{2, -2} << "r0" << true << false;
}

void TestTable::navigation()
{
    QFETCH(int, records);
    QFETCH(QList<int>, moves);
    QFETCH(QList<int>, steps);
    QFETCH(QString, name);
    QFETCH(bool, bof);
    QFETCH(bool, eof);

    TableFixture fixture(names(records));
    auto table = openTable(fixture.path());
    table->First();
    QList<int> made;
    for (int distance : moves)
        made << table->MoveBy(distance);
    QCOMPARE(made, steps);
    QCOMPARE(table->Fields[0].AsString(), name);
    QCOMPARE(table->Bof(), bof);
    QCOMPARE(table->Eof(), eof);
    QCOMPARE(table->RecordCount(), records);
    QCOMPARE(table->State(), TDataSetState::dsBrowse);
}

void TestTable::openingLeavesFirstRecordCurrent()
{
    // More than one block of cached records, and a listing long enough to read ahead in
    // several runs of growing length.
    TableFixture fixture(names(3000));
    auto table = openTable(fixture.path());
    QCOMPARE(table->State(), TDataSetState::dsBrowse);
    QVERIFY(table->Bof());
    QCOMPARE(current(*table), recordFor("r0"));
    QCOMPARE(listing(*table), names(3000));
}

void TestTable::commandsBeforeFirstMove_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("after"); // current name afterwards
    QTest::addColumn<QStringList>("left");

    const QStringList all = names(600);
    QTest::newRow("MoveBy") << QStringList{"MoveBy"} << "r400" << all;
    QTest::newRow("Insert") << QStringList{"Insert"} << "added" << all + QStringList{"added"};
    QTest::newRow("Delete") << QStringList{"Delete"} << "r1" << all.mid(1);
    QTest::newRow("Edit") << QStringList{"Edit"} << "saved" << QStringList{"saved"} + all.mid(1);
    QTest::newRow("Insert, then Delete") << QStringList{"Insert", "Delete"} << "r599" << all;
}

// A table of several blocks, commanded before anything moved: as if it had been read whole.
void TestTable::commandsBeforeFirstMove()
{
    QFETCH(QStringList, commands);
    QFETCH(QString, after);
    QFETCH(QStringList, left);
    TableFixture fixture(names(600));
    auto table = openTable(fixture.path());
    for (const QString& command : commands) {
        if (command == u"MoveBy") {
            QCOMPARE(table->MoveBy(400), 400);
        } else if (command == u"Insert") {
            table->Insert();
            writeRecord(*table, recordFor("added"));
            table->ApplyRange();
        } else if (command == u"Edit") {
            table->Edit();
            writeRecord(*table, recordFor("saved"));
            table->ApplyRange();
        } else {
            table->Delete();
        }
    }
    QCOMPARE(current(*table), recordFor(after));
    QCOMPARE(table->RecordCount(), left.size());
    QCOMPARE(storedNames(fixture.path()), left);
    QCOMPARE(listing(*table), left);
}

void TestTable::applyRangeStoresOnlyChangedRecords()
{
    TableFixture fixture(names(2));
    auto table = openTable(fixture.path());
    table->First();
    table->MoveBy(1);

    table->ApplyRange(); // browse: nothing to do
    table->Insert();
    QCOMPARE(table->State(), TDataSetState::dsInsert);
    QCOMPARE(current(*table), QStringList(6, QString()));
    table->ApplyRange(); // no field written: the new record is dropped
    QCOMPARE(table->State(), TDataSetState::dsBrowse);
    QCOMPARE(table->Fields[0].AsString(), "r1");

    table->Edit();
    table->ApplyRange(); // unchanged: nothing written
    QCOMPARE(storedNames(fixture.path()), names(2));

    table->Insert();
    table->Fields[0].setAsString(QString()); // writing an empty text sets the mark too
    table->ApplyRange();
    QCOMPARE(storedNames(fixture.path()), names(2) << "");
    QCOMPARE(table->RecordCount(), 3);
}

void TestTable::insertWhileChangedRecordPendingStoresItFirst()
{
    TableFixture fixture(names(1));
    auto table = openTable(fixture.path());
    table->Insert();
    table->Fields[0].setAsString("new");
    table->Insert();
    QCOMPARE(table->State(), TDataSetState::dsInsert);
    QCOMPARE(table->Fields[0].AsString(), "");
    QCOMPARE(storedNames(fixture.path()), QStringList({"r0", "new"}));
    table->ApplyRange();
    QCOMPARE(table->Fields[0].AsString(), "new"); // back on the record current before
    QCOMPARE(table->RecordCount(), 2);
}

void TestTable::editOnEmptyTableStartsInsert()
{
    TableFixture fixture;
    auto table = openTable(fixture.path());
    table->Edit();
    QCOMPARE(table->State(), TDataSetState::dsInsert);
    writeRecord(*table, recordFor("first"));
    table->ApplyRange();
    QCOMPARE(table->RecordCount(), 1);
    QCOMPARE(current(*table), recordFor("first"));
    QCOMPARE(storedNames(fixture.path()), QStringList{"first"});
}

void TestTable::editInEditModeKeepsPendingRecord()
{
    TableFixture fixture(names(2));
    auto table = openTable(fixture.path());
    table->Edit();
    table->Fields[0].setAsString("changed");
    table->Edit();
    QCOMPARE(table->State(), TDataSetState::dsEdit);
    QCOMPARE(table->Fields[0].AsString(), "changed");
    table->ApplyRange();
    QCOMPARE(storedNames(fixture.path()), QStringList({"changed", "r1"}));
}

void TestTable::addAndSaveLeaveStoredRecordCurrent()
{
    TableFixture fixture(names(3));
    auto table = openTable(fixture.path());

    table->Insert();
    writeRecord(*table, recordFor("added"));
    table->ApplyRange();
    QCOMPARE(current(*table), recordFor("added"));
    QCOMPARE(listing(*table), names(3) << "added");

    // The save sequence of the main window, on the middle record.
    table->First();
    table->MoveBy(1);
    table->setActive(true);
    table->Edit();
    QCOMPARE(table->State(), TDataSetState::dsEdit);
    writeRecord(*table, recordFor("saved"));
    table->ApplyRange();
    QCOMPARE(table->State(), TDataSetState::dsBrowse);
    QCOMPARE(current(*table), recordFor("saved"));
    const QStringList order{"r0", "saved", "r2", "added"};
    QCOMPARE(listing(*table), order);
    QCOMPARE(storedNames(fixture.path()), order);

    auto reopened = openTable(fixture.path()); // what reached the file, not a cache
    reopened->MoveBy(1);
    QCOMPARE(current(*reopened), recordFor("saved"));
}

void TestTable::cancelDropsPendingRecord_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::newRow("insert") << true;
    QTest::newRow("edit") << false;
}

void TestTable::cancelDropsPendingRecord()
{
    QFETCH(bool, inserting);
    TableFixture fixture(names(3));
    auto table = openTable(fixture.path());
    table->MoveBy(1);
    if (inserting)
        table->Insert();
    else
        table->Edit();
    writeRecord(*table, recordFor("dropped"));
    table->Cancel();
    QCOMPARE(table->State(), TDataSetState::dsBrowse);
    QCOMPARE(current(*table), recordFor("r1"));
    table->ApplyRange();
    QCOMPARE(storedNames(fixture.path()), names(3));
    table->Cancel(); // in browse mode: nothing to drop
    QCOMPARE(table->State(), TDataSetState::dsBrowse);
}

void TestTable::fieldWriteOutsideEditFails()
{
    TableFixture fixture(names(1));
    auto table = makeTable(fixture.path());
    const QString text = QStringLiteral("Table1: Dataset not in edit or insert mode");
    for (bool open : {false, true}) {
        table->setActive(open);
        for (int i : {0, 2}) {
            const Raised failure = raised([&] { table->Fields[i].setAsString("x"); });
            QCOMPARE(failure.kind, "EDatabaseError");
            QCOMPARE(failure.message, text);
        }
        QCOMPARE(raised([&] { table->Fields[5].Assign("x"); }).message, text);
    }
    QCOMPARE(table->Fields[0].AsString(), "r0");
}

void TestTable::stringWriteKeepsFirstCharacters_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("kept");

    const QString cyrillic = QStringLiteral("Ромашка ").repeated(8); // 64 characters
    const QString smile = QString::fromUcs4(U"\U0001F600");
    const QString a49 = QString(49, QLatin1Char('a'));
    QTest::newRow("60 Cyrillic characters") << cyrillic.left(60) << cyrillic.left(50);
    QTest::newRow("exactly 50") << cyrillic.left(50) << cyrillic.left(50);
    QTest::newRow("short") << QStringLiteral("ООО Ромашка") << QStringLiteral("ООО Ромашка");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("outside the BMP is the 50th character") << a49 + smile + "bc" << a49 + smile;
    QTest::newRow("outside the BMP is the 51st character") << a49 + "b" + smile << a49 + "b";
    QTest::newRow("50 characters outside the BMP") << smile.repeated(51) << smile.repeated(50);
}

void TestTable::stringWriteKeepsFirstCharacters()
{
    QFETCH(QString, written);
    QFETCH(QString, kept);
    TableFixture fixture;
    auto table = openTable(fixture.path());
    table->Insert();
    table->Fields[0].setAsString(written);
    QCOMPARE(table->Fields[0].AsString(), kept);
    table->ApplyRange();
    QCOMPARE(storedNames(fixture.path()), QStringList{kept});
}

void TestTable::memoRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("two lines") << QStringLiteral("первая строка\r\nвторая строка");
    QTest::newRow("300 characters") << QStringLiteral("реквизиты ").repeated(30);
    QTest::newRow("empty") << QString();
    QTest::newRow("blank lines and a final break") << QStringLiteral("\r\n\r\nа\r\n");
}

void TestTable::memoRoundTrip()
{
    QFETCH(QString, text);
    TableFixture fixture;
    {
        auto table = openTable(fixture.path());
        table->Insert();
        table->Fields[0].setAsString("memo");
        table->Fields[2].Assign(text);
        table->Fields[5].setAsString(text); // a memo's string write is not cut either
        table->ApplyRange();
    }
    auto table = openTable(fixture.path());
    QCOMPARE(table->Fields[2].AsString(), text);
    QCOMPARE(table->Fields[5].AsString(), text);
}

void TestTable::nullReadsAsEmpty()
{
    TableFixture fixture;
    {
        auto writer = openTable(fixture.path());
        writer->Insert();
        writer->Fields[0].setAsString("only a name");
        writer->ApplyRange();
    }
    // A record whose other columns hold NULL, as another tool may leave them.
    SQLite::Database db(fixture.path().toStdString(), SQLite::OPEN_READWRITE);
    db.exec(
        R"(UPDATE "table" SET Adress = NULL, Rek = NULL, Tel1 = NULL, Tel2 = NULL, Prim = NULL)");
    auto table = openTable(fixture.path());
    QCOMPARE(current(*table), QStringList({"only a name", "", "", "", "", ""}));
}

void TestTable::deleteMovesToNeighbour_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("position");
    QTest::addColumn<TDataSetState>("mode"); // with a changed record pending in insert and edit
    QTest::addColumn<QString>("after");      // current name afterwards
    QTest::addColumn<QStringList>("left");

    const auto browse = TDataSetState::dsBrowse;
    QTest::newRow("first") << 3 << 0 << browse << "r1" << QStringList({"r1", "r2"});
    QTest::newRow("middle") << 3 << 1 << browse << "r2" << QStringList({"r0", "r2"});
    QTest::newRow("last") << 3 << 2 << browse << "r1" << QStringList({"r0", "r1"});
    QTest::newRow("only") << 1 << 0 << browse << "" << QStringList();
    QTest::newRow("under edit") << 3 << 1 << TDataSetState::dsEdit << "r2"
                                << QStringList({"r0", "r2"});
    QTest::newRow("new record pending")
        << 2 << 1 << TDataSetState::dsInsert << "r1" << QStringList({"r0", "r1"});
}

void TestTable::deleteMovesToNeighbour()
{
    QFETCH(int, records);
    QFETCH(int, position);
    QFETCH(TDataSetState, mode);
    QFETCH(QString, after);
    QFETCH(QStringList, left);
    TableFixture fixture(names(records));
    auto table = openTable(fixture.path());
    table->First();
    table->MoveBy(position);
    if (mode == TDataSetState::dsEdit)
        table->Edit();
    else if (mode == TDataSetState::dsInsert)
        table->Insert();
    if (mode != TDataSetState::dsBrowse)
        table->Fields[0].setAsString("pending");
    table->Delete();
    QCOMPARE(table->State(), TDataSetState::dsBrowse);
    QCOMPARE(table->Fields[0].AsString(), after);
    QCOMPARE(table->RecordCount(), left.size());
    QCOMPARE(storedNames(fixture.path()), left);
    QCOMPARE(listing(*table), left);
}

void TestTable::deleteOnEmptyTableFails()
{
    TableFixture fixture;
    auto table = openTable(fixture.path());
    const Raised failure = raised([&] { table->Delete(); });
    QCOMPARE(failure.kind, "EDatabaseError");
    QCOMPARE(failure.message, "Table1: Cannot perform this operation on an empty dataset");
    QCOMPARE(table->State(), TDataSetState::dsBrowse);
}

void TestTable::closedTableRefusesOperations_data()
{
    QTest::addColumn<int>("operation");
    const char* names[] = {"First", "MoveBy",     "RecordCount", "Insert",
                           "Edit",  "ApplyRange", "Delete",      "CheckBrowseMode"};
    for (int i = 0; i < int(std::size(names)); ++i)
        QTest::newRow(names[i]) << i;
}

void TestTable::closedTableRefusesOperations()
{
    QFETCH(int, operation);
    TableFixture fixture(names(2));
    auto table = openTable(fixture.path());
    table->Close();
    table->Close(); // stays closed
    const Raised failure = raised([&] {
        switch (operation) {
        case 0:
            table->First();
            break;
        case 1:
            table->MoveBy(1);
            break;
        case 2:
            table->RecordCount();
            break;
        case 3:
            table->Insert();
            break;
        case 4:
            table->Edit();
            break;
        case 5:
            table->ApplyRange();
            break;
        case 6:
            table->Delete();
            break;
        default:
            table->CheckBrowseMode();
            break;
        }
    });
    QCOMPARE(failure.kind, "EDatabaseError");
    QCOMPARE(failure.message, ClosedText);
    QVERIFY(!table->Active());
    QCOMPARE(table->Fields[0].AsString(), "");
}

void TestTable::closeDropsPendingRecord()
{
    TableFixture fixture(names(2));
    auto table = openTable(fixture.path());
    table->MoveBy(1);
    table->Edit();
    table->Fields[0].setAsString("never stored");
    table->Close();
    QCOMPARE(table->State(), TDataSetState::dsInactive);
    QCOMPARE(table->Fields[0].AsString(), "");
    QCOMPARE(storedNames(fixture.path()), names(2));
}

void TestTable::activateKeepsOrReopens()
{
    TableFixture fixture(names(3));
    auto table = openTable(fixture.path());
    table->MoveBy(2);
    table->setActive(true); // open: nothing happens
    QCOMPARE(table->Fields[0].AsString(), "r2");
    table->setActive(false);
    QVERIFY(!table->Active());
    table->setActive(true);
    QCOMPARE(table->State(), TDataSetState::dsBrowse);
    QVERIFY(table->Bof());
    QCOMPARE(table->Fields[0].AsString(), "r0");
}

void TestTable::destructionDropsPendingRecord()
{
    TableFixture fixture(names(1));
    {
        auto table = openTable(fixture.path());
        table->Insert();
        table->Fields[0].setAsString("never stored");
    }
    QCOMPARE(storedNames(fixture.path()), names(1));
}

QTEST_GUILESS_MAIN(TestTable)
#include "tst_table.moc"
