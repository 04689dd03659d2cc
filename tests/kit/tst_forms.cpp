#include "store/Exception.h"
#include "tests/support/KitFixture.h"
#include "ui/kit/Button.h"
#include "ui/kit/DialogForm.h"
#include "ui/kit/LabeledEdit.h"
#include "ui/kit/MainForm.h"
#include "ui/kit/MenuItem.h"
#include "ui/kit/MessageBoxes.h"
#include "ui/kit/ShortcutRouter.h"
#include "ui/kit/StatusBar.h"

#include <QMenuBar>
#include <QScreen>
#include <QtTest>

using namespace kitfixture;

namespace {

const QString failureText =
    QStringLiteral("Table1: Cannot perform this operation on a closed dataset");

[[noreturn]] void fail()
{
    throw EDatabaseError(failureText);
}

// A dialog with two edits whose tab order runs against their creation order, and a button.
struct SmallDialog
{
    explicit SmallDialog(kit::Placement placement = kit::Placement::ScreenCenter)
        : dialog(placement)
    {
        dialog.setClientSize(347, 417);
        first.setGeometry(0, 16, 329, 21);
        second.setGeometry(0, 56, 329, 21);
        button.setGeometry(8, 352, 99, 25);
        QWidget::setTabOrder(&second, &first); // tab order: second, first, button
        QWidget::setTabOrder(&first, &button);
        button.onClick([this] { ++clicks; });
    }

    kit::DialogForm dialog;
    kit::LabeledEdit first{QStringLiteral("First"), &dialog};
    kit::LabeledEdit second{QStringLiteral("Second"), &dialog};
    kit::Button button{QStringLiteral("Add"), &dialog};
    int clicks = 0;
};

} // namespace

class TestForms : public QObject
{
    Q_OBJECT

private slots:
    void init() { kit::setApplicationTitle(QStringLiteral("Lorven")); }

    void programmaticClickFailsInTheCaller_data();
    void programmaticClickFailsInTheCaller();
    void usersClickOnFailingHandlerShowsErrorReport_data();
    void usersClickOnFailingHandlerShowsErrorReport();

    void dialogEscAndEnterDoNothingWithoutDefault();
    void dialogClosingHidesAndKeepsTextAndFocus();
    void dialogPlacementFormula_data();
    void dialogPlacementFormula();
    void dialogPlacedAtFirstShowingThenKeptWhereLeft_data();
    void dialogPlacedAtFirstShowingThenKeptWhereLeft();

    void mainFormKeepsItsClientSize_data();
    void mainFormKeepsItsClientSize();
    void mainFormMovedOnlyWhereTheScreenCannotHoldIt_data();
    void mainFormMovedOnlyWhereTheScreenCannotHoldIt();
    void mainFormWiderThanTheScreenKeepsItsRightEdgeOnIt();

    void shortcutsReachWindowBeforeFocusedEdit_data();
    void shortcutsReachWindowBeforeFocusedEdit();
    void noShortcutsWhileModalOpen();
};

void TestForms::programmaticClickFailsInTheCaller_data()
{
    QTest::addColumn<bool>("menuItem");
    QTest::newRow("button") << false;
    QTest::newRow("menu item") << true;
}

void TestForms::programmaticClickFailsInTheCaller()
{
    QFETCH(bool, menuItem);
    QWidget window;
    QLineEdit edit(&window);
    kit::Button button(QStringLiteral("Open"), &window);
    kit::MenuItem item(QStringLiteral("Save"), &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit.setFocus();

    QStringList steps;
    const auto handler = [&] {
        steps << QStringLiteral("ran");
        fail();
    };
    button.onClick(handler);
    item.onClick(handler);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, menuItem ? item.Click() : button.Click());
    QCOMPARE(steps, QStringList{QStringLiteral("ran")}); // ran before Click returned
    QCOMPARE(QApplication::focusWidget(), &edit);
}

void TestForms::usersClickOnFailingHandlerShowsErrorReport_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("mouse") << "mouse";
    QTest::newRow("Enter on the focused button") << "enter";
    QTest::newRow("Space on the focused button") << "space";
    QTest::newRow("menu item chosen") << "menu";
}

