// The desk's window: its tasks listed, each page shown by a click.

#include "tests/desk/DeskFixture.h"
#include "tests/support/ToolFixture.h"

#include <QListWidget>
#include <QStackedWidget>

class TestDesk : public QObject
{
    Q_OBJECT

private slots:
    void listsEveryTaskAndShowsItsPage();
};

void TestDesk::listsEveryTaskAndShowsItsPage()
{
    DeskFixture fixture;
    toolfixture::writeTable(fixture.tablePath(), {});
    auto* tasks = fixture.window().findChild<QListWidget*>();
    auto* pages = fixture.window().findChild<QStackedWidget*>();
    QVERIFY(tasks && pages);
    QCOMPARE(fixture.window().windowTitle(), QStringLiteral("Реестр организаций — обслуживание"));
    QCOMPARE(tasks->count(), 8);
    for (int row = 0; row < tasks->count(); ++row) {
        const QRect item = tasks->visualItemRect(tasks->item(row));
        QTest::mouseClick(tasks->viewport(), Qt::LeftButton, {}, item.center());
        QCOMPARE(pages->currentIndex(), row);
    }
}

QTEST_MAIN(TestDesk)
#include "tst_desk.moc"
