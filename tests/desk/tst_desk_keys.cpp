// The desk by keyboard: Alt and a task's or a button's letter, Ctrl+F, F1 and its help, the
// about box, Tab through every control with the focus to be seen, Esc; and the pages made only
// when first shown.

#include "desk/ExportPage.h"
#include "desk/FindPage.h"
#include "desk/RegistryPage.h"
#include "tests/desk/DeskFixture.h"
#include "tests/support/BoxAnswers.h"
#include "tests/support/KitFixture.h"
#include "tests/support/ToolFixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <algorithm>

namespace {

const QStringList kTasks = {QStringLiteral("Реестр"),
                            QStringLiteral("Выгрузить"),
                            QStringLiteral("Загрузить из таблицы"),
                            QStringLiteral("Печать"),
                            QStringLiteral("Резервные копии"),
                            QStringLiteral("Проверить"),
                            QStringLiteral("Найти"),
                            QStringLiteral("Дубликаты")};

// The underlined letter of a text ("Пров&ерить": Е), or 0 when it has none.
QChar mnemonicOf(const QString& text)
{
    for (qsizetype at = 0; at + 1 < text.size(); ++at) {
        if (text.at(at) == u'&') {
            if (text.at(at + 1) != u'&') {
                return text.at(at + 1).toUpper();
            }
            ++at;
        }
    }
    return {};
}

// Where the letter is pressed: Alt and the key of that letter.
void pressAlt(QWidget& window, QChar letter)
{
    QTest::sendKeyEvent(QTest::Click, &window, static_cast<Qt::Key>(letter.unicode()),
                        QString(letter.toLower()), Qt::AltModifier);
}

// The desk's window up and active, on a registry that is there.
struct ActiveDesk
{
    ActiveDesk()
    {
        toolfixture::writeTable(fixture.tablePath(), {{QStringLiteral("ООО «Ромашка»")}});
        fixture.window().activateWindow();
        if (!QTest::qWaitForWindowActive(&fixture.window())) {
            qFatal("the desk's window is not active");
        }
    }
    QWidget& current() const
    {
        return *fixture.window().findChild<QStackedWidget*>()->currentWidget();
    }
    mutable DeskFixture fixture;
};

// A control the user works with, as opposed to the parts controls are made of (a combo box's
// edit, a line edit's clear button, a view's header and corner).
bool isControl(QWidget* widget)
{
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (qobject_cast<QComboBox*>(up) || qobject_cast<QLineEdit*>(up) ||
            qobject_cast<QAbstractSpinBox*>(up) || qobject_cast<QAbstractItemView*>(up)) {
            return false;
        }
    }
    if (qobject_cast<QHeaderView*>(widget)) {
        return false;
    }
    return qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
           qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
           qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
           qobject_cast<QAbstractSpinBox*>(widget);
}

QString describe(QWidget* widget)
{
    const auto* button = qobject_cast<QAbstractButton*>(widget);
    return QStringLiteral("%1 '%2'").arg(QString::fromLatin1(widget->metaObject()->className()),
                                         button ? button->text() : widget->objectName());
}

} // namespace

class TestDeskKeys : public QObject
{
    Q_OBJECT

private slots:
    void makesPagesWhenFirstShown();
    void everyTaskAnswersItsLetter();
    void lettersAreDistinctOnEveryPage_data();
    void lettersAreDistinctOnEveryPage();
    void buttonAnswersItsLetter();
    void theFindFieldHasTheFocusWhenItsPageOpens_data();
    void theFindFieldHasTheFocusWhenItsPageOpens();
    void f1ShowsHelpThatEscCloses();
    void aboutBoxFromTheMenuClosesOnEsc();
    void tabReachesEveryControlWithVisibleFocus_data();
    void tabReachesEveryControlWithVisibleFocus();
};

void TestDeskKeys::makesPagesWhenFirstShown()
{
    DeskFixture fixture;
    QVERIFY(fixture.window().findChild<RegistryPage*>()); // the first, shown at once
    QVERIFY(!fixture.window().findChild<ExportPage*>());
    QVERIFY(!fixture.window().findChild<FindPage*>());
    auto* shown = fixture.window().showTask(QStringLiteral("Выгрузить"));
    QCOMPARE(fixture.window().findChild<ExportPage*>(), shown);
    // Made once: shown again, the same page with what it holds.
    fixture.window().showTask(QStringLiteral("Реестр"));
    QCOMPARE(fixture.window().showTask(QStringLiteral("Выгрузить")), shown);
    QCOMPARE(fixture.window().findChildren<ExportPage*>().size(), 1);
}

