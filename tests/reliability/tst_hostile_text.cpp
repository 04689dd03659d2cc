// Texts that could break or mislead a reader: markup, right-to-left and zero-width marks,
// characters outside the Basic Multilingual Plane, control characters, and memos of many
// megabytes written by another program. The store keeps each exactly, cuts string fields at
// 50 characters (code points) only, and lists names without reading the memos.
#include "tests/reliability/Workload.h"
#include "tests/support/TableFixture.h"

#include <QElapsedTimer>
#include <QTest>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

namespace {

QString text(const char32_t* codePoints)
{
    return QString::fromUcs4(codePoints);
}

qint64 sqliteMemoryHighwater(bool reset)
{
    sqlite3_int64 current = 0;
    sqlite3_int64 highwater = 0;
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &current, &highwater, reset ? 1 : 0);
    return highwater;
}

} // namespace

class TestHostileText : public QObject
{
    Q_OBJECT

private slots:
    void keptExactly_data();
    void keptExactly();
    void stringFieldsKeep50CodePoints_data();
    void stringFieldsKeep50CodePoints();
    void largeMemoWrittenElsewhere();
    void listingLeavesLargeMemosUnread();
};

void TestHostileText::keptExactly_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("markup") << QStringLiteral("<b>ООО</b> <i>x</i> &amp; <script>a()</script>");
    QTest::newRow("right to left")
        << text(U"\u202EООО «Ромашка» \u200Fשלום עולם مرحبا\u202C\u200E");
    QTest::newRow("zero width") << text(U"О\u200BО\u200CО\u200D\uFEFF\u2060Ромашка\u00AD");
    QTest::newRow("outside the BMP")
        << text(U"😀 𝐀𝐁𝐂 𝔘 𠀋𠀌 🏳️‍🌈 👨‍👩‍👧‍👦");
    QTest::newRow("combining marks") << text(U"И\u0306 e\u0301 Z\u0335\u0321\u0358a\u0337lgo");
    QTest::newRow("controls") << text(U"a\tb\u0001c\u001Bd\u007F\u0085e\u2028f\u2029g\rh");
    // Built from QChar: a literal's or a UTF-8 decoder's leading U+FEFF is dropped as a
    // byte-order mark before the store ever sees it.
    QTest::newRow("leading U+FEFF, which a decoder takes for a byte-order mark")
        << QChar(0xFEFF) + QStringLiteral("ООО Ромашка");
    QTest::newRow("embedded NUL") << QString::fromUtf16(u"до\0после", 8);
    QTest::newRow("specials") << text(U"\uFFFD\uFFFF\U0010FFFF\uE000 %s %n '\"; --");
}

// Written by another program, through an add, and through a save: the value reads back
// exactly, in string and memo fields alike.
void TestHostileText::keptExactly()
{
    QFETCH(QString, value);
    QVERIFY(value.toUcs4().size() <= 50);
    if (QByteArrayView(QTest::currentDataTag()).startsWith("leading U+FEFF"))
        QCOMPARE(value.front(), QChar(0xFEFF));
    const QString memo = value + QStringLiteral("\r\n") + value;
    const QStringList values = {value, value, memo, value, value, memo};
    TableFixture fixture;
    storeElsewhere(fixture.path(), values);
    {
        auto table = openTable(fixture.path());
        QCOMPARE(currentRecord(*table), values);
        addRecord(*table, values);
        table->First();
        saveRecord(*table, recordFor("before"));
        saveRecord(*table, values);
    }
    QCOMPARE(recordsThroughTable(fixture.path()), QList<QStringList>({values, values}));
}

void TestHostileText::stringFieldsKeep50CodePoints_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("kept");
    const QString a49 = QString(49, QLatin1Char('a'));
    const QString family =
        text(U"👨‍👩‍👧‍👦"); // seven code points, one character to a reader
    QTest::newRow("family emoji, cut before the sequence")
        << family.repeated(8) << family.repeated(7);
    const QString rightToLeft = text(U"\u202Bשלום\u200F ").repeated(9);
    QTest::newRow("right to left with marks") << rightToLeft << first50(rightToLeft);
    QTest::newRow("zero width at 50 and 51")
        << a49 + text(U"\u200B\u200Db") << a49 + text(U"\u200B");
    QTest::newRow("flag split by the cut") << a49 + text(U"🇷🇺") << a49;
    QTest::newRow("combining mark after the cut") << a49 + text(U"e\u0301") << a49;
    const QString markup = QStringLiteral("<a href='x'>").repeated(6);
    QTest::newRow("markup") << markup << markup.left(50);
}