void TestForms::usersClickOnFailingHandlerShowsErrorReport()
{
    QFETCH(QString, how);
    QWidget window;
    kit::Button outer(QStringLiteral("Add"), &window);
    kit::Button inner(QStringLiteral("Open"), &window);
    kit::MenuItem item(QStringLiteral("Add"), &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // The user's command clicks another button whose handler fails: the failure ends the
    // command at that step and is reported once.
    QStringList steps;
    inner.onClick([] { fail(); });
    const auto command = [&] {
        steps << QStringLiteral("before");
        inner.Click();
        steps << QStringLiteral("after");
    };
    outer.onClick(command);
    item.onClick(command);

    QList<ShownBox> reports;
    whenModalOpens([&](QWidget* box) {
        reports << readBox(box);
        QTest::keyClick(keyTarget(box), Qt::Key_Return);
    });
    outer.setFocus();
    if (how == u"mouse")
        QTest::mouseClick(&outer, Qt::LeftButton);
    else if (how == u"enter")
        QTest::keyClick(&outer, Qt::Key_Return);
    else if (how == u"space")
        QTest::keyClick(&outer, Qt::Key_Space);
    else
        item.trigger();

    QTRY_COMPARE(reports.size(), 1);
    QCOMPARE(reports.front().caption, QStringLiteral("Lorven"));
    QCOMPARE(reports.front().text, failureText + u'.');
    QCOMPARE(steps, QStringList{QStringLiteral("before")});
}

void TestForms::dialogEscAndEnterDoNothingWithoutDefault()
{
    SmallDialog d;
    int result = -1;
    bool visibleAfterKeys = false;
    whenModalOpens([&](QWidget* modal) {
        QTest::keyClick(keyTarget(modal), Qt::Key_Escape);
        QTest::keyClick(keyTarget(modal), Qt::Key_Return);
        visibleAfterKeys = d.dialog.isVisible() && d.clicks == 0;
        d.dialog.setDefaultButton(&d.button);
        QTest::keyClick(keyTarget(modal), Qt::Key_Return); // now the default button
        d.dialog.close();
    });
    result = d.dialog.showModal();
    QVERIFY(visibleAfterKeys);
    QCOMPARE(d.clicks, 1);
    QCOMPARE(result, int(kit::ModalResultCancel));
}

void TestForms::dialogClosingHidesAndKeepsTextAndFocus()
{
    SmallDialog d;
    QWidget* focusAtFirstShowing = nullptr;
    whenModalOpens([&](QWidget* modal) {
        focusAtFirstShowing = QApplication::focusWidget();
        QTest::keyClick(keyTarget(modal), Qt::Key_Tab);
        typeScript(keyTarget(modal), QStringLiteral("abc"));
        modal->close(); // the close box
    });
    QCOMPARE(d.dialog.showModal(), int(kit::ModalResultCancel));
    QCOMPARE(focusAtFirstShowing, &d.second);
    QVERIFY(d.dialog.isHidden());

    QWidget* focusAtSecondShowing = nullptr;
    whenModalOpens([&](QWidget* modal) {
        focusAtSecondShowing = QApplication::focusWidget();
        modal->close();
    });
    d.dialog.showModal();
    QCOMPARE(focusAtSecondShowing, &d.first);
    QCOMPARE(d.first.text(), QStringLiteral("abc"));
}

void TestForms::dialogPlacementFormula_data()
{
    QTest::addColumn<QRect>("over");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("on a screen") << QRect(0, 0, 1024, 768) << QSize(347, 417) << QPoint(338, 175);
    QTest::newRow("odd difference rounds down")
        << QRect(0, 0, 1025, 768) << QSize(100, 101) << QPoint(462, 333);
    QTest::newRow("over a main window")
        << QRect(241, 138, 693, 455) << QSize(347, 417) << QPoint(414, 157);
    QTest::newRow("negative becomes 0") << QRect(0, 0, 200, 100) << QSize(347, 417) << QPoint(0, 0);
    QTest::newRow("left of the screen becomes 0")
        << QRect(-300, 10, 100, 100) << QSize(50, 50) << QPoint(0, 35);
}

void TestForms::dialogPlacementFormula()
{
    QFETCH(QRect, over);
    QFETCH(QSize, box);
    QFETCH(QPoint, position);
    QCOMPARE(kit::DialogForm::centredPosition(over, box), position);
}

void TestForms::dialogPlacedAtFirstShowingThenKeptWhereLeft_data()
{
    QTest::addColumn<bool>("overMainForm");
    QTest::addColumn<bool>("framedMainForm");
    QTest::addColumn<QPoint>("place"); // the frame's, worked out below
    // The dialog's frame is 351 x 421 (347 x 417 and a border of 2); the screen 1280 x 1024;
    // the main form's frame 679 x 408 at 241, 138, or 675 x 404 without a frame. Centred:
    // x = left + (width - 351) / 2, y = top + (height - 421) / 2, the division cut towards 0.
    QTest::newRow("screen centre") << false << true << QPoint(464, 301); // 929 / 2, 603 / 2
    QTest::newRow("over the main form")
        << true << true << QPoint(405, 132); // 241 + 328 / 2, 138 - 13 / 2
    // The dialog's frame cannot be taken from the main form's before the window system
    // frames it: it is placed again by its own.
    QTest::newRow("screen centre, main form without a frame") << false << false << QPoint(464, 301);
    QTest::newRow("over a main form without a frame")
        << true << false << QPoint(403, 130); // 241 + 324 / 2, 138 - 17 / 2
}

void TestForms::dialogPlacedAtFirstShowingThenKeptWhereLeft()
{
    QFETCH(bool, overMainForm);
    QFETCH(bool, framedMainForm);
    QFETCH(QPoint, place);
    kit::MainForm mainForm;
    mainForm.setWindowFlag(Qt::FramelessWindowHint, !framedMainForm);
    mainForm.setClientSize(675, 404);
    mainForm.moveOuter(241, 138);
    mainForm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainForm));
    QCOMPARE(kit::MainForm::mainForm(), &mainForm);

    SmallDialog d(overMainForm ? kit::Placement::OverMainForm : kit::Placement::ScreenCenter);
    QPoint first;
    whenModalOpens([&](QWidget* modal) {
        first = modal->pos();
        modal->move(20, 30); // the user drags it away
        modal->close();
    });
    d.dialog.showModal();
    QCOMPARE(d.dialog.frameGeometry().size(), QSize(351, 421)); // centred by a real frame
    QCOMPARE(mainForm.frameGeometry(),
             framedMainForm ? QRect(241, 138, 679, 408) : QRect(241, 138, 675, 404));
    QCOMPARE(first, place);

    QPoint second;
    whenModalOpens([&](QWidget* modal) {
        second = modal->pos();
        modal->close();
    });
    d.dialog.showModal();
    QCOMPARE(second, QPoint(20, 30));
}

