// The desk's find page: words and telephone digits found off the interface thread, listed by
// record number or by the column clicked, the whole record shown on a click, a search stopped
// by «Отмена».

#include "desk/DuplicatesPage.h"
#include "desk/FindPage.h"
#include "desk/TaskPanel.h"
#include "registry/core/Organization.h"
#include "registry/core/Registry.h"
#include "tests/desk/DeskFixture.h"
#include "tests/support/KitFixture.h"
#include "tests/support/ToolFixture.h"
#include "ui/kit/ShownText.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

namespace {

// Each row holds the six fields in table order: name, address, requisites, first telephone, second
// telephone, notes. Position decides the record number, so these are records 1 to 3, and the
// expected texts below rely on it. Record 1 fills every field, while record 3 has only a name and
// an address, which covers the display of empty fields.
const QList<toolfixture::Row> kRegistry{
    {QStringLiteral("ОАО «Вектор»"), QStringLiteral("г. Москва, ул. Лесная, 5"),
     QStringLiteral("ИНН 7701234567\r\nКПП 770101001"), QStringLiteral("+7 (495) 123-45-67"),
     QStringLiteral("8 800 555-35-35"), QStringLiteral("Звонить после обеда")},
    {QStringLiteral("ИП Фёдоров"),
     QStringLiteral("г. Тверь"),
     {},
     QStringLiteral("+7 (499) 650-31-84"),
     {},
     {}},
    {QStringLiteral("ЗАО «Векторный анализ»"), QStringLiteral("г. Казань"), {}, {}, {}, {}},
};

// Gathers one page's widgets so that a test looks them up once. Nothing here is owned: the
// pointers come from findChild, which gives null when no such child exists, and they are good only
// while the page lives.
struct Page
{
    FindPage& page;
    QLineEdit* words;
    QPushButton* find;
    TaskPanel* panel;
    QTableView* results;
    QPlainTextEdit* record;
};

// Write the table before calling this, as every test here does. The button is picked out by its
// caption, and the other widgets by type alone, so a second line edit, table or plain text box on
// the page could make these lookups ambiguous.
Page findPage(DeskFixture& fixture)
{
    auto& page = fixture.page<FindPage>(QStringLiteral("Найти"));
    QPushButton* find = nullptr;
    for (auto* button : page.findChildren<QPushButton*>()) {
        // The ampersand marks a keyboard mnemonic and is not shown, so it is dropped before
        // comparing: "&Найти" and "На&йти" both match. text() returns a copy, so the button's own
        // caption stays as it was. With several matches the last one wins; with none the pointer
        // stays null.
        find = button->text().remove(u'&') == u"Найти" ? button : find;
    }
    return {page,
            page.findChild<QLineEdit*>(),
            find,
            page.findChild<TaskPanel*>(),
            page.findChild<QTableView*>(),
            page.findChild<QPlainTextEdit*>()};
}

// The list's columns.
enum Column
{
    // The values serve directly as model column indexes, counted from 0, so their order must
    // follow the order of the columns in the list.
    Number,
    Name,
    Address,
    Telephones
};

// A column of the list as shown, top to bottom.
QStringList listed(QTableView& results, int column)
{
    // The cells are read from the model the view itself uses, as display text, so the result
    // follows the current sort order. Numbers come back as strings too, which is why the expected
    // orders are built as string lists.
    QStringList cells;
    for (int row = 0; row < results.model()->rowCount(); ++row) {
        cells << results.model()->index(row, column).data().toString();
    }
    return cells;
}

QStringList listedNames(QTableView& results)
{
    return listed(results, Name);
}

// A click on the column's header, where the user clicks it.
void clickHeader(QTableView& results, int column)
{
    QHeaderView& header = *results.horizontalHeader();
    // The section's position is relative to the viewport, so horizontal scrolling is already
    // allowed for. A section starting at 40 and 100 wide is clicked at x = 90; the middle keeps
    // clear of the edges, where a press would start resizing the column instead of sorting.
    const QPoint middle(header.sectionViewportPosition(column) + header.sectionSize(column) / 2,
                        header.height() / 2);
    // The click goes to the viewport, because in a scroll area such as a header or a table that is
    // the widget which receives the mouse.
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, middle);
}

// The row is counted in the order shown at the moment, not by record number. visualRect gives an
// empty rectangle for a cell scrolled out of view, so the row has to be visible for the click to
// land on it.
void clickRow(QTableView& results, int row)
{
    const QRect cell = results.visualRect(results.model()->index(row, Name));
    QTest::mouseClick(results.viewport(), Qt::LeftButton, {}, cell.center());
}

