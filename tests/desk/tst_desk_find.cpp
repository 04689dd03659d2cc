// The desk's find page: words and telephone digits found off the interface thread, the whole
// record shown on a click, a search stopped by «Отмена».

#include "desk/DuplicatesPage.h"
#include "desk/FindPage.h"
#include "desk/TaskPanel.h"
#include "registry/core/Registry.h"
#include "tests/desk/DeskFixture.h"
#include "tests/support/KitFixture.h"
#include "tests/support/ToolFixture.h"
#include "ui/kit/ShownText.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

namespace {

const QList<toolfixture::Row> kRegistry{
    {QStringLiteral("ОАО «Вектор»"), QStringLiteral("г. Москва, ул. Лесная, 5"),
     QStringLiteral("ИНН 7701234567\r\nКПП 770101001"), QStringLiteral("+7 (495) 123-45-67"),
     QStringLiteral("8 800 555-35-35"), QStringLiteral("Звонить после обеда")},
    {QStringLiteral("ИП Фёдоров"),
     QStringLiteral("г. Тверь"),
     {},
     QStringLiteral("22-33-44"),
     {},
     {}},
    {QStringLiteral("ЗАО «Векторный анализ»"), QStringLiteral("г. Казань"), {}, {}, {}, {}},
};

struct Page
{
    FindPage& page;
    QLineEdit* words;
    QPushButton* find;
    TaskPanel* panel;
    QTableView* results;
    QPlainTextEdit* record;
};

Page findPage(DeskFixture& fixture)
{
    auto& page = fixture.page<FindPage>(QStringLiteral("Найти"));
    QPushButton* find = nullptr;
    for (auto* button : page.findChildren<QPushButton*>()) {
        find = button->text().remove(u'&') == u"Найти" ? button : find;
    }
    return {page,
            page.findChild<QLineEdit*>(),
            find,
            page.findChild<TaskPanel*>(),
            page.findChild<QTableView*>(),
            page.findChild<QPlainTextEdit*>()};
}

QStringList listedNames(QTableView& results)
{
    QStringList names;
    for (int row = 0; row < results.model()->rowCount(); ++row) {
        names << results.model()->index(row, 0).data().toString();
    }
    return names;
}

} // namespace

class TestDeskFind : public QObject
{
    Q_OBJECT

private slots:
    void findsByWordsOrTelephoneDigits_data();
    void findsByWordsOrTelephoneDigits();
    void refusesNothingToFind();
    void showsTheWholeRecordOnAClick();
    void aRecordOfHostileSizeFreezesNothing();
    void cancelStopsTheSearch();
    void duplicatesListsTheRecordsThatAreOneFirm();
};

void TestDeskFind::findsByWordsOrTelephoneDigits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("message");
    const QString vector = QStringLiteral("ОАО «Вектор»");
    QTest::newRow("word inside quotes")
        << QStringLiteral("вектор") << false
        << QStringList{vector, QStringLiteral("ЗАО «Векторный анализ»")}
        << QStringLiteral("Найдено организаций: 2.");
    QTest::newRow("two words, by Enter")
        << QStringLiteral("Вектор  лесная") << true << QStringList{vector}
        << QStringLiteral("Найдено организаций: 1.");
    QTest::newRow("telephone written otherwise")
        << QStringLiteral("495 1234567") << false << QStringList{vector}
        << QStringLiteral("Найдено организаций: 1.");
    QTest::newRow("second telephone's digits")
        << QStringLiteral("555-35") << true << QStringList{vector}
        << QStringLiteral("Найдено организаций: 1.");
    QTest::newRow("е typed for ё")
        << QStringLiteral("федоров") << false << QStringList{QStringLiteral("ИП Фёдоров")}
        << QStringLiteral("Найдено организаций: 1.");
    QTest::newRow("telephone typed with 8, written with +7")
        << QStringLiteral("8 495 123 45 67") << true << QStringList{vector}
        << QStringLiteral("Найдено организаций: 1.");
    QTest::newRow("nothing") << QStringLiteral("Ромашка") << false << QStringList{}
                             << QStringLiteral("Ничего не найдено.");
}

