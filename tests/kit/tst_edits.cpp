#include "tests/support/KitFixture.h"
#include "ui/kit/DatePicker.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Label.h"
#include "ui/kit/LabeledEdit.h"
#include "ui/kit/MemoEdit.h"

#include <QClipboard>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

using namespace kitfixture;

class TestEdits : public QObject
{
    Q_OBJECT

private slots:
    void memoTextInOut_data();
    void memoTextInOut();
    void memoTypedLinesAreCrLfAndWrapsAddNothing();
    void memoTabLeavesAndReadOnlyTakesEnter();

    void typingLimits_data();
    void typingLimits();

    void labelSitsAboveItsEdit();
    void labelsFitTheirLaidOutSizes_data();
    void labelsFitTheirLaidOutSizes();
    void datePickerTabLeaves();
};

void TestEdits::memoTextInOut_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("read");
    QTest::newRow("CR LF") << "a\r\nb"
                           << "a\r\nb";
    QTest::newRow("lone CR") << "a\rb"
                             << "a\r\nb";
    QTest::newRow("lone LF") << "a\nb"
                             << "a\r\nb";
    QTest::newRow("empty lines kept") << "\r\n\r\nx\r\n"
                                      << "\r\n\r\nx\r\n";
    QTest::newRow("empty") << ""
                           << "";
}

void TestEdits::memoTextInOut()
{
    QFETCH(QString, set);
    QFETCH(QString, read);
    QWidget window;
    kit::MemoEdit memo(&window);
    memo.setText(set);
    QCOMPARE(memo.text(), read);
    QCOMPARE(memo.Lines(), read);
}

void TestEdits::memoTypedLinesAreCrLfAndWrapsAddNothing()
{
    QWidget window;
    kit::MemoEdit memo(&window);
    memo.setGeometry(0, 0, 120, 81);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    memo.setFocus();

    const QString longLine = QStringLiteral("many words that cannot fit on one line of the memo");
    typeScript(&memo, QStringLiteral("ab\n") + longLine);
    QCOMPARE(memo.text(), QStringLiteral("ab\r\n") + longLine);
    // The second line is shown wrapped, and the wrap added nothing above.
    QVERIFY(memo.document()->findBlockByNumber(1).layout()->lineCount() > 1);
}

void TestEdits::memoTabLeavesAndReadOnlyTakesEnter()
{
    QWidget window;
    kit::MemoEdit memo(&window);
    kit::MemoEdit readOnly(&window, kit::MemoEdit::Mode::ReadOnly);
    readOnly.setText(QStringLiteral("fixed"));
    QLineEdit next(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    memo.setFocus();
    QTest::keyClick(&memo, Qt::Key_Tab);
    QCOMPARE(memo.text(), QString());
    QCOMPARE(QApplication::focusWidget(), &readOnly);

    // Enter neither changes the read-only memo nor travels on to the window.
    bool reachedWindow = false;
    struct EnterSpy : QObject
    {
        bool* reached;
        explicit EnterSpy(bool* r) : reached(r) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::KeyPress)
                *reached = true;
            return false;
        }
    } spy(&reachedWindow);
    window.installEventFilter(&spy);
    QTest::keyClick(&readOnly, Qt::Key_Return);
    QVERIFY(!reachedWindow);
    QCOMPARE(readOnly.text(), QStringLiteral("fixed"));
}

void TestEdits::typingLimits_data()
{
    // script: see typeScript; the limit is 5 characters, a memo's line break counting two.
    QTest::addColumn<bool>("memo");
    QTest::addColumn<QString>("programText");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("result");

    QTest::newRow("edit: typing stops at the limit") << false << ""
                                                     << ""
                                                     << "abcdefg"
                                                     << "abcde";
    QTest::newRow("edit: longer text from the program shown whole") << false << "abcdefgh"
                                                                    << ""
                                                                    << ""
                                                                    << "abcdefgh";
    QTest::newRow("edit: text from the program beyond 32767 characters shown whole")
        << false << QString(40000, u'n') << ""
        << "x" << QString(40000, u'n');
    QTest::newRow("edit: longer text cannot grow") << false << "abcdefgh"
                                                   << ""
                                                   << "x"
                                                   << "abcdefgh";
    QTest::newRow("edit: shortened longer text cannot regrow") << false << "abcdefgh"
                                                               << ""
                                                               << "\bx"
                                                               << "abcdefg";
    QTest::newRow("edit: paste is cut to the room left") << false << "ab"
                                                         << "1234567"
                                                         << "\x16"
                                                         << "ab123";
    QTest::newRow("edit: a paste never parts a letter from its combining mark")
        << false << "abcd" << QString::fromUtf16(u"e\u0301x") << "\x16"
        << "abcd";
    QTest::newRow("edit: a pasted leading U+FEFF is kept")
        << false << "" << QChar(0xFEFF) + QStringLiteral("ab") << "\x16"
        << QChar(0xFEFF) + QStringLiteral("ab");
    QTest::newRow("memo: typing stops at the limit") << true << ""
                                                     << ""
                                                     << "abcdefg"
                                                     << "abcde";
    QTest::newRow("memo: a line break counts two") << true << ""
                                                   << ""
                                                   << "ab\ncd"
                                                   << "ab\r\nc";
    QTest::newRow("memo: a break that does not fit is refused") << true << ""
                                                                << ""
                                                                << "abcd\ne"
                                                                << "abcde";
    QTest::newRow("memo: a character outside the BMP counts against the limit")
        << true << ""
        << "" << QString::fromUtf8("abcd😀😀") << QString::fromUtf8("abcd😀");
    QTest::newRow("memo: longer text from the program shown whole") << true << "1234\r\n567890"
                                                                    << ""
                                                                    << "x\n"
                                                                    << "1234\r\n567890";
    QTest::newRow("memo: paste is cut to the room left, breaks counting two") << true << ""
                                                                              << "12\n34567"
                                                                              << "\x16"
                                                                              << "12\r\n3";
    QTest::newRow("memo: a paste never parts a letter from its combining mark")
        << true << "abcd" << QString::fromUtf16(u"e\u0301x") << "\x16"
        << "abcd";
    QTest::newRow("memo: a pasted leading U+FEFF is kept")
        << true << "" << QChar(0xFEFF) + QStringLiteral("ab") << "\x16"
        << QChar(0xFEFF) + QStringLiteral("ab");
}