// Returns null when the page has no button with this caption, so callers test the pointer before
// clicking.
QPushButton* copyWhole(FindPage& page)
{
    QPushButton* copy = nullptr;
    for (auto* button : page.findChildren<QPushButton*>()) {
        copy = button->text().remove(u'&') == u"Копировать запись целиком" ? button : copy;
    }
    return copy;
}

// Eleven firms, each a «клиент», whose orders by a column differ from table order and from a
// plain comparison of texts: ё and е, capitals, legal forms, numbers of two digits, ties.
QList<toolfixture::Row> clients()
{
    // The three lists run in parallel: index i in each describes record i + 1. Inserting or
    // removing an entry in one of them shifts every expected order in
    // sortsByTheColumnClicked_data. Records 1 and 6 are the tie by name, as both come down to
    // «елка» once the legal form, quotes, capitals and ё are set aside.
    const QStringList names{
        QStringLiteral("ООО «Ёлка»"),  QStringLiteral("ИП Жуков"), QStringLiteral("ЗАО \"Арбуз\""),
        QStringLiteral("елена"),       QStringLiteral("Вектор"),   QStringLiteral("ЕЛКА"),
        QStringLiteral("АО «Берёза»"), QStringLiteral("Альфа"),    QStringLiteral("ООО Дом"),
        QStringLiteral("Ёж"),          QStringLiteral("ИП Быков")};
    // Record 6 has no address, and records 2 and 8 share one, so this column has both an empty
    // value and a tie to place.
    const QStringList addresses{
        QStringLiteral("Тверь"),    QStringLiteral("Москва"),  QStringLiteral("ёлкино"),
        QStringLiteral("Казань"),   QStringLiteral("Елабуга"), {},
        QStringLiteral("абакан"),   QStringLiteral("Москва"),  QStringLiteral("Тула"),
        QStringLiteral("Белгород"), QStringLiteral("Омск")};
    const QStringList telephones{QStringLiteral("8 (4822) 11-22-33"),
                                 QStringLiteral("+7 (495) 555-66-77"),
                                 {},
                                 QStringLiteral("22-33-44"),
                                 QStringLiteral("8 800 555-35-35"),
                                 {},
                                 QStringLiteral("+7 (499) 650-31-84"),
                                 {},
                                 {},
                                 {},
                                 {}};
    QList<toolfixture::Row> rows;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // The note is the same in every row, so a single search for that word lists all eleven
        // records.
        rows << toolfixture::Row{names[i],      addresses[i], {},
                                 telephones[i], {},           QStringLiteral("клиент")};
    }
    return rows;
}

// The record numbers from 1 in the order given.
QStringList numbers(std::initializer_list<int> order)
{
    // Gives decimal strings, to be compared directly with what listed() reads from the number
    // column.
    QStringList shown;
    for (int number : order) {
        shown << QString::number(number);
    }
    return shown;
}

} // namespace

// Every test function builds its own DeskFixture and table, so records and sort order do not carry
// over from one to the next. The clipboard is different: it belongs to the whole application and
// keeps its text between tests. Qt Test pairs a function with its data by the _data suffix, so the
// two must be renamed together.
class TestDeskFind : public QObject
{
    Q_OBJECT

private slots:
    void findsByWordsOrTelephoneDigits_data();
    void findsByWordsOrTelephoneDigits();
    void refusesNothingToFind();
    void showsTheWholeRecordOnAClick();
    void sortsByTheColumnClicked_data();
    void sortsByTheColumnClicked();
    void theClickedRowKeepsItsRecordWhateverTheOrder();
    void keepsTheOrderAsBatchesArrive();
    void aRecordOfHostileSizeFreezesNothing();
    void cancelStopsTheSearch();
    void duplicatesListsTheRecordsThatAreOneFirm();
};