// The cut keeps at most 50 code points and never parts what reads as one character: a pair
// of UTF-16 surrogates, a letter and its combining mark, a flag, an emoji sequence; the cut
// falls before such a character rather than inside it.
void TestHostileText::stringFieldsKeep50CodePoints()
{
    QFETCH(QString, written);
    QFETCH(QString, kept);
    QVERIFY(written.toUcs4().size() > 50);
    TableFixture fixture({"first"});
    {
        auto table = openTable(fixture.path());
        QStringList values = recordFor(written);
        addRecord(*table, values);
        table->First();
        values[3] = written; // Tel1 through a save
        saveRecord(*table, values);
    }
    const QList<QStringList> records = recordsThroughTable(fixture.path());
    QCOMPARE(records.at(0).at(0), kept);
    QCOMPARE(records.at(0).at(3), kept);
    QCOMPARE(records.at(1).at(0), kept);
    QCOMPARE(records.at(1).at(2), recordFor(written).at(2)); // a memo is never cut
}

// A 10 MB memo from another program reads back exactly and goes back unchanged through a
// save of the record.
void TestHostileText::largeMemoWrittenElsewhere()
{
    TableFixture fixture;
    const QString memo = largeMemo(LargeMemo);
    QStringList values = recordFor("большая");
    values[5] = memo;
    storeElsewhere(fixture.path(), values);
    auto table = openTable(fixture.path());
    QCOMPARE(table->Fields[5].AsString(), memo);
    values[0] = QStringLiteral("сохранена");
    saveRecord(*table, values);
    QCOMPARE(recordsThroughTable(fixture.path()), QList<QStringList>{values});
}

// The main window's listing reads every name; memos of many megabytes among the records must
// not be read for it (the engine would have to hold each one whole in memory).
void TestHostileText::listingLeavesLargeMemosUnread()
{
    constexpr int Records = 300;
    constexpr int Large = 4;
    TableFixture fixture;
    QStringList names;
    {
        SQLite::Database db(fixture.path().toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Transaction transaction(db);
        SQLite::Statement insert(db, R"(INSERT INTO "table" (Name, Adress, Rek, Tel1, Tel2, )"
                                     "Prim) VALUES (?, ?, ?, ?, ?, ?)");
        const std::string memo = largeMemo(LargeMemo).toStdString();
        for (int i = 0; i < Records; ++i) {
            names << QStringLiteral("организация %1").arg(i);
            const QStringList values = recordFor(names.last());
            for (int field = 0; field < values.size(); ++field)
                insert.bind(field + 1, values[field].toStdString());
            if (i % (Records / Large) == 1)
                insert.bind(3, memo);
            insert.exec();
            insert.reset();
        }
        transaction.commit();
    }
    sqliteMemoryHighwater(true);
    QElapsedTimer timer;
    timer.start();
    auto table = openTable(fixture.path());
    QCOMPARE(listing(*table), names);
    const qint64 elapsed = timer.elapsed();
    const qint64 listingMemory = sqliteMemoryHighwater(true);

    // The record view reads a large memo whole: the measure sees it.
    table->First();
    table->MoveBy(1);
    QCOMPARE(table->Fields[2].AsString().size(), largeMemo(LargeMemo).size());
    const qint64 memoMemory = sqliteMemoryHighwater(false);
    qInfo("listing %d names among %d memos of 10 MB: %lld ms, engine memory peak %lld KB; "
          "reading one such memo: %lld KB",
          Records, Large, elapsed, listingMemory / 1024, memoMemory / 1024);
    QVERIFY(memoMemory >= LargeMemo);
    QVERIFY2(listingMemory < LargeMemo / 2, QByteArray::number(listingMemory));
}

QTEST_GUILESS_MAIN(TestHostileText)
#include "tst_hostile_text.moc"