void TestForms::mainFormKeepsItsClientSize_data()
{
    QTest::addColumn<bool>("barFirst");
    QTest::newRow("status bar, then client size") << true;
    QTest::newRow("client size, then status bar") << false;
}

void TestForms::mainFormKeepsItsClientSize()
{
    QFETCH(bool, barFirst);
    QTest::failOnWarning(QRegularExpression(QStringLiteral("[Nn]egative")));
    kit::MainForm form;
    auto* bar = new kit::StatusBar;
    bar->setFixedHeight(19);
    if (barFirst)
        form.attachStatusBar(bar);
    form.setClientSize(675, 404);
    if (!barFirst)
        form.attachStatusBar(bar);
    form.menuBar()->addMenu(QStringLiteral("File"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    const QSize shown = form.size();
    QCOMPARE(form.client()->size(), QSize(675, 385));
    QCOMPARE(form.client()->mapTo(&form, QPoint(0, 0)), QPoint(0, form.menuBar()->height()));
    QCOMPARE(bar->geometry(), QRect(0, form.menuBar()->height() + 385, 675, 19));

    form.resize(900, 700); // as a drag of the frame asks
    QCOMPARE(form.size(), shown);
    QCOMPARE(form.client()->size(), QSize(675, 385));
}

void TestForms::mainFormMovedOnlyWhereTheScreenCannotHoldIt_data()
{
    // The suites' screen is 1280 x 1024; the offscreen window system gives each window a
    // 2-pixel frame, known only once the window exists, so a client area of w x h makes a
    // frame of (w + 4) x (h + 4).
    QTest::addColumn<QSize>("clientSize");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QPoint>("framePlaced");
    QTest::newRow("held at its place") << QSize(300, 100) << QPoint(241, 138) << QPoint(241, 138);
    QTest::newRow("touching the right and bottom edges")
        << QSize(300, 100) << QPoint(976, 920) << QPoint(976, 920);
    QTest::newRow("past the right edge")
        << QSize(300, 100) << QPoint(1000, 138) << QPoint(976, 138);
    QTest::newRow("past the bottom edge")
        << QSize(300, 100) << QPoint(241, 950) << QPoint(241, 920);
    QTest::newRow("above and left of the screen")
        << QSize(300, 100) << QPoint(-10, -5) << QPoint(0, 0);
    QTest::newRow("taller than the screen: its top edge on it")
        << QSize(300, 1100) << QPoint(241, 138) << QPoint(241, 0);
}

void TestForms::mainFormMovedOnlyWhereTheScreenCannotHoldIt()
{
    QFETCH(QSize, clientSize);
    QFETCH(QPoint, place);
    QFETCH(QPoint, framePlaced);
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1280, 1024));
    kit::MainForm form;
    form.setClientSize(clientSize.width(), clientSize.height());
    form.moveOuter(place.x(), place.y());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QCOMPARE(form.frameGeometry(), QRect(framePlaced, clientSize + QSize(4, 4)));
    QCOMPARE(form.size(), clientSize); // moved, never resized
}

