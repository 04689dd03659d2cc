#include "tests/support/KitFixture.h"
#include "ui/kit/EStringListError.h"
#include "ui/kit/ListBox.h"
#include "ui/kit/NameMatcher.h"

#include <QMenu>
#include <QScrollBar>
#include <QtTest>
#include <memory>

using namespace kitfixture;

// A list box with a settable clock that records every click event with the selection at
// that moment.
struct ListFixture
{
    explicit ListFixture(const QStringList& names)
    {
        list.resize(209, 329);
        for (const QString& name : names)
            list.addItem(name);
        list.setClock([this] { return now; });
        list.onClick([this] { events << list.itemIndex(); });
    }

    void showAndFocus()
    {
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.setFocus();
    }

    QPoint rowCentre(int row) const
    {
        return list.visualRect(list.model()->index(row, 0)).center();
    }

    kit::ListBox list;
    std::int64_t now = 1'000'000;
    QList<int> events;
};

class TestListBox : public QObject
{
    Q_OBJECT

private slots:
    void typedSearch_data();
    void typedSearch();

    void programChangesRaiseNothing();
    void userActionsRaise_data();
    void userActionsRaise();
    void rightClickOpensMenuAndKeepsSelection();

    void itemOutOfBounds_data();
    void itemOutOfBounds();
    void scrollBarOnlyWhenNamesDoNotFit_data();
    void scrollBarOnlyWhenNamesDoNotFit();

    void namesCompareAsTheirStrings_data();
    void namesCompareAsTheirStrings();
    void namesAtABufferBoundary();
};

const QStringList names{QString::fromUtf8("Альфа"), QString::fromUtf8("Бета"),
                        QString::fromUtf8("Бетон"), QString::fromUtf8("ООО Ромашка"),
                        QStringLiteral("ACME Ltd")};

void TestListBox::typedSearch_data()
{
    // Typing script: characters follow each other at once; '|' waits 500 ms, '~' 499 ms;
    // '\b' is Backspace. `events` is the selection at each click event.
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("typing");
    QTest::addColumn<QList<int>>("events");
    QTest::addColumn<int>("selected");

    QTest::newRow("fast typing narrows the prefix")
        << names << QString::fromUtf8("бето") << QList<int>{1, 1, 1, 2} << 2;
    QTest::newRow("499 ms keeps the search text")
        << names << QString::fromUtf8("б~е") << QList<int>{1, 1} << 1;
    QTest::newRow("500 ms starts a new search text")
        << names << QString::fromUtf8("бет|а") << QList<int>{1, 1, 1, 0} << 0;
    QTest::newRow("Backspace shortens the search text")
        << names << QString::fromUtf8("бето\b") << QList<int>{1, 1, 1, 2, 1} << 1;
    QTest::newRow("Backspace after a pause selects the first name")
        << names << QString::fromUtf8("ооо|\b") << QList<int>{3, 3, 3, 0} << 0;
    QTest::newRow("Backspace on an empty list raises with -1")
        << QStringList{} << QStringLiteral("\b") << QList<int>{-1} << -1;
    QTest::newRow("Cyrillic letters fold")
        << names << QString::fromUtf8("ооо р") << QList<int>{3, 3, 3, 3, 3} << 3;
    QTest::newRow("Latin letters fold")
        << names << QStringLiteral("acme") << QList<int>{4, 4, 4, 4} << 4;
    QTest::newRow("a character outside the BMP is typed")
        << QStringList{QString::fromUtf8("Альфа"), QString::fromUtf8("😀 Улыбка")}
        << QString::fromUtf8("😀 у") << QList<int>{1, 1, 1} << 1;
    QTest::newRow("no match changes nothing and stays in the text")
        << names << QString::fromUtf8("бхе") << QList<int>{1} << 1;
    QTest::newRow("no match at all") << names << QStringLiteral("z") << QList<int>{} << -1;
    QTest::newRow("the same name again raises again")
        << names << QString::fromUtf8("б|б") << QList<int>{1, 1} << 1;
}