void TestDeskKeys::everyTaskAnswersItsLetter()
{
    ActiveDesk desk;
    auto* tasks = desk.fixture.window().findChild<QListWidget*>();
    const QStringList letters = {QStringLiteral("Р"), QStringLiteral("В"), QStringLiteral("З"),
                                 QStringLiteral("П"), QStringLiteral("К"), QStringLiteral("Е"),
                                 QStringLiteral("Н"), QStringLiteral("Д")};
    // From the last task backwards, so that no press finds its task already shown.
    for (qsizetype task = kTasks.size() - 1; task >= 0; --task) {
        pressAlt(desk.fixture.window(), letters.at(task).front());
        QCOMPARE(tasks->currentItem()->text(), kTasks.at(task));
        QCOMPARE(desk.fixture.window().findChild<QStackedWidget*>()->currentIndex(), task);
    }
}

void TestDeskKeys::lettersAreDistinctOnEveryPage_data()
{
    QTest::addColumn<QString>("task");
    for (const QString& task : kTasks) {
        QTest::newRow(qPrintable(task)) << task;
    }
}

void TestDeskKeys::lettersAreDistinctOnEveryPage()
{
    QFETCH(QString, task);
    DeskFixture fixture;
    // No registry yet, so that the pages' own "no registry" buttons are there too.
    QWidget& page = *fixture.window().showTask(task);
    QMap<QChar, QString> taken;
    const auto take = [&taken](QChar letter, const QString& owner) {
        QVERIFY2(!letter.isNull(), qPrintable(owner + QStringLiteral(" has no letter")));
        QVERIFY2(!taken.contains(letter),
                 qPrintable(
                     QStringLiteral("%1 and %2 share %3").arg(taken.value(letter), owner, letter)));
        taken.insert(letter, owner);
    };
    for (QAction* menu : fixture.window().findChild<QMenuBar*>()->actions()) {
        take(mnemonicOf(menu->text()), menu->text());
    }
    for (QShortcut* shortcut : fixture.window().findChildren<QShortcut*>()) {
        const QKeyCombination key = shortcut->key()[0];
        if (key.keyboardModifiers() == Qt::AltModifier) {
            take(QChar(key.key()), QStringLiteral("task ") + QChar(key.key()));
        }
    }
    // Every button of the page has its letter; labels and group boxes that have one count too.
    for (QAbstractButton* button : page.findChildren<QAbstractButton*>()) {
        if (qobject_cast<QPushButton*>(button) || qobject_cast<QCheckBox*>(button) ||
            !mnemonicOf(button->text()).isNull()) {
            take(mnemonicOf(button->text()), button->text());
        }
    }
    for (QLabel* label : page.findChildren<QLabel*>()) {
        if (!mnemonicOf(label->text()).isNull()) {
            take(mnemonicOf(label->text()), label->text());
        }
    }
    for (QGroupBox* group : page.findChildren<QGroupBox*>()) {
        if (!mnemonicOf(group->title()).isNull()) {
            take(mnemonicOf(group->title()), group->title());
        }
    }
}

void TestDeskKeys::buttonAnswersItsLetter()
{
    ActiveDesk desk;
    desk.fixture.window().showTask(QStringLiteral("Реестр"));
    // "С&менить папку…" asks for the folder; the dialog is answered "cancel".
    pressAlt(desk.fixture.window(), u'М');
    QTRY_COMPARE(desk.fixture.dialogCaptions.size(), 1);
}

void TestDeskKeys::theFindFieldHasTheFocusWhenItsPageOpens_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Ctrl+F") << QStringLiteral("Ctrl+F");
    QTest::newRow("its letter") << QStringLiteral("Alt");
    QTest::newRow("a click on the task") << QStringLiteral("click");
}

void TestDeskKeys::theFindFieldHasTheFocusWhenItsPageOpens()
{
    QFETCH(QString, how);
    ActiveDesk desk;
    desk.fixture.window().showTask(QStringLiteral("Выгрузить"));
    if (how == u"Ctrl+F") {
        QTest::keyClick(&desk.fixture.window(), Qt::Key_F, Qt::ControlModifier);
    } else if (how == u"Alt") {
        pressAlt(desk.fixture.window(), u'Н');
    } else {
        auto* tasks = desk.fixture.window().findChild<QListWidget*>();
        const QRect item = tasks->visualItemRect(
            tasks->findItems(QStringLiteral("Найти"), Qt::MatchExactly).constFirst());
        QTest::mouseClick(tasks->viewport(), Qt::LeftButton, {}, item.center());
    }
    auto* find = qobject_cast<FindPage*>(&desk.current());
    QVERIFY(find);
    QCOMPARE(QApplication::focusWidget(), find->findChild<QLineEdit*>());
    // Typing goes into the field at once.
    kitfixture::typeScript(QApplication::focusWidget(), QStringLiteral("ромашка"));
    QCOMPARE(find->findChild<QLineEdit*>()->text(), QStringLiteral("ромашка"));
}

