// Merging the records that are one firm on the desk's duplicates page: the clerk's choices kept
// on disk after a backup, and a merge refused, writing nothing, when a record changed since it
// was shown.

#include "desk/DuplicatesPage.h"
#include "desk/MergePanel.h"
#include "desk/TaskPanel.h"
#include "tests/desk/DeskFixture.h"
#include "tests/support/ToolFixture.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTreeWidget>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

// Both tests write these rows to a fresh table, let the page find and show the one group, work the
// merge panel by keys and clicks, then read the file back. Rows 1 and 2 share ИНН 7707083893 and,
// spelling aside, the first phone, while row 3 shares neither and must come through untouched.
// Rowids follow the list order from 1, so kRegistry[1] is record 2.
const QList<toolfixture::Row> kRegistry{
    {QStringLiteral("ООО «Ромашка»"),
     QStringLiteral("г. Пермь, ул. Мира, 1"),
     QStringLiteral("ИНН 7707083893"),
     QStringLiteral("+7 812 5556677"),
     {},
     QStringLiteral("Старый клиент")},
    {QStringLiteral("Ромашка, ООО"), QStringLiteral("г. Пермь, ул. Мира, д. 1"),
     QStringLiteral("ИНН 7707083893\r\nКПП 770701001"), QStringLiteral("8 (812) 555-66-77"),
     QStringLiteral("+7 342 200-00-00"), QStringLiteral("Звонить утром\r\nспросить Анну")},
    {QStringLiteral("ИП Иванов"),
     QStringLiteral("г. Тверь"),
     {},
     QStringLiteral("22-33-44"),
     {},
     {}},
};

// Rowids tell which records survived, which the row contents alone can't show.
QList<qint64> rowids(const QString& table)
{
    SQLite::Database db(table.toStdString());
    // TABLE is an SQL keyword, so the name has to stay quoted.
    SQLite::Statement query(db, "SELECT rowid FROM \"table\" ORDER BY rowid");
    QList<qint64> found;
    while (query.executeStep()) {
        found << query.getColumn(0).getInt64();
    }
    return found;
}

void execute(const QString& table, const char* sql)
{
    // SQLiteCpp opens read-only unless told otherwise. The connection closes on return, so the
    // change is committed before the test goes on.
    SQLite::Database db(table.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(sql);
}

// The page with its one group found and chosen in the list by a click.
DuplicatesPage& groupChosen(DeskFixture& fixture)
{
    toolfixture::writeTable(fixture.tablePath(), kRegistry);
    auto& page = fixture.page<DuplicatesPage>(QStringLiteral("Дубликаты"));
    QPushButton* find = nullptr;
    for (auto* button : page.findChildren<QPushButton*>()) {
        // The text is compared without its mnemonic ampersand; if several buttons matched, the
        // last would win.
        find = button->text().remove(u'&') == u"Найти дубликаты" ? button : find;
    }
    if (!find || !DeskFixture::click(*find)) {
        // QVERIFY returns without a value, which a function returning a reference can't do, so a
        // failed setup aborts the run instead.
        qFatal("no button to find duplicates");
    }
    if (!DeskFixture::waitFor(*page.panel()) || page.groups()->topLevelItemCount() != 1) {
        qFatal("no group found: %s", qPrintable(page.summary()));
    }
    QTreeWidget& groups = *page.groups();
    // Item rectangles are in viewport coordinates, so the click goes to the viewport and not to
    // the tree itself.
    QTest::mouseClick(groups.viewport(), Qt::LeftButton, {},
                      groups.visualItemRect(groups.topLevelItem(0)).center());
    return page;
}

} // namespace

class TestDeskMerge : public QObject
{
    Q_OBJECT

private slots:
    void mergeKeepsWhatTheClerkChose();
    void mergeRefusesARecordChangedSinceShown_data();
    void mergeRefusesARecordChangedSinceShown();
};

