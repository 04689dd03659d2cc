// The desk's window: its tasks listed, each page shown by a click; what every page shares: the
// task panel, and counts said in Russian.

#include "desk/Counts.h"
#include "registry/core/Progress.h"
#include "tests/desk/DeskFixture.h"
#include "tests/support/ToolFixture.h"

#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>

class TestDesk : public QObject
{
    Q_OBJECT

private slots:
    void listsEveryTaskAndShowsItsPage();
    void cancelIsOfferedAgainAfterACancelledTask();
    void countsAgreeWithTheirNouns_data();
    void countsAgreeWithTheirNouns();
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

// A task cancelled, then another started: "Отмена" can stop that one too.
void TestDesk::cancelIsOfferedAgainAfterACancelledTask()
{
    DeskFixture fixture;
    TaskPanel panel(fixture.desk());
    panel.show();
    QPushButton* cancel = nullptr;
    for (auto* button : panel.findChildren<QPushButton*>()) {
        cancel = button->text().remove(u'&') == u"Отмена" ? button : cancel;
    }
    QVERIFY(cancel);
    for (int task = 1; task <= 2; ++task) {
        panel.start(QStringLiteral("Работа…"), [](registry::Progress& progress) {
            for (qint64 done = 0;; ++done) {
                progress.advance(done, 0); // throws once cancelled
                QThread::msleep(5);
            }
            return TaskPanel::Outcome{};
        });
        QVERIFY2(DeskFixture::click(*cancel), qPrintable(QString::number(task)));
        QVERIFY(DeskFixture::waitFor(panel));
        QCOMPARE(panel.message(), QStringLiteral("Отменено. Ничего не изменено."));
    }
}

void TestDesk::countsAgreeWithTheirNouns_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("said");
    QTest::newRow("1") << qint64(1) << "1 запись";
    QTest::newRow("2") << qint64(2) << "2 записи";
    QTest::newRow("5") << qint64(5) << "5 записей";
    QTest::newRow("11") << qint64(11) << "11 записей";
    QTest::newRow("14") << qint64(14) << "14 записей";
    QTest::newRow("21") << qint64(21) << "21 запись";
    QTest::newRow("22") << qint64(22) << "22 записи";
    QTest::newRow("25") << qint64(25) << "25 записей";
    QTest::newRow("111") << qint64(111) << "111 записей";
    QTest::newRow("100 000, grouped") << qint64(100000) << "100\u00a0000 записей";
}

// Every count the desk says (records, pages, findings) takes its noun's form from one rule.
void TestDesk::countsAgreeWithTheirNouns()
{
    QFETCH(qint64, count);
    QFETCH(QString, said);
    QCOMPARE(counts::records(count), said);
}

QTEST_MAIN(TestDesk)
#include "tst_desk.moc"