void TestDeskKeys::f1ShowsHelpThatEscCloses()
{
    ActiveDesk desk;
    QTest::keyClick(&desk.fixture.window(), Qt::Key_F1);
    auto* help = desk.fixture.window().findChild<QDialog*>();
    QVERIFY(help);
    QTRY_VERIFY(help->isVisible());
    const QString text = help->findChild<QTextBrowser*>()->toPlainText();
    for (const QString& task : kTasks) {
        QVERIFY2(text.contains(task), qPrintable(task));
    }
    QVERIFY(text.contains(QStringLiteral("table.db")));
    // The folder, the user's own text, is never read as markup.
    auto* folder = help->findChild<QLabel*>(QStringLiteral("helpFolder"));
    QCOMPARE(folder->textFormat(), Qt::PlainText);
    QVERIFY2(folder->text().contains(QDir::toNativeSeparators(desk.fixture.path("registry"))),
             qPrintable(folder->text()));

    QTRY_VERIFY(QApplication::activeWindow() == help);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!help->isVisible());
    // Esc on the desk's own window closes nothing.
    desk.fixture.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&desk.fixture.window()));
    QTest::keyClick(&desk.fixture.window(), Qt::Key_Escape);
    QVERIFY(desk.fixture.window().isVisible());
}

void TestDeskKeys::aboutBoxFromTheMenuClosesOnEsc()
{
    ActiveDesk desk;
    BoxAnswers answers({QStringLiteral("Esc")});
    QString caption;
    answers.beforeAnswer = [&caption](qsizetype) { caption = kit::openBox().caption; };
    // The menu by its letter, then the item by its own.
    pressAlt(desk.fixture.window(), u'С');
    auto* menu = desk.fixture.window().findChild<QMenuBar*>()->actions().constFirst()->menu();
    QTRY_VERIFY(menu->isVisible());
    QTest::sendKeyEvent(QTest::Click, menu, static_cast<Qt::Key>(u'О'), QStringLiteral("о"),
                        Qt::NoModifier);
    QTRY_VERIFY(answers.allAnswered());
    QCOMPARE(caption, QStringLiteral("О программе"));
    QVERIFY2(answers.texts.front().contains(QStringLiteral("Версия 1.0")),
             qPrintable(answers.texts.front()));
    QTRY_VERIFY(!kit::openBox().box); // Esc closed it
}

void TestDeskKeys::tabReachesEveryControlWithVisibleFocus_data()
{
    lettersAreDistinctOnEveryPage_data();
}

void TestDeskKeys::tabReachesEveryControlWithVisibleFocus()
{
    QFETCH(QString, task);
    ActiveDesk desk;
    QWidget& page = *desk.fixture.window().showTask(task);
    auto* tasks = desk.fixture.window().findChild<QListWidget*>();
    tasks->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), tasks);

    QList<QWidget*> reached;
    QHash<QWidget*, QImage> focused;
    for (int press = 0; press < 200; ++press) {
        QWidget* now = QApplication::focusWidget();
        if (reached.contains(now)) {
            break;
        }
        reached << now;
        focused.insert(now, now->grab().toImage());
        QTest::keyClick(now, Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), tasks); // round, back where it began

    QList<QWidget*> controls{tasks};
    for (QWidget* widget : page.findChildren<QWidget*>()) {
        if (widget->isVisible() && widget->isEnabled() && isControl(widget)) {
            controls << widget;
        }
    }
    // Of radio buttons that exclude each other Tab reaches the one checked, the arrows the
    // rest, as on every desktop.
    const auto reachedRadioBeside = [&reached](QWidget* control) {
        auto* radio = qobject_cast<QRadioButton*>(control);
        return radio && radio->autoExclusive() &&
               std::any_of(reached.begin(), reached.end(), [radio](QWidget* widget) {
                   return qobject_cast<QRadioButton*>(widget) &&
                          widget->parentWidget() == radio->parentWidget();
               });
    };
    for (QWidget* control : controls) {
        QVERIFY2(reached.contains(control) || reachedRadioBeside(control),
                 qPrintable(describe(control) + QStringLiteral(" is never reached")));
    }
    // Seen: each looks otherwise with the focus than without it (the list has it now, then
    // the last control, which Shift+Tab goes back to).
    for (QWidget* control : controls) {
        if (control != tasks && reached.contains(control)) {
            QVERIFY2(control->grab().toImage() != focused.value(control),
                     qPrintable(describe(control) + QStringLiteral(" shows no focus")));
        }
    }
    QTest::keyClick(tasks, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), reached.last());
    QVERIFY2(tasks->grab().toImage() != focused.value(tasks), "the task list shows no focus");
}

QTEST_MAIN(TestDeskKeys)
#include "tst_desk_keys.moc"