void TestListBox::typedSearch()
{
    QFETCH(QStringList, list);
    QFETCH(QString, typing);
    QFETCH(QList<int>, events);
    QFETCH(int, selected);

    ListFixture f(list);
    f.showAndFocus();
    for (qsizetype i = 0; i < typing.size(); ++i) {
        if (typing[i] == u'|') {
            f.now += 500;
        } else if (typing[i] == u'~') {
            f.now += 499;
        } else {
            const qsizetype length = typing[i].isHighSurrogate() ? 2 : 1;
            typeScript(&f.list, typing.sliced(i, length));
            i += length - 1;
        }
    }
    QCOMPARE(f.events, events);
    QCOMPARE(f.list.itemIndex(), selected);
}

void TestListBox::programChangesRaiseNothing()
{
    ListFixture f(names);
    f.showAndFocus();
    f.list.setItemIndex(3);
    QCOMPARE(f.list.itemIndex(), 3);
    f.list.setItemIndex(-1);
    QCOMPARE(f.list.itemIndex(), -1);
    f.list.setItemIndex(4);
    f.list.addItem(QStringLiteral("new"));
    f.list.clear();
    QCOMPARE(f.list.count(), 0);
    QCOMPARE(f.list.itemIndex(), -1);
    QCOMPARE(f.events, QList<int>{});
}

void TestListBox::userActionsRaise_data()
{
    // action: a key code, or 0 for a left click on the row `clicked`.
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QList<int>>("events");

    QTest::newRow("Down") << 1 << int(Qt::Key_Down) << 0 << QList<int>{2};
    QTest::newRow("Down with nothing selected") << -1 << int(Qt::Key_Down) << 0 << QList<int>{0};
    QTest::newRow("Up at the top moves nothing") << 0 << int(Qt::Key_Up) << 0 << QList<int>{};
    QTest::newRow("End") << 1 << int(Qt::Key_End) << 0 << QList<int>{4};
    QTest::newRow("Home") << 3 << int(Qt::Key_Home) << 0 << QList<int>{0};
    QTest::newRow("Page Down stops at the last")
        << 0 << int(Qt::Key_PageDown) << 0 << QList<int>{4};
    QTest::newRow("left click on a name") << 0 << 0 << 3 << QList<int>{3};
    QTest::newRow("left click on the selected name") << 3 << 0 << 3 << QList<int>{3};
}

void TestListBox::userActionsRaise()
{
    QFETCH(int, before);
    QFETCH(int, action);
    QFETCH(int, clicked);
    QFETCH(QList<int>, events);

    ListFixture f(names);
    f.showAndFocus();
    f.list.setItemIndex(before);
    if (action == 0)
        QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, f.rowCentre(clicked));
    else
        QTest::keyClick(&f.list, static_cast<Qt::Key>(action));
    QCOMPARE(f.events, events);
}

void TestListBox::rightClickOpensMenuAndKeepsSelection()
{
    ListFixture f(names);
    QMenu menu;
    menu.addAction(QStringLiteral("Add"));
    f.list.setPopupMenu(&menu);
    f.showAndFocus();
    f.list.setItemIndex(1);

    QTest::mouseClick(f.list.viewport(), Qt::RightButton, {}, f.rowCentre(3));
    QTRY_VERIFY(menu.isVisible());
    QCOMPARE(f.list.itemIndex(), 1);
    QCOMPARE(f.events, QList<int>{});
    menu.close();
}

void TestListBox::itemOutOfBounds_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("message");
    QTest::newRow("past the end") << 5 << "List index out of bounds (5)";
    QTest::newRow("negative") << -1 << "List index out of bounds (-1)";
}

void TestListBox::itemOutOfBounds()
{
    QFETCH(int, index);
    QFETCH(QString, message);
    ListFixture f(names);
    QCOMPARE(f.list.item(4), QStringLiteral("ACME Ltd"));
    try {
        f.list.item(index);
        QFAIL("no failure");
    } catch (const kit::EStringListError& failure) {
        QCOMPARE(failure.message(), message);
        QCOMPARE(failure.kindName(), "EStringListError");
    }
}

void TestListBox::scrollBarOnlyWhenNamesDoNotFit_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("scrollBar");
    QTest::newRow("25 names fit") << 25 << false;
    QTest::newRow("26 names do not") << 26 << true;
}