void TestDeskFind::findsByWordsOrTelephoneDigits()
{
    QFETCH(QString, typed);
    QFETCH(bool, byEnter);
    QFETCH(QStringList, names);
    QFETCH(QString, message);
    DeskFixture fixture;
    toolfixture::writeTable(fixture.tablePath(), kRegistry);
    Page find = findPage(fixture);
    kitfixture::typeScript(find.words, typed);
    if (byEnter) {
        QTest::keyClick(find.words, Qt::Key_Return);
    } else {
        QVERIFY(DeskFixture::click(*find.find));
    }
    QVERIFY(find.panel->isRunning());
    QVERIFY(DeskFixture::waitFor(*find.panel));
    QCOMPARE(listedNames(*find.results), names);
    QCOMPARE(find.panel->message(), message);
}

void TestDeskFind::refusesNothingToFind()
{
    DeskFixture fixture;
    toolfixture::writeTable(fixture.tablePath(), kRegistry);
    Page find = findPage(fixture);
    kitfixture::typeScript(find.words, QStringLiteral("ООО «»"));
    QVERIFY(DeskFixture::click(*find.find));
    QVERIFY(!find.panel->isRunning());
    const QString said = find.page.findChild<QLabel*>(QStringLiteral("count"))->text();
    QVERIFY2(said.contains(QStringLiteral("ООО")), qPrintable(said));
}

void TestDeskFind::showsTheWholeRecordOnAClick()
{
    DeskFixture fixture;
    toolfixture::writeTable(fixture.tablePath(), kRegistry);
    Page find = findPage(fixture);
    kitfixture::typeScript(find.words, QStringLiteral("г."));
    QTest::keyClick(find.words, Qt::Key_Return);
    QVERIFY(DeskFixture::waitFor(*find.panel));
    QCOMPARE(find.results->model()->rowCount(), 3);
    QCOMPARE(find.results->model()->index(0, 2).data().toString(),
             QStringLiteral("+7 (495) 123-45-67, 8 800 555-35-35"));

    const QRect first = find.results->visualRect(find.results->model()->index(0, 1));
    QTest::mouseClick(find.results->viewport(), Qt::LeftButton, {}, first.center());
    const QString whole = find.record->toPlainText();
    QVERIFY2(whole.startsWith(QStringLiteral("Запись №1\n")), qPrintable(whole));
    for (const QString& field : kRegistry.front()) {
        for (const QString& line : field.split(QStringLiteral("\r\n"))) {
            QVERIFY2(whole.contains(line), qPrintable(line));
        }
    }
    QVERIFY(find.record->isReadOnly());
    find.record->selectAll();
    find.record->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), whole);

    const QRect third = find.results->visualRect(find.results->model()->index(2, 0));
    QTest::mouseClick(find.results->viewport(), Qt::LeftButton, {}, third.center());
    QCOMPARE(find.record->toPlainText(), QStringLiteral("Запись №3\n"
                                                        "Название фирмы: ЗАО «Векторный анализ»\n"
                                                        "Адрес:          г. Казань\n"
                                                        "Реквизиты:\n"
                                                        "Телефон 1:\n"
                                                        "Телефон 2:\n"
                                                        "Примечания:\n"));
}