void TestDeskFind::findsByWordsOrTelephoneDigits_data()
{
    // The column names and types here must match the QFETCH lines of the test function, which
    // looks them up by name at run time.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("message");
    const QString vector = QStringLiteral("ОАО «Вектор»");
    // Two records are expected because a typed word also matches the beginning of a longer one:
    // «вектор» finds «Векторный» as well, and letter case does not count.
    QTest::newRow("word inside quotes")
        << QStringLiteral("вектор") << false
        << QStringList{vector, QStringLiteral("ЗАО «Векторный анализ»")}
        << QStringLiteral("Найдено организаций: 2.");
    // Both words have to be found in the same record, though they may stand in different fields:
    // here one is in the name and the other in the address. Record 3 matches only the first word
    // and is left out. The double blank between the words must not matter.
    QTest::newRow("two words, by Enter")
        << QStringLiteral("Вектор  лесная") << true << QStringList{vector}
        << QStringLiteral("Найдено организаций: 1.");
    // Only digits count, so blanks, brackets and hyphens may fall anywhere: 4951234567 is found
    // inside the stored 74951234567.
    QTest::newRow("telephone written otherwise")
        << QStringLiteral("495 1234567") << false << QStringList{vector}
        << QStringLiteral("Найдено организаций: 1.");
    // Part of a number is enough, and the second telephone is searched like the first: 55535
    // occurs inside 88005553535.
    QTest::newRow("second telephone's digits")
        << QStringLiteral("555-35") << true << QStringList{vector}
        << QStringLiteral("Найдено организаций: 1.");
    QTest::newRow("е typed for ё")
        << QStringLiteral("федоров") << false << QStringList{QStringLiteral("ИП Фёдоров")}
        << QStringLiteral("Найдено организаций: 1.");
    // A plain search for the digits would fail here, as 84951234567 does not occur in 74951234567.
    // The leading 8 has to be taken as equal to the +7 of the stored number.
    QTest::newRow("telephone typed with 8, written with +7")
        << QStringLiteral("8 495 123 45 67") << true << QStringList{vector}
        << QStringLiteral("Найдено организаций: 1.");
    // However a clerk types the number stored as "+7 (499) 650-31-84".
    const QStringList fedorov{QStringLiteral("ИП Фёдоров")};
    const QString one = QStringLiteral("Найдено организаций: 1.");
    QTest::newRow("telephone with 8 and blanks")
        << QStringLiteral("8 499 650 31 84") << false << fedorov << one;
    QTest::newRow("telephone with 8, digits only")
        << QStringLiteral("84996503184") << true << fedorov << one;
    QTest::newRow("telephone as stored")
        << QStringLiteral("+7 (499) 650-31-84") << false << fedorov << one;
    QTest::newRow("telephone without a country code")
        << QStringLiteral("499 650-31-84") << true << fedorov << one;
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
    // Checked straight after the key or click, before any waiting, to show that the input itself
    // started the search. The list and the message are read only after waitFor, once the run is
    // over.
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
    // The text is not empty, yet it holds only a legal form and a pair of empty quotes, which
    // leaves no word to search for. The page must decline it without starting the panel, and its
    // label must name what was typed so that the user sees the reason.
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
    // Each of the three addresses begins with «г.», so this lists the whole table and allows rows
    // 0 and 2 to be clicked by known position.
    kitfixture::typeScript(find.words, QStringLiteral("г."));
    QTest::keyClick(find.words, Qt::Key_Return);
    QVERIFY(DeskFixture::waitFor(*find.panel));
    QCOMPARE(find.results->model()->rowCount(), 3);
    QCOMPARE(listed(*find.results, Number), numbers({1, 2, 3}));
    // Both telephones share one cell, first then second, joined by a comma and a blank.
    QCOMPARE(find.results->model()->index(0, Telephones).data().toString(),
             QStringLiteral("+7 (495) 123-45-67, 8 800 555-35-35"));

    // The click falls on the address cell here and on the name cell further down: any cell of the
    // row should bring up its record.
    const QRect first = find.results->visualRect(find.results->model()->index(0, Address));
    QTest::mouseClick(find.results->viewport(), Qt::LeftButton, {}, first.center());
    const QString whole = find.record->toPlainText();
    QVERIFY2(whole.startsWith(QStringLiteral("Запись №1\n")), qPrintable(whole));
    for (const QString& field : kRegistry.front()) {
        // The requisites hold two lines separated by \r\n, while the box's plain text separates
        // lines with \n alone. Looking for the field in one piece would fail, so each line is
        // sought separately.
        for (const QString& line : field.split(QStringLiteral("\r\n"))) {
            QVERIFY2(whole.contains(line), qPrintable(line));
        }
    }
    // Read-only must still permit selecting and copying, which the next lines confirm by comparing
    // the clipboard with the box's text.
    QVERIFY(find.record->isReadOnly());
    find.record->selectAll();
    find.record->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), whole);

    const QRect third = find.results->visualRect(find.results->model()->index(2, Name));
    QTest::mouseClick(find.results->viewport(), Qt::LeftButton, {}, third.center());
    // The comparison is exact, so it also fixes the layout: values start at the 17th character,
    // and an empty field keeps its label but has no padding after the colon. It also shows that
    // the second click replaced record 1 rather than adding to it.
    QCOMPARE(find.record->toPlainText(), QStringLiteral("Запись №3\n"
                                                        "Название фирмы: ЗАО «Векторный анализ»\n"
                                                        "Адрес:          г. Казань\n"
                                                        "Реквизиты:\n"
                                                        "Телефон 1:\n"
                                                        "Телефон 2:\n"
                                                        "Примечания:\n"));
}