void TestListBox::scrollBarOnlyWhenNamesDoNotFit()
{
    QFETCH(int, count);
    QFETCH(bool, scrollBar);
    ListFixture f({});
    for (int i = 0; i < count; ++i)
        f.list.addItem(QString(60, u'W')); // wider than the list: cut off, never scrolled
    f.list.resize(209, 25 * 13 + 2 * f.list.frameWidth());
    f.showAndFocus();
    QCOMPARE(f.list.visualRect(f.list.model()->index(0, 0)).height(), 13);
    QTRY_COMPARE(f.list.verticalScrollBar()->isVisible(), scrollBar);
    QVERIFY(!f.list.horizontalScrollBar()->isVisible());
}

using Kind = kit::NameMatcher::Kind;

void TestListBox::namesCompareAsTheirStrings_data()
{
    // A name's bytes as a table holds them, the text sought, how, and the answer, which is
    // QString's answer for the decoded name too.
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("expected");

    const auto bytes = [](const QString& text) { return text.toUtf8(); };
    const QString bom = QString(QChar(0xFEFF));
    const QString nul = QString(QChar(0));
    const QString pile = QString::fromUtf8("😀");
    const QString highHalf = QString(pile.front());
    const Kind any = Kind::BeginsWithIgnoringCase;
    const Kind exact = Kind::BeginsWith;
    const Kind equal = Kind::Equals;

    QTest::newRow("Cyrillic folds") << bytes("ООО Ромашка") << "ооо р" << any << true;
    QTest::newRow("Cyrillic exact") << bytes("ООО Ромашка") << "ооо" << exact << false;
    QTest::newRow("Ё and ё") << bytes("Ёлка") << "ёЛ" << any << true;
    QTest::newRow("Latin folds") << bytes("ACME Ltd") << "acme l" << any << true;
    QTest::newRow("Latin exact") << bytes("ACME Ltd") << "ACME" << exact << true;
    QTest::newRow("ASCII punctuation does not fold") << bytes("[a]") << "{A}" << any << false;
    QTest::newRow("Kelvin sign folds to k") << bytes("K") << "k" << any << true;
    QTest::newRow("long s folds to s") << bytes("ſa") << "SA" << any << true;
    QTest::newRow("final sigma folds to sigma") << bytes("ς") << "Σ" << any << true;
    QTest::newRow("sharp s is no SS") << bytes("ß") << "SS" << any << false;
    QTest::newRow("dotted I is no i") << bytes("İ") << "i" << any << false;
    QTest::newRow("outside the BMP folds") << bytes("𐐀𐐁x") << "𐐨𐐩X" << any << true;
    QTest::newRow("outside the BMP exact") << bytes("𐐀") << "𐐨" << exact << false;
    QTest::newRow("outside the BMP, then Cyrillic")
        << bytes(pile + " Улыбка") << pile + " у" << any << true;
    QTest::newRow("a text ending inside a pair") << bytes(pile) << highHalf << exact << true;
    QTest::newRow("a text ending inside a pair is no equal")
        << bytes(pile) << highHalf << equal << false;
    QTest::newRow("NUL is a character") << bytes("a" + nul + "b") << "a" + nul + "B" << any << true;
    QTest::newRow("NUL ends nothing") << bytes("a" + nul) << "a" << equal << false;
    QTest::newRow("a leading U+FEFF is part of the name")
        << QByteArray("\xEF\xBB\xBFx") << bom + "x" << equal << true;
    QTest::newRow("a leading U+FEFF is not skipped")
        << QByteArray("\xEF\xBB\xBFx") << "x" << any << false;
    QTest::newRow("empty name, empty text") << QByteArray() << "" << exact << true;
    QTest::newRow("empty name equals empty text") << QByteArray() << "" << equal << true;
    QTest::newRow("empty name") << QByteArray() << "a" << any << false;
    QTest::newRow("a name shorter than the text") << bytes("Бет") << "бета" << any << false;
    QTest::newRow("equal") << bytes("Бета") << "Бета" << equal << true;
    QTest::newRow("longer is not equal") << bytes("Бета ") << "Бета" << equal << false;
    QTest::newRow("a bad byte reads as U+FFFD") << QByteArray("\xFF"
                                                              "ab")
                                                << "\uFFFDA" << any << true;
    QTest::newRow("a truncated sequence reads as one U+FFFD per byte")
        << QByteArray("\xF0\x9F\x98") << "\uFFFD\uFFFD\uFFFD" << equal << true;
    QTest::newRow("an encoded surrogate reads as U+FFFD")
        << QByteArray("\xED\xA0\x80") << "\uFFFD" << exact << true;
    QTest::newRow("an overlong sequence reads as U+FFFD")
        << QByteArray("\xC0\xAFx") << "\uFFFD\uFFFDx" << equal << true;
    QTest::newRow("a bad byte past the text does not matter")
        << QByteArray("ab\xFF") << "AB" << any << true;
}