// A name and an address of a million characters each, a note of ten thousand lines: the list's
// cells and the record's box lay out a bounded part at once, and the record is copied whole.
void TestDeskFind::aRecordOfHostileSizeFreezesNothing()
{
    DeskFixture fixture;
    const QString huge = QStringLiteral("Фирма ") + QString(1000000, u'ж');
    const QString note = QStringList(10000, QStringLiteral("строка")).join(QStringLiteral("\r\n"));
    toolfixture::writeTable(fixture.tablePath(), {{huge, huge, {}, {}, {}, note}});
    Page find = findPage(fixture);
    kitfixture::typeScript(find.words, QStringLiteral("фирма"));
    QVERIFY(DeskFixture::click(*find.find));
    QVERIFY(DeskFixture::waitFor(*find.panel));
    QCOMPARE(find.results->model()->rowCount(), 1);
    for (int column = 0; column < 2; ++column) {
        QCOMPARE(find.results->model()->index(0, column).data().toString(), kit::shownPart(huge));
    }
    QElapsedTimer shown;
    shown.start();
    const QRect first = find.results->visualRect(find.results->model()->index(0, 0));
    QTest::mouseClick(find.results->viewport(), Qt::LeftButton, {}, first.center());
    find.record->repaint();
    QVERIFY2(shown.elapsed() < 2000, qPrintable(QString::number(shown.elapsed())));
    QVERIFY(find.record->toPlainText().contains(kit::shownPart(huge)));
    QPushButton* copy = nullptr;
    for (auto* button : find.page.findChildren<QPushButton*>()) {
        copy = button->text().remove(u'&') == u"Копировать запись целиком" ? button : copy;
    }
    QVERIFY(copy && DeskFixture::click(*copy));
    const QString copied = QGuiApplication::clipboard()->text();
    QVERIFY(copied.contains(QStringLiteral("Название фирмы: ") + huge + u'\n'));
    QVERIFY(copied.contains(QStringLiteral("Адрес:          ") + huge + u'\n'));
    QCOMPARE(copied.count(QStringLiteral("строка")), 10000);
}

void TestDeskFind::cancelStopsTheSearch()
{
    DeskFixture fixture;
    registry::create(fixture.tablePath(), 20000, 7);
    Page find = findPage(fixture);
    kitfixture::typeScript(find.words, QStringLiteral("1"));
    QVERIFY(DeskFixture::click(*find.find));
    QPushButton* cancel = nullptr;
    for (auto* button : find.panel->findChildren<QPushButton*>()) {
        cancel = button->text().remove(u'&') == u"Отмена" ? button : cancel;
    }
    QVERIFY(cancel && cancel->isVisible());
    QVERIFY(DeskFixture::click(*cancel));
    QVERIFY(DeskFixture::waitFor(*find.panel));
    QVERIFY2(find.panel->message().startsWith(QStringLiteral("Отменено")),
             qPrintable(find.panel->message()));
    QVERIFY(find.page.foundCount() < 20000);
    QVERIFY(find.find->isEnabled());
}

void TestDeskFind::duplicatesListsTheRecordsThatAreOneFirm()
{
    DeskFixture fixture;
    QList<toolfixture::Row> records = kRegistry;
    records << toolfixture::Row{QStringLiteral("Вектор, ОАО"),
                                {},
                                QStringLiteral("ИНН/КПП 7701234567/770101001"),
                                {},
                                {},
                                {}};
    toolfixture::writeTable(fixture.tablePath(), records);
    auto& page = fixture.page<DuplicatesPage>(QStringLiteral("Дубликаты"));
    QPushButton* find = nullptr;
    for (auto* button : page.findChildren<QPushButton*>()) {
        find = button->text().remove(u'&') == u"Найти дубликаты" ? button : find;
    }
    QVERIFY(find);
    QVERIFY(DeskFixture::click(*find));
    QVERIFY(DeskFixture::waitFor(*page.panel()));
    QCOMPARE(page.summary(), QStringLiteral("Групп записей об одной фирме: 1."));
    QTreeWidget& groups = *page.groups();
    QCOMPARE(groups.topLevelItemCount(), 1);
    const QTreeWidgetItem* group = groups.topLevelItem(0);
    QCOMPARE(group->text(0), QStringLiteral("Группа 1: записи №1, №4"));
    QStringList lines;
    for (int child = 0; child < group->childCount(); ++child) {
        lines << group->child(child)->text(0);
    }
    QCOMPARE(
        lines,
        (QStringList{QStringLiteral("Одинаковые ИНН 7701234567 и КПП 770101001: записи №1, №4"),
                     QStringLiteral("Запись №1: ОАО «Вектор»; г. Москва, ул. Лесная, 5; +7 (495) "
                                    "123-45-67; 8 800 555-35-35"),
                     QStringLiteral("Запись №4: Вектор, ОАО")}));
}

QTEST_MAIN(TestDeskFind)
#include "tst_desk_find.moc"