void TestDeskMerge::mergeKeepsWhatTheClerkChose()
{
    DeskFixture fixture;
    DuplicatesPage& page = groupChosen(fixture);
    MergePanel& merge = *page.mergePanel();
    QVERIFY(merge.isVisible());
    // Keep the second record, its name from the first, the notes of both.
    QTest::keyClick(merge.keptChoice(), Qt::Key_Down);
    // Comes after the kept record is switched: the untouched fields then show record 2's values,
    // as the address below proves, and Up moves the name alone back to record 1.
    QTest::keyClick(merge.fieldChoice(0), Qt::Key_Up);
    QTest::keyClick(merge.fieldChoice(5), Qt::Key_End);
    // The panel shows line breaks as \n, while the stored notes checked further down keep \r\n.
    QCOMPARE(merge.resultText(),
             QStringLiteral("Название фирмы: ООО «Ромашка»\nАдрес: г. Пермь, ул. Мира, д. 1\n"
                            "Реквизиты:\nИНН 7707083893\nКПП 770701001\n"
                            "Телефон 1: 8 (812) 555-66-77\nТелефон 2: +7 342 200-00-00\n"
                            "Примечания:\nСтарый клиент\nЗвонить утром\nспросить Анну"));
    QVERIFY(DeskFixture::click(*merge.mergeButton()));
    QVERIFY(DeskFixture::waitFor(*page.panel()));
    QVERIFY2(page.panel()->succeeded(), qPrintable(page.panel()->message()));

    // Record 2 keeps its own rowid rather than being written anew, and only 1 is gone.
    QCOMPARE(rowids(fixture.tablePath()), (QList<qint64>{2, 3}));
    QCOMPARE(
        toolfixture::readRows(fixture.tablePath()),
        (QList<toolfixture::Row>{
            {QStringLiteral("ООО «Ромашка»"), kRegistry[1][1], kRegistry[1][2], kRegistry[1][3],
             kRegistry[1][4], QStringLiteral("Старый клиент\r\nЗвонить утром\r\nспросить Анну")},
            kRegistry[2]}));
    const QStringList backups =
        QDir(fixture.path(QStringLiteral("registry/backups"))).entryList({"table-*.db"});
    // Also guards constFirst() below, which must not be called on an empty list.
    QCOMPARE(backups.size(), 1);
    // All three original rows in the copy show it was taken before the merge wrote anything.
    QCOMPARE(toolfixture::readRows(fixture.path(QStringLiteral("registry/backups/")) +
                                   backups.constFirst()),
             kRegistry);
    QVERIFY2(page.panel()->message().startsWith(
                 QStringLiteral("Записи объединены: оставлена запись №2, удалены №1.")),
             qPrintable(page.panel()->message()));
    // What was listed is gone with the records it named.
    QCOMPARE(page.groups()->topLevelItemCount(), 0);
    QVERIFY(merge.isHidden());
}

void TestDeskMerge::mergeRefusesARecordChangedSinceShown_data()
{
    // SQL run behind the page's back, between showing the group and pressing merge.
    QTest::addColumn<QByteArray>("meanwhile");
    QTest::addColumn<QString>("refused");
    QTest::newRow("the other record changed")
        << QByteArray("UPDATE \"table\" SET Tel2 = '+7 342 211-11-11' WHERE rowid = 2")
        << QStringLiteral("record 2 was changed or deleted");
    QTest::newRow("the other record deleted")
        << QByteArray("DELETE FROM \"table\" WHERE rowid = 2") << QStringLiteral("record 2 was");
    // This test leaves the kept choice alone, so record 1 is the one kept.
    QTest::newRow("the kept record changed")
        << QByteArray("UPDATE \"table\" SET Prim = 'новое' WHERE rowid = 1")
        << QStringLiteral("record 1 was changed or deleted");
}

void TestDeskMerge::mergeRefusesARecordChangedSinceShown()
{
    QFETCH(QByteArray, meanwhile);
    QFETCH(QString, refused);
    DeskFixture fixture;
    DuplicatesPage& page = groupChosen(fixture);
    MergePanel& merge = *page.mergePanel();
    QVERIFY(merge.isVisible());
    QTest::keyClick(merge.fieldChoice(1), Qt::Key_Down); // the second record's address
    execute(fixture.tablePath(), meanwhile.constData());
    // Taken after the outside change, so the comparisons at the end catch only what the merge
    // itself writes; in the deletion case the rowids here are already 1 and 3.
    const QList<toolfixture::Row> before = toolfixture::readRows(fixture.tablePath());
    const QList<qint64> beforeRowids = rowids(fixture.tablePath());

    QVERIFY(DeskFixture::click(*merge.mergeButton()));
    // Waiting succeeds for a refused merge too: it tells that the task ended, not how.
    QVERIFY(DeskFixture::waitFor(*page.panel()));
    QVERIFY(!page.panel()->succeeded());
    QVERIFY2(page.panel()->message().contains(refused), qPrintable(page.panel()->message()));
    QCOMPARE(toolfixture::readRows(fixture.tablePath()), before);
    // Equal contents could hide a row deleted and inserted again under another rowid.
    QCOMPARE(rowids(fixture.tablePath()), beforeRowids);
}

QTEST_MAIN(TestDeskMerge)
#include "tst_desk_merge.moc"