void TestEdits::typingLimits()
{
    QFETCH(bool, memo);
    QFETCH(QString, programText);
    QFETCH(QString, clipboard);
    QFETCH(QString, script);
    QFETCH(QString, result);

    QWidget window;
    kit::LabeledEdit edit(QStringLiteral("Name:"), &window);
    kit::MemoEdit memoEdit(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    if (!clipboard.isEmpty()) {
        // As a display's clipboard carries text between programs: UTF-8 bytes.
        auto* carried = new QMimeData;
        carried->setData(QStringLiteral("text/plain;charset=utf-8"), clipboard.toUtf8());
        QGuiApplication::clipboard()->setMimeData(carried);
    }

    QWidget* target = memo ? static_cast<QWidget*>(&memoEdit) : &edit;
    if (memo) {
        memoEdit.setTypingLimit(5);
        memoEdit.setText(programText);
    } else {
        edit.setTypingLimit(5);
        edit.setText(programText);
    }
    target->setFocus();
    typeScript(target, script);
    QCOMPARE(memo ? memoEdit.text() : edit.text(), result);
}

void TestEdits::labelSitsAboveItsEdit()
{
    QWidget window;
    kit::LabeledEdit edit(QString::fromUtf8("Назнание фирмы:"), &window);
    edit.setGeometry(0, 56, 329, 21);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const kit::Label* label = edit.label();
    QCOMPARE(label->parentWidget(), &window);
    QCOMPARE(label->text(), QString::fromUtf8("Назнание фирмы:"));
    QCOMPARE(label->pos(), QPoint(0, 56 - label->height() - 3));
    edit.move(10, 100);
    QCOMPARE(label->pos(), QPoint(10, 100 - label->height() - 3));
}

void TestEdits::labelsFitTheirLaidOutSizes_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("width");
    QTest::newRow("name") << QString::fromUtf8("Назнание фирмы:") << 92;
    QTest::newRow("address") << QString::fromUtf8("Адрес:") << 34;
    QTest::newRow("requisites") << QString::fromUtf8("Реквизиты:") << 59;
    QTest::newRow("list") << QString::fromUtf8("Список организаций:") << 108;
    QTest::newRow("search") << QString::fromUtf8("или начало названия:") << 110;
}

void TestEdits::labelsFitTheirLaidOutSizes()
{
    QFETCH(QString, caption);
    QFETCH(int, width);
    kit::installFonts();
    const QString family = QFontInfo(kit::defaultFont()).family();
    if (!family.startsWith(QStringLiteral("DejaVu Sans Condensed")))
        QSKIP(qPrintable(QStringLiteral("closest substitute not installed; got ") + family));
    const kit::Label label(caption);
    // Within 5 % (at least 3 pixels) of the width the layout gives the caption.
    QVERIFY2(qAbs(label.width() - width) <= qMax(3, width / 20),
             qPrintable(QString::number(label.width())));
    QCOMPARE(label.height(), 13);
}

void TestEdits::datePickerTabLeaves()
{
    QWidget window;
    QLineEdit before(&window);
    kit::DatePicker picker(&window);
    QLineEdit after(&window);
    picker.setDate(QDate(2024, 5, 17));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    picker.setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), &after);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(picker.hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), &before);
    QCOMPARE(picker.date(), QDate(2024, 5, 17));
}

QTEST_MAIN(TestEdits)
#include "tst_edits.moc"