// Found in table order and so listed, by number; a click on a header lists them by that column,
// a second click the other way round.
void TestDeskFind::sortsByTheColumnClicked_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("order"); // the record numbers listed
    // The list starts out ascending by number, so the first click on this header already turns it
    // round. Compared as texts, 10 and 11 would stand between 1 and 2; this order holds only when
    // the values are compared as numbers.
    QTest::newRow("number, descending by value")
        << int(Number) << 1 << numbers({11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
    QTest::newRow("number, back to ascending by value")
        << int(Number) << 2 << numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    // Cleared of forms, quotes and capitals, the names run альфа, арбуз, береза, быков, вектор,
    // дом, еж, елена, елка, елка, жуков. That gives 8, 3, 7, 11, 5, 9, 10, 4, 1, 6, 2, with record
    // 1 before 6 because it comes first in the table.
    QTest::newRow("name: ё as е, capitals and legal forms aside, ties in table order")
        << int(Name) << 1 << numbers({8, 3, 7, 11, 5, 9, 10, 4, 1, 6, 2});
    // The exact reverse of the ascending order, ties included: record 6 now stands before record
    // 1.
    QTest::newRow("name, descending")
        << int(Name) << 2 << numbers({2, 6, 1, 4, 10, 9, 5, 11, 7, 3, 8});
    // Record 3, «ёлкино», falls between «Елабуга» and «Казань», since ё counts as е and capitals
    // are ignored. Records 2 and 8 have the same address and keep their table order.
    QTest::newRow("address, the empty one first")
        << int(Address) << 1 << numbers({6, 7, 10, 5, 3, 4, 2, 8, 11, 1, 9});
    // The six records without a telephone lead in table order. The others follow by the number as
    // written: those beginning with + come first, then 22-33-44, then those beginning with 8. By
    // digits alone, 22-33-44 would have come before the +7 numbers.
    QTest::newRow("telephones") << int(Telephones) << 1
                                << numbers({3, 6, 8, 9, 10, 11, 2, 7, 4, 1, 5});
}

void TestDeskFind::sortsByTheColumnClicked()
{
    QFETCH(int, column);
    QFETCH(int, clicks);
    QFETCH(QStringList, order);
    DeskFixture fixture;
    toolfixture::writeTable(fixture.tablePath(), clients());
    Page find = findPage(fixture);
    kitfixture::typeScript(find.words, QStringLiteral("клиент"));
    QTest::keyClick(find.words, Qt::Key_Return);
    QVERIFY(DeskFixture::waitFor(*find.panel));
    // Fixes the starting order before any click, so that the clicks alone account for the final
    // one.
    QCOMPARE(listed(*find.results, Number), numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    for (int click = 0; click < clicks; ++click) {
        clickHeader(*find.results, column);
    }
    QCOMPARE(listed(*find.results, Number), order);
    // The rows move whole: each number still beside its own name.
    const QList<toolfixture::Row> records = clients();
    for (int row = 0; row < find.results->model()->rowCount(); ++row) {
        // Record numbers count from 1 and list indexes from 0, hence the subtraction. In the
        // ascending name case row 0 shows number 8, so its name must be records[7], «Альфа».
        QCOMPARE(find.results->model()->index(row, Name).data().toString(),
                 records[order[row].toInt() - 1][0]);
    }
}

// The record shown and copied is the one on the row clicked, in the order shown, and stays so
// when the list is sorted again.
void TestDeskFind::theClickedRowKeepsItsRecordWhateverTheOrder()
{
    DeskFixture fixture;
    toolfixture::writeTable(fixture.tablePath(), clients());
    Page find = findPage(fixture);
    kitfixture::typeScript(find.words, QStringLiteral("клиент"));
    QTest::keyClick(find.words, Qt::Key_Return);
    QVERIFY(DeskFixture::waitFor(*find.panel));
    clickHeader(*find.results, Name);
    clickHeader(*find.results, Name); // descending: «ИП Жуков», record 2, first
    clickRow(*find.results, 0);
    // The box is read anew on each call, so the same check serves before and after the list is
    // sorted again. It tests the number together with the name, so a number paired with another
    // record's name would fail.
    const auto shows = [&](const QString& number) {
        return find.record->toPlainText().startsWith(
            QStringLiteral("Запись №") + number + QStringLiteral("\nНазвание фирмы: ИП Жуков\n"));
    };
    QVERIFY2(shows(QStringLiteral("2")), qPrintable(find.record->toPlainText()));
    QPushButton* copy = copyWhole(find.page);
    // The null test comes first in the condition, and a failed QVERIFY leaves the function, so the
    // later use of the pointer needs no check of its own.
    QVERIFY(copy && DeskFixture::click(*copy));
    QCOMPARE(QGuiApplication::clipboard()->text(), find.record->toPlainText());

    clickHeader(*find.results, Number); // ascending: record 2 on the second row
    // The current row has to follow its record: record 2 was on row 0 under the name order and is
    // on row 1 under the number order. A selection left at row 0 would now point at record 1.
    QCOMPARE(find.results->currentIndex().row(), 1);
    QVERIFY2(shows(QStringLiteral("2")), qPrintable(find.record->toPlainText()));
    // Cleared so that the text left by the first copy cannot satisfy the check after the second
    // one.
    QGuiApplication::clipboard()->clear();
    QVERIFY(DeskFixture::click(*copy));
    QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("Запись №2\n")));
}