void TestListBox::namesCompareAsTheirStrings()
{
    QFETCH(QByteArray, utf8);
    QFETCH(QString, text);
    QFETCH(Kind, kind);
    QFETCH(bool, expected);

    // What the list shows for these bytes: a leading U+FEFF kept, unlike QString::fromUtf8.
    QString name = QString::fromUtf8(utf8);
    if (utf8.startsWith("\xEF\xBB\xBF"))
        name.prepend(QChar(0xFEFF));
    const bool asStrings = kind == Kind::Equals ? name == text
                           : kind == Kind::BeginsWith
                               ? name.size() >= text.size() && name.first(text.size()) == text
                               : text.isEmpty() || name.startsWith(text, Qt::CaseInsensitive);
    QCOMPARE(asStrings, expected);
    QCOMPARE(kit::NameMatcher(text, kind).matches(utf8), expected);
}

// Names of 50 characters fill the first buffer until one no longer fits; the names the
// bytes could garble follow it: each reads back whole through item(i) and is found by the
// typed search and by find().
void TestListBox::namesAtABufferBoundary()
{
    const auto fifty = [](int i) {
        return QStringLiteral("Ж%1").arg(i, 49, 10, QChar(u'щ')); // 50 characters, 100 bytes
    };
    QStringList list;
    while (list.size() * 100 <= kit::ListBox::ChunkBytes)
        list << fifty(static_cast<int>(list.size()));
    const QString smile = QString::fromUtf8("😀 Улыбка");
    const QString withNul = QStringLiteral("Ноль") + QChar(0) + QStringLiteral("хвост");
    const QString bom = QString(QChar(0xFEFF)) + QStringLiteral("Лидер");
    const QString lastName = QStringLiteral("Я") + QString(49, u'ю');
    const QStringList special = {QString(), smile, withNul, bom, QStringLiteral("Лидер")};
    list.insert(list.size() - 1, QString()); // the empty name right before the boundary
    list << special << lastName;

    ListFixture f(list);
    f.showAndFocus();
    QCOMPARE(f.list.count(), list.size());
    for (int i = 0; i < list.size(); ++i)
        QCOMPARE(f.list.item(i), list[i]);
    for (int i = 0; i < list.size(); ++i) {
        if (!list[i].isEmpty() && list.indexOf(list[i]) == i)
            QCOMPARE(f.list.find(kit::NameMatcher(list[i], Kind::Equals), 0, f.list.count()), i);
    }
    const int last = static_cast<int>(list.size()) - 1;
    QCOMPARE(f.list.find(kit::NameMatcher(lastName.left(10), Kind::BeginsWith), 0, last + 1), last);

    // Typed: letter case ignored; a leading U+FEFF is part of its name, so "л" finds the
    // other one.
    const QList<QPair<QString, QString>> typed = {{QString::fromUtf8("😀 у"), smile},
                                                  {QStringLiteral("ноль"), withNul},
                                                  {QStringLiteral("лид"), QStringLiteral("Лидер")},
                                                  {QStringLiteral("яю"), lastName}};
    for (const auto& [typing, found] : typed) {
        f.now += 500;
        typeScript(&f.list, typing);
        QCOMPARE(f.list.item(f.list.itemIndex()), found);
    }
}

QTEST_MAIN(TestListBox)
#include "tst_listbox.moc"
