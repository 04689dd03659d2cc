// A bounded part of any value laid out: cut where the reader sees a character end, at most so
// many lines, marked where cut; the message boxes and labels that show it keep the whole text
// to be had on demand.

#include "tests/support/KitFixture.h"
#include "ui/kit/MessageBoxes.h"
#include "ui/kit/ShownText.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QtTest>
#include <memory>

using kitfixture::whenModalOpens;

class TestShownText : public QObject
{
    Q_OBJECT

private slots:
    void shownPart_data();
    void shownPart();
    void boxesShowAPartAndKeepTheWhole_data();
    void boxesShowAPartAndKeepTheWhole();
    void aLabelShowsAPartAndTheWholeOnADoubleClick();
};

void TestShownText::shownPart_data()
{
    const qsizetype most = kit::kShownCharacters;
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short, whole") << "ООО «Ромашка»"
                                  << "ООО «Ромашка»";
    QTest::newRow("as long as may be, whole") << QString(most, u'ж') << QString(most, u'ж');
    QTest::newRow("one more, cut") << QString(most + 1, u'ж') << QString(most, u'ж') + u'…';
    // A letter and its combining mark stay together: the cut falls before them.
    QTest::newRow("a mark not parted from its letter")
        << QString(most - 1, u'ж') + QStringLiteral("е\u0308ж") << QString(most - 1, u'ж') + u'…';
    // A character beyond the basic plane is two UTF-16 units and one character.
    QTest::newRow("a pair counts once")
        << QString(most / 2, u'ж') + QString::fromUcs4(U"😀").repeated(most / 2)
        << QString(most / 2, u'ж') + QString::fromUcs4(U"😀").repeated(most / 2);
    QStringList lines;
    for (int i = 1; i <= 25; ++i) {
        lines << QString::number(i);
    }
    QTest::newRow("20 lines of 25")
        << lines.join(u'\n') << lines.mid(0, int(kit::kShownLines)).join(u'\n') + u'…';
    QTest::newRow("CR LF is one line break")
        << lines.join(QStringLiteral("\r\n"))
        << lines.mid(0, int(kit::kShownLines)).join(QStringLiteral("\r\n")) + u'…';
}

void TestShownText::shownPart()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(kit::shownPart(text), shown);
    QCOMPARE(kit::isCut(text), shown != text);
}

void TestShownText::boxesShowAPartAndKeepTheWhole_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("tell") << "tell";
    QTest::newRow("confirm") << "confirm";
    QTest::newRow("choose") << "choose";
}

// A name of a million characters in a box's text: the box opens at once, lays out the part,
// and its details hold the whole.
void TestShownText::boxesShowAPartAndKeepTheWhole()
{
    QFETCH(QString, kind);
    const QString text = QStringLiteral("Не удалось: ") + QString(1000000, u'ж');
    kit::OpenBox seen;
    QString details;
    whenModalOpens([&](QWidget*) {
        seen = kit::openBox();
        details = seen.details;
        QTest::keyClick(seen.box, Qt::Key_Escape);
    });
    QElapsedTimer shown;
    shown.start();
    if (kind == u"tell") {
        kit::tell(nullptr, QStringLiteral("Lorven"), text);
    } else if (kind == u"confirm") {
        kit::confirm(nullptr, QStringLiteral("Lorven"), text);
    } else {
        kit::choose(nullptr, QStringLiteral("Lorven"), text, kit::Tone::Warning,
                    {{QStringLiteral("Да")}, {QStringLiteral("Нет")}}, 1, 1);
    }
    QVERIFY2(shown.elapsed() < 3000, qPrintable(QString::number(shown.elapsed())));
    QCOMPARE(seen.text, kit::shownPart(text));
    QVERIFY(seen.plainText);
    QCOMPARE(details, text);
}

void TestShownText::aLabelShowsAPartAndTheWholeOnADoubleClick()
{
    QLabel label;
    label.show();
    const QString text = QString(5000, u'ж');
    kit::setShownText(&label, text);
    QCOMPARE(label.text(), kit::shownPart(text));
    QVERIFY(!label.toolTip().isEmpty());
    QString details;
    whenModalOpens([&](QWidget*) {
        const kit::OpenBox seen = kit::openBox();
        details = seen.details;
        QTest::keyClick(seen.box, Qt::Key_Escape);
    });
    QTest::mouseDClick(&label, Qt::LeftButton);
    QCOMPARE(details, text);

    // A short text again: whole, with nothing more to show.
    kit::setShownText(&label, QStringLiteral("ООО «Ромашка»"));
    QCOMPARE(label.text(), QStringLiteral("ООО «Ромашка»"));
    QVERIFY(label.toolTip().isEmpty());
    const auto opened = std::make_shared<bool>(false);
    whenModalOpens([opened](QWidget* box) {
        *opened = true;
        QTest::keyClick(box, Qt::Key_Escape);
    });
    QTest::mouseDClick(&label, Qt::LeftButton);
    QTest::qWait(100);
    QVERIFY(!*opened);
}

QTEST_MAIN(TestShownText)
#include "tst_showntext.moc"