void TestForms::mainFormWiderThanTheScreenKeepsItsRightEdgeOnIt()
{
    // Where its commands and close box are. Checked on the placement itself: the offscreen
    // window system pushes a frame that starts left of the screen back by its border.
    const QRect area(0, 0, 1280, 1024);
    QCOMPARE(kit::MainForm::fittedPosition(QRect(241, 950, 1404, 104), area), QPoint(-124, 920));
    QCOMPARE(kit::MainForm::fittedPosition(QRect(241, 138, 1404, 1104), area), QPoint(-124, 0));
}

void TestForms::shortcutsReachWindowBeforeFocusedEdit_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("routed");

    QTest::newRow("Del") << int(Qt::Key_Delete) << int(Qt::NoModifier) << "Del";
    QTest::newRow("Del on the keypad") << int(Qt::Key_Delete) << int(Qt::KeypadModifier) << "Del";
    QTest::newRow("Ins") << int(Qt::Key_Insert) << int(Qt::NoModifier) << "Ins";
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Qt::ControlModifier) << "Ctrl+S";
    QTest::newRow("Shift+Del is the edit's") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << "";
    QTest::newRow("Ctrl+Del is the edit's")
        << int(Qt::Key_Delete) << int(Qt::ControlModifier) << "";
    QTest::newRow("Ctrl+Shift+S is no shortcut")
        << int(Qt::Key_S) << int(Qt::ControlModifier | Qt::ShiftModifier) << "";
    QTest::newRow("Alt+Ins is no shortcut") << int(Qt::Key_Insert) << int(Qt::AltModifier) << "";
}

void TestForms::shortcutsReachWindowBeforeFocusedEdit()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, routed);

    kit::MainForm form;
    form.setClientSize(300, 100);
    QLineEdit edit(form.client());
    edit.setText(QStringLiteral("abc"));
    QStringList seen;
    auto* router = new kit::ShortcutRouter(&form);
    const auto route = [&](const QString& name) {
        return [&seen, name, &edit](QWidget* focused) {
            QCOMPARE(focused, &edit);
            seen << name;
        };
    };
    router->addShortcut(QKeySequence(Qt::Key_Delete), route(QStringLiteral("Del")));
    router->addShortcut(QKeySequence(Qt::Key_Insert), route(QStringLiteral("Ins")));
    router->addShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), route(QStringLiteral("Ctrl+S")));
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    edit.setFocus();
    edit.setCursorPosition(0);

    QTest::keyClick(&edit, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(seen, routed.isEmpty() ? QStringList{} : QStringList{routed});
    if (!routed.isEmpty())
        QCOMPARE(edit.text(), QStringLiteral("abc")); // the edit never saw the key
}

void TestForms::noShortcutsWhileModalOpen()
{
    kit::MainForm form;
    form.setClientSize(300, 100);
    int routed = 0;
    (new kit::ShortcutRouter(&form))->addShortcut(QKeySequence(Qt::Key_Delete), [&](QWidget*) {
        ++routed;
    });
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    SmallDialog d;
    d.second.setText(QStringLiteral("abc"));
    whenModalOpens([&](QWidget* modal) {
        d.second.setCursorPosition(0);
        QTest::keyClick(keyTarget(modal), Qt::Key_Delete);
        modal->close();
    });
    d.dialog.showModal();
    QCOMPARE(routed, 0);
    QCOMPARE(d.second.text(), QStringLiteral("bc"));
}

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