// Sorted by name before the search: the batches the search sends as it goes (at most a
// thousand found each) land where the order puts them, which is the order the registry's
// printed list by name follows.
void TestDeskFind::keepsTheOrderAsBatchesArrive()
{
    DeskFixture fixture;
    const QStringList forms{
        {}, QStringLiteral("ООО «"), QStringLiteral("ИП "), QStringLiteral("ЗАО \"")};
    const QStringList words{QStringLiteral("Ёлка"), QStringLiteral("елена"),
                            QStringLiteral("Жуков"), QStringLiteral("арбуз"),
                            QStringLiteral("ЕЛЬ")};
    QList<toolfixture::Row> records;
    for (int i = 0; i < 2500; ++i) {
        // The number at the end makes each name unique: 7919 and 2500 have no common factor, so
        // the remainders for i from 0 to 2499 are all different. With no equal names, the order by
        // name has no ties to settle. For i = 1 the parts are forms[1], words[2] and 419. Forms
        // and words change at different steps, so neighbouring records are far from sorted.
        records << toolfixture::Row{forms[i % forms.size()] + words[(i * 7) % words.size()] + u' ' +
                                        QString::number((i * 7919) % 2500),
                                    QStringLiteral("г. Тверь"),
                                    {},
                                    {},
                                    {},
                                    {}};
    }
    toolfixture::writeTable(fixture.tablePath(), records);
    // The expected order comes from the registry's own pass by name rather than from a list
    // written here, so the test holds the page and the registry to the same ordering.
    QStringList byName;
    registry::OrganizationPasses(fixture.tablePath(), registry::RecordOrder::Name)
        .read([&](const Organization& organization) { byName << organization.Name; });

    Page find = findPage(fixture);
    // The header is clicked while the list is still empty, so the sorting is in force before the
    // first batch arrives. All 2500 addresses contain the word searched for, and at a thousand per
    // batch at most that takes three batches or more.
    clickHeader(*find.results, Name);
    kitfixture::typeScript(find.words, QStringLiteral("тверь"));
    QTest::keyClick(find.words, Qt::Key_Return);
    QVERIFY(DeskFixture::waitFor(*find.panel));
    QCOMPARE(find.page.foundCount(), 2500);
    QCOMPARE(listedNames(*find.results), byName);
}

