#include "KitFixture.h"
#include "kit/EStringListError.h"
#include "kit/ListBox.h"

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

QTEST_MAIN(TestListBox)
#include "tst_listbox.moc"