// A name and an address of a million characters each, a note of ten thousand lines: the list's
// cells and the record's box lay out a bounded part at once, and the record is copied whole.
void TestDeskFind::aRecordOfHostileSizeFreezesNothing()
{
    DeskFixture fixture;
    // 1,000,006 characters: six for the word and its blank, then a million letters. The separate
    // first word gives the search something short to match.
    const QString huge = QStringLiteral("Фирма ") + QString(1000000, u'ж');
    const QString note = QStringList(10000, QStringLiteral("строка")).join(QStringLiteral("\r\n"));
    toolfixture::writeTable(fixture.tablePath(), {{huge, huge, {}, {}, {}, note}});
    Page find = findPage(fixture);
    kitfixture::typeScript(find.words, QStringLiteral("фирма"));
    QVERIFY(DeskFixture::click(*find.find));
    QVERIFY(DeskFixture::waitFor(*find.panel));
    QCOMPARE(find.results->model()->rowCount(), 1);
    for (int column : {Name, Address}) {
        // The cell must hold exactly what kit::shownPart makes of the text, so the expectation
        // follows that function if its limit is changed.
        QCOMPARE(find.results->model()->index(0, column).data().toString(), kit::shownPart(huge));
    }
    QElapsedTimer shown;
    shown.start();
    clickRow(*find.results, 0);
    // repaint() draws at once instead of queueing the work, so the time taken to lay out and draw
    // the record falls inside the two seconds measured.
    find.record->repaint();
    QVERIFY2(shown.elapsed() < 2000, qPrintable(QString::number(shown.elapsed())));
    QVERIFY(find.record->toPlainText().contains(kit::shownPart(huge)));
    QPushButton* copy = copyWhole(find.page);
    QVERIFY(copy && DeskFixture::click(*copy));
    const QString copied = QGuiApplication::clipboard()->text();
    // Here the full text is required, up to the line break after it, though the box shows only a
    // part. The copy therefore cannot be taken from what the box displays.
    QVERIFY(copied.contains(QStringLiteral("Название фирмы: ") + huge + u'\n'));
    QVERIFY(copied.contains(QStringLiteral("Адрес:          ") + huge + u'\n'));
    // Neither the name nor the address contains this word, so the count comes from the note alone
    // and shows that no line was lost.
    QCOMPARE(copied.count(QStringLiteral("строка")), 10000);
}

void TestDeskFind::cancelStopsTheSearch()
{
    DeskFixture fixture;
    // The table is large so that the search is still going when the cancel button is pressed; on a
    // table of a few records it could finish first and the message would be a different one.
    registry::create(fixture.tablePath(), 20000, 7);
    Page find = findPage(fixture);
    kitfixture::typeScript(find.words, QStringLiteral("1"));
    QVERIFY(DeskFixture::click(*find.find));
    QPushButton* cancel = nullptr;
    for (auto* button : find.panel->findChildren<QPushButton*>()) {
        cancel = button->text().remove(u'&') == u"Отмена" ? button : cancel;
    }
    QVERIFY(cancel && cancel->isVisible());
    // Nothing waits for the search between starting it and this click. A wait placed in between
    // could let the search run to its end.
    QVERIFY(DeskFixture::click(*cancel));
    QVERIFY(DeskFixture::waitFor(*find.panel));
    QVERIFY2(find.panel->message().startsWith(QStringLiteral("Отменено")),
             qPrintable(find.panel->message()));
    // Fewer found than the table holds shows that the search stopped early. The enabled button
    // shows that the page is ready for another search after a cancelled one.
    QVERIFY(find.page.foundCount() < 20000);
    QVERIFY(find.find->isEnabled());
}

void TestDeskFind::duplicatesListsTheRecordsThatAreOneFirm()
{
    DeskFixture fixture;
    // The copy can be extended without touching kRegistry. The added row becomes record 4 and
    // repeats the two codes of record 1, with the name turned round and the codes written in
    // another layout, so the match cannot rest on equal texts.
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
    // The first child states why the records belong together; after it comes one child for each
    // record, in order of number.
    for (int child = 0; child < group->childCount(); ++child) {
        lines << group->child(child)->text(0);
    }
    // A record's line joins the name, address and telephones with semicolons and leaves out the
    // empty ones. That is why record 4, which has neither address nor telephone, shows its name
    // alone with no separator after it.
    QCOMPARE(
        lines,
        (QStringList{QStringLiteral("Одинаковые ИНН 7701234567 и КПП 770101001: записи №1, №4"),
                     QStringLiteral("Запись №1: ОАО «Вектор»; г. Москва, ул. Лесная, 5; +7 (495) "
                                    "123-45-67; 8 800 555-35-35"),
                     QStringLiteral("Запись №4: Вектор, ОАО")}));
}

// Supplies main() with the application object that widgets need. The .moc file is included below
// because the class with Q_OBJECT is declared in this .cpp and not in a header; without it the
// class's meta-object code would be missing at link time.
QTEST_MAIN(TestDeskFind)
#include "tst_desk_find.moc"
