#include "store/Unit2.h"
#include "tests/support/KitFixture.h"
#include "tests/support/UiFixture.h"
#include "ui/dialogs/Unit3.h"
#include "ui/dialogs/Unit5.h"
#include "ui/dialogs/Unit6.h"
#include "ui/kit/Button.h"
#include "ui/kit/Label.h"
#include "ui/kit/LabeledEdit.h"
#include "ui/kit/ListBox.h"
#include "ui/kit/MemoEdit.h"
#include "ui/kit/MenuItem.h"
#include "ui/kit/MessageBoxes.h"
#include "ui/kit/StatusBar.h"
#include "ui/main/Unit1.h"

#include <QClipboard>
#include <QFrame>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QtTest>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <optional>

using kitfixture::ShownBox;
using uifixture::added;
using uifixture::baseOpened;
using uifixture::listed;
using uifixture::noName;
using uifixture::Session;
using uifixture::storedRecords;

namespace {

using Action = std::function<void()>;

// A real click on `control`.
Action clickOn(QWidget* control)
{
    return [control] { QTest::mouseClick(control, Qt::LeftButton); };
}

// A real click on the main window's menu bar item "?".
void chooseAboutItem()
{
    QMenuBar* bar = Form1->MainMenu1;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(Form1->N6).center());
}

// Opens a dialog by `open` and runs `inside` in the dialog's own loop. Returns whether the
// dialog was still open when `inside` ended; it is closed then, so the test goes on either
// way.
bool withDialog(const Action& open, const std::function<void(QWidget* dialog)>& inside)
{
    bool stillOpen = false;
    kitfixture::whenModalOpens([&](QWidget* dialog) {
        // Focus lands once the window is active; a loaded machine may run the timer before.
        if (!QTest::qWaitForWindowActive(dialog))
            qWarning("the dialog never became active");
        inside(dialog);
        stillOpen = dialog->isVisible();
        if (stillOpen)
            dialog->close();
    });
    open();
    return stillOpen;
}

// While it exists, answers with Enter every message box that opens over `dialog`, keeping
// what each showed.
class BoxWatch
{
public:
    BoxWatch(QWidget* dialog, QList<ShownBox>& boxes)
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [dialog, &boxes] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == dialog)
                return;
            boxes << kitfixture::readBox(modal);
            QTest::keyClick(kitfixture::keyTarget(modal), Qt::Key_Return);
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
};

// The add dialog's record view in field order: Name, Adress, Rek, Tel1, Tel2, Prim.
QList<QWidget*> addDialogView()
{
    return {Form3->LabeledEdit1, Form3->LabeledEdit2, Form3->Memo1,
            Form3->LabeledEdit4, Form3->LabeledEdit3, Form3->Memo2};
}

QStringList addDialogTexts()
{
    return {Form3->LabeledEdit1->text(), Form3->LabeledEdit2->text(), Form3->Memo1->text(),
            Form3->LabeledEdit4->text(), Form3->LabeledEdit3->text(), Form3->Memo2->text()};
}

// Types each script into its control of the add dialog, in field order.
void typeRecord(const QStringList& scripts)
{
    const QList<QWidget*> view = addDialogView();
    for (int i = 0; i < view.size(); ++i) {
        view[i]->setFocus();
        kitfixture::typeScript(view[i], scripts[i]);
    }
}

QStringList withCrLf(QStringList scripts)
{
    for (QString& script : scripts)
        script.replace(u'\n', QStringLiteral("\r\n"));
    return scripts;
}

// One step of the search dialog: a text typed key by key ('\b' Backspace), or a command in
// brackets: a button, a key, a paste, cutting the whole text, another copy of the program
// renaming the record at a position.
void searchStep(const QString& step, const QString& tablePath)
{
    QLineEdit* edit = Form5->Edit1;
    if (step == u"[Найти]") {
        QTest::mouseClick(Form5->Button1, Qt::LeftButton);
    } else if (step == u"[Найти далее]") {
        QTest::mouseClick(Form5->Button2, Qt::LeftButton);
    } else if (step == u"[Enter]") {
        QTest::keyClick(edit, Qt::Key_Return);
    } else if (step == u"[Esc]") {
        QTest::keyClick(edit, Qt::Key_Escape);
    } else if (step.startsWith(u"[paste ")) {
        QGuiApplication::clipboard()->setText(step.mid(7).chopped(1));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    } else if (step == u"[cut all]") {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    } else if (step.startsWith(u"[rename ")) {
        const QStringList words = step.mid(8).chopped(1).split(u' ');
        SQLite::Database db(tablePath.toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Statement rename(db,
                                 R"(UPDATE "table" SET Name = ? WHERE rowid = )"
                                 R"((SELECT rowid FROM "table" ORDER BY rowid LIMIT 1 OFFSET ?))");
        rename.bind(1, words[1].toStdString());
        rename.bind(2, words[0].toInt());
        rename.exec();
    } else {
        kitfixture::typeScript(edit, step);
    }
}

// "selection findpos #record-number name shown"
QString searchState()
{
    return QStringLiteral("%1 %2 #%3 %4")
        .arg(Form1->ListBox1->itemIndex())
        .arg(findpos)
        .arg(Form1->Label4->caption(), Form1->LabeledEdit1->text());
}

struct SearchRun
{
    QStringList trace; // searchState() after each step; "reopened with <text>" at a reopening
    QList<ShownBox> boxes;
    bool openAtEnd = false;
};

// Runs the steps in the search dialog opened by "Поиск"; "[reopen]" closes it with
// "Закрыть" and opens it again.
SearchRun runSearch(const QStringList& steps, const QString& tablePath)
{
    SearchRun run;
    qsizetype next = 0;
    bool reopened = false;
    do {
        reopened = false;
        run.openAtEnd = withDialog(clickOn(Form1->BitBtn6), [&](QWidget* dialog) {
            if (next > 0)
                run.trace << QStringLiteral("reopened with ") + Form5->Edit1->text();
            BoxWatch watch(dialog, run.boxes);
            for (; next < steps.size(); ++next) {
                if (steps[next] == u"[reopen]") {
                    ++next;
                    reopened = true;
                    QTest::mouseClick(Form5->Button3, Qt::LeftButton);
                    return;
                }
                searchStep(steps[next], tablePath);
                run.trace << searchState();
            }
        });
    } while (reopened);
    return run;
}

// One control of a dialog as the layout test compares it.
struct Control
{
    QString name;
    QWidget* widget;
    QRect geometry; // in its parent, the dialog's client area or the panel
    QString caption;
    QSize picture = {};
};

QImage pictureOf(const kit::Button* button)
{
    return button->icon().pixmap(button->iconSize()).toImage();
}

struct Layout
{
    Action open;
    kit::DialogForm* dialog;
    QString title;
    QSize clientSize;
    bool fixedSize;
    QRect placedOver; // the first showing is centred over it
    std::vector<Control> controls;
    QStringList tabCycle; // from the control focused at the first showing back to it
};

Layout layoutOf(const QString& dialog)
{
    if (dialog == u"Form3") {
        TForm3& f = *Form3;
        return {
            clickOn(Form1->BitBtn8),
            Form3,
            QStringLiteral("Добавление записи в базу."),
            {329, 386},
            false,
            Form1->frameGeometry(),
            {
                {"LabeledEdit1.label", f.LabeledEdit1->label(), {0, 0, 92, 13}, "Назнание фирмы:"},
                {"LabeledEdit1", f.LabeledEdit1, {0, 16, 329, 21}, ""},
                {"LabeledEdit2.label", f.LabeledEdit2->label(), {0, 40, 34, 13}, "Адрес:"},
                {"LabeledEdit2", f.LabeledEdit2, {0, 56, 329, 21}, ""},
                {"Label7", f.Label7, {0, 88, 59, 13}, "Реквизиты:"},
                {"Memo1", f.Memo1, {0, 104, 329, 81}, ""},
                {"LabeledEdit4.label", f.LabeledEdit4->label(), {0, 192, 65, 13}, "Телефон №1"},
                {"LabeledEdit4", f.LabeledEdit4, {0, 208, 329, 21}, ""},
                {"LabeledEdit3.label", f.LabeledEdit3->label(), {0, 232, 65, 13}, "Телефон №2"},
                {"LabeledEdit3", f.LabeledEdit3, {0, 248, 329, 21}, ""},
                {"Label8", f.Label8, {0, 272, 66, 13}, "Примечания:"},
                {"Memo2", f.Memo2, {0, 288, 329, 49}, ""},
                {"BitBtn2", f.BitBtn2, {8, 352, 99, 25}, "Добавить", {21, 21}},
                {"BitBtn7", f.BitBtn7, {120, 352, 99, 25}, "Очистить", {19, 19}},
                {"BitBtn5", f.BitBtn5, {232, 352, 97, 25}, "Отмена", {18, 19}},
            },
            {"LabeledEdit1", "LabeledEdit2", "Memo1", "LabeledEdit4", "LabeledEdit3", "Memo2",
             "BitBtn5", "BitBtn2", "BitBtn7", "LabeledEdit1"}};
    }
    if (dialog == u"Form5") {
        TForm5& f = *Form5;
        return {clickOn(Form1->BitBtn6),
                Form5,
                QStringLiteral("Поиск"),
                {209, 79},
                true,
                Form1->frameGeometry(),
                {
                    {"client", f.Edit1->parentWidget(), {3, 3, 203, 73}, ""},
                    {"Label1", f.Label1, {0, 0, 93, 13}, "Введите название"},
                    {"Label2", f.Label2, {0, 16, 110, 13}, "или начало названия:"},
                    {"Edit1", f.Edit1, {0, 32, 121, 21}, ""},
                    {"Button1", f.Button1, {128, 8, 75, 17}, "Найти"},
                    {"Button2", f.Button2, {128, 32, 75, 17}, "Найти далее"},
                    {"Button3", f.Button3, {128, 56, 75, 17}, "Закрыть"},
                },
                {"Edit1", "Button1", "Button2", "Button3", "Edit1"}};
    }
    TAboutBox& f = *AboutBox;
    return {chooseAboutItem,
            AboutBox,
            QStringLiteral("About"),
            {298, 254},
            true,
            Form1->screen()->geometry(),
            {
                {"Panel1", f.Panel1, {8, 8, 281, 193}, ""},
                {"ProgramIcon", f.ProgramIcon, {8, 8, 33, 33}, ""},
                {"Label2", f.Label2, {48, 16, 81, 16}, "Лорвен v. 1.0."},
                {"Memo1", f.Memo1, {8, 48, 265, 137}, ""},
                {"Label1", f.Label1, {56, 200, 188, 18}, "lorven.example.org"},
                {"OKButton", f.OKButton, {119, 220, 75, 25}, "OK"},
            },
            {"Memo1", "OKButton", "Memo1"}};
}

} // namespace

class DialogsTest : public QObject
{
    Q_OBJECT

private slots:
    // The globals start at 0 in every run of the program.
    void init()
    {
        reccount = 0;
        findpos = 0;
    }

    void startUpCreatesDialogsAfterDataModule_data();
    void startUpCreatesDialogsAfterDataModule();
    void layout_data();
    void layout();

    void addRecord_data();
    void addRecord();
    void addDialogClosedOrClearedStoresNothing_data();
    void addDialogClosedOrClearedStoresNothing();
    void addDialogFailedCommitLeavesNothingPending();

    void search_data();
    void search();
    void searchPastTheListReportsListError_data();
    void searchPastTheListReportsListError();

    void aboutBoxTextsAndColours();
    void aboutBoxLinkOpensAddress();
    void aboutBoxKeys_data();
    void aboutBoxKeys();
};

void DialogsTest::startUpCreatesDialogsAfterDataModule_data()
{
    QTest::addColumn<bool>("withTable");
    QTest::newRow("normal start: five objects, destroyed newest first") << true;
    QTest::newRow("the table fails to open: no dialog created") << false;
}

void DialogsTest::startUpCreatesDialogsAfterDataModule()
{
    QFETCH(bool, withTable);
    const TableFixture table;
    if (!withTable)
        QFile::remove(table.path());
    uifixture::WorkingDirectory cwd(table.dir());
    kit::setLastChanceSink([](const QString&) {});

    QStringList destroyed; // each name, and whether its global was already empty
    {
        Application application;
        QCOMPARE(application.startUp(), withTable);
        const std::vector<std::pair<QString, QObject*>> objects = {{"Form1", Form1},
                                                                   {"DataModule2", DataModule2},
                                                                   {"Form5", Form5},
                                                                   {"AboutBox", AboutBox},
                                                                   {"Form3", Form3}};
        for (const auto& [name, object] : objects) {
            if (!object) {
                destroyed << name + QStringLiteral(" never created");
                continue;
            }
            if (object->isWidgetType())
                QVERIFY(!static_cast<QWidget*>(object)->isVisible()); // created hidden
            connect(object, &QObject::destroyed, this, [&destroyed, name] {
                const bool emptied = (name == u"Form1"         ? Form1 == nullptr
                                      : name == u"DataModule2" ? DataModule2 == nullptr
                                      : name == u"Form5"       ? Form5 == nullptr
                                      : name == u"AboutBox"    ? AboutBox == nullptr
                                                               : Form3 == nullptr);
                destroyed << name + (emptied ? QString() : QStringLiteral(" still referenced"));
            });
        }
    }
    kit::setLastChanceSink({});

    const QStringList expected =
        withTable ? QStringList{"Form3", "AboutBox", "Form5", "DataModule2", "Form1"}
                  : QStringList{"DataModule2 never created", "Form5 never created",
                                "AboutBox never created", "Form3 never created", "Form1"};
    QCOMPARE(destroyed, expected);
}

void DialogsTest::layout_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QRect>("over");   // what the first showing is centred over
    QTest::addColumn<QSize>("frame");  // the dialog's frame
    QTest::addColumn<QPoint>("place"); // left + (width - frame width) / 2, likewise for y
    const QRect mainWindow(241, 138, 679, 426);
    QTest::newRow("add-record dialog")
        << "Form3" << mainWindow << QSize(333, 390) << QPoint(414, 156); // 346 / 2, 36 / 2
    QTest::newRow("search dialog")
        << "Form5" << mainWindow << QSize(213, 83) << QPoint(474, 309); // 466 / 2, 343 / 2
    QTest::newRow("about box") << "AboutBox" << QRect(0, 0, 1280, 1024) << QSize(302, 258)
                               << QPoint(489, 383); // 978 / 2, 766 / 2
}

void DialogsTest::layout()
{
    QFETCH(QString, dialog);
    QFETCH(QRect, over);
    QFETCH(QSize, frame);
    QFETCH(QPoint, place);
    Session session({});
    QVERIFY(session.started);
    const Layout expected = layoutOf(dialog);

    QStringList seen;
    QStringList wanted;
    QPoint firstPlace;
    QStringList visited;
    const auto inside = [&](QWidget* shown) {
        QCOMPARE(shown, expected.dialog);
        firstPlace = shown->pos();
        for (const Control& c : expected.controls) {
            QRect geometry = c.widget->geometry();
            QString caption;
            QSize picture;
            if (const auto* label = qobject_cast<QLabel*>(c.widget)) {
                caption = label->text();
                // A label sizes itself to its caption, so its size is the face's: the
                // substitute for a missing family may be some pixels wider than laid out.
                // It must still stay clear of the controls beside it.
                if (!caption.isEmpty() && label->size() == label->sizeHint()) {
                    geometry.setSize(c.geometry.size());
                    for (const Control& other : expected.controls) {
                        const bool input = qobject_cast<QLineEdit*>(other.widget) ||
                                           qobject_cast<QAbstractButton*>(other.widget) ||
                                           qobject_cast<QPlainTextEdit*>(other.widget);
                        if (input && other.widget->parentWidget() == label->parentWidget() &&
                            other.widget->geometry().intersects(label->geometry()))
                            seen << c.name + QStringLiteral(" runs into ") + other.name;
                    }
                    if (!label->parentWidget()->rect().contains(label->geometry()))
                        seen << c.name + QStringLiteral(" runs out of its parent");
                }
            } else if (const auto* button = qobject_cast<QAbstractButton*>(c.widget)) {
                caption = button->text();
                picture = button->icon().isNull() ? QSize() : button->iconSize();
            }
            seen << uifixture::placed(c.name, geometry, caption, picture);
            wanted << uifixture::placed(c.name, c.geometry, c.caption, c.picture);
        }
        for (int i = 0; i < expected.tabCycle.size(); ++i) {
            if (i > 0)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const QWidget* focused = QApplication::focusWidget();
            const auto at = std::find_if(expected.controls.begin(), expected.controls.end(),
                                         [&](const Control& c) { return c.widget == focused; });
            visited << (at == expected.controls.end() ? QStringLiteral("?") : at->name);
        }
    };
    withDialog(expected.open, inside);

    QCOMPARE(seen, wanted);
    QCOMPARE(visited, expected.tabCycle);
    QCOMPARE(expected.dialog->windowTitle(), expected.title);
    QCOMPARE(expected.dialog->size(), expected.clientSize);
    QCOMPARE(expected.dialog->minimumSize() == expected.dialog->maximumSize(), expected.fixedSize);
    QCOMPARE(expected.placedOver, over);
    QCOMPARE(expected.dialog->frameGeometry().size(), frame);
    QCOMPARE(firstPlace, place);
    if (dialog == u"Form3") {
        // The same pictures as the main window's "Добавить", "Очистить" and "Выход".
        QCOMPARE(pictureOf(Form3->BitBtn2), pictureOf(Form1->BitBtn2));
        QCOMPARE(pictureOf(Form3->BitBtn7), pictureOf(Form1->BitBtn7));
        QCOMPARE(pictureOf(Form3->BitBtn5), pictureOf(Form1->BitBtn5));
        for (const kit::LabeledEdit* edit :
             {Form3->LabeledEdit1, Form3->LabeledEdit2, Form3->LabeledEdit3, Form3->LabeledEdit4})
            QCOMPARE(edit->typingLimit(), 50);
        QCOMPARE(Form3->Memo1->typingLimit(), 100);
        QCOMPARE(Form3->Memo2->typingLimit(), 100);
        // Resizing the frame leaves the controls where they are.
        Form3->resize(500, 500);
        QCOMPARE(Form3->size(), QSize(500, 500));
        QCOMPARE(Form3->BitBtn5->geometry(), QRect(232, 352, 97, 25));
    }
}

void DialogsTest::addRecord_data()
{
    QTest::addColumn<QStringList>("table");
    QTest::addColumn<QStringList>("typed"); // field order: Tel1 is the upper "Телефон №1"
    QTest::addColumn<QString>("refusal");   // empty when the record is to be stored

    const QStringList full = {"Дельта", "ул. Мира, 1", "ИНН 1\nКПП 2",
                              "111",    "222",         "первая\nвторая"};
    QTest::newRow("empty name refused, text kept")
        << QStringList{"Альфа"} << QStringList{"", "ул. Мира, 1", "ИНН", "111", "222", "п"}
        << noName;
    QTest::newRow("every field; telephones cross; memo lines joined by one CR LF")
        << QStringList{"Альфа"} << full << QString();
    QTest::newRow("a listed name is stored a second time")
        << QStringList{"Альфа", "Бета"} << QStringList{"Альфа", "", "", "", "", ""} << QString();
    QTest::newRow("only a name") << QStringList{"Альфа"} << QStringList{"Гамма", "", "", "", "", ""}
                                 << QString();
    QTest::newRow("a name of blanks")
        << QStringList{"Альфа"} << QStringList{"   ", "", "", "", "", ""} << QString();
    QTest::newRow("into an empty table") << QStringList() << full << QString();
    QTest::newRow("a long line wrapped on screen stays one line")
        << QStringList{"Альфа"}
        << QStringList{"Эпсилон", "", QString("слово ").repeated(15).trimmed(), "", "", ""}
        << QString();
}

void DialogsTest::addRecord()
{
    QFETCH(QStringList, table);
    QFETCH(QStringList, typed);
    QFETCH(QString, refusal);
    Session session(table);
    QVERIFY(session.started);
    QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
    const QList<QStringList> before = storedRecords(session.table.path());
    const QString statusBefore = Form1->StatusBar1->panelText();

    QList<ShownBox> boxes;
    const bool open = withDialog(clickOn(Form1->BitBtn8), [&](QWidget* dialog) {
        BoxWatch watch(dialog, boxes);
        typeRecord(typed);
        QTest::mouseClick(Form3->BitBtn2, Qt::LeftButton);
    });

    QList<QStringList> records = storedRecords(session.table.path());
    if (!refusal.isEmpty()) {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].caption, QStringLiteral("Error"));
        QCOMPARE(boxes[0].text, refusal);
        QVERIFY(open);
        QCOMPARE(addDialogTexts(), withCrLf(typed));
        QCOMPARE(records, before);
        QCOMPARE(Form1->StatusBar1->panelText(), statusBefore);
        return;
    }
    QCOMPARE(boxes.size(), 0);
    QVERIFY(!open);
    QCOMPARE(records.size(), before.size() + 1);
    QCOMPARE(records.mid(0, before.size()), before);
    QCOMPARE(records.back(), withCrLf(typed));
    // The main window lists the table again and reports the addition.
    QCOMPARE(listed(), table + QStringList{typed[0]});
    QCOMPARE(Form1->ListBox1->itemIndex(), -1);
    QCOMPARE(reccount, table.size() + 1);
    QCOMPARE(Form1->Label1->caption(), QString::number(table.size() + 1));
    QCOMPARE(Form1->StatusBar1->panelText(), added);
    QCOMPARE(DataModule2->Table1->State(), TDataSetState::dsBrowse);
    // The next showing starts empty.
    QStringList shownNext;
    withDialog(clickOn(Form1->BitBtn8), [&](QWidget*) { shownNext = addDialogTexts(); });
    QCOMPARE(shownNext, QStringList(6, QString()));
}

void DialogsTest::addDialogClosedOrClearedStoresNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("\"Отмена\" keeps the text") << "Отмена";
    QTest::newRow("the close box keeps the text") << "close box";
    QTest::newRow("\"Очистить\" empties and stays open") << "Очистить";
}

void DialogsTest::addDialogClosedOrClearedStoresNothing()
{
    QFETCH(QString, how);
    Session session({QStringLiteral("Альфа")});
    QVERIFY(session.started);
    const QStringList typed = {"Бета", "адрес", "р1\nр2", "1", "2", "прим"};

    bool openAfterKeys = false;
    const bool open = withDialog(clickOn(Form1->BitBtn8), [&](QWidget* dialog) {
        typeRecord(typed);
        // Neither key runs a command: there is no default and no cancel button.
        Form3->LabeledEdit1->setFocus();
        QTest::keyClick(Form3->LabeledEdit1, Qt::Key_Escape);
        QTest::keyClick(Form3->LabeledEdit1, Qt::Key_Return);
        openAfterKeys = dialog->isVisible();
        Form3->Memo2->setFocus();
        if (how == u"Отмена")
            QTest::keyClick(Form3->BitBtn5, Qt::Key_Space);
        else if (how == u"close box")
            dialog->close();
        else
            QTest::mouseClick(Form3->BitBtn7, Qt::LeftButton);
    });

    QVERIFY(openAfterKeys);
    QCOMPARE(storedNames(session.table.path()), QStringList{QStringLiteral("Альфа")});
    QCOMPARE(open, how == u"Очистить");
    QStringList shownNext;
    QWidget* focusNext = nullptr;
    withDialog(clickOn(Form1->BitBtn8), [&](QWidget*) {
        shownNext = addDialogTexts();
        focusNext = QApplication::focusWidget();
    });
    QCOMPARE(shownNext, how == u"Очистить" ? QStringList(6, QString()) : withCrLf(typed));
    if (how == u"close box")
        QCOMPARE(focusNext, Form3->Memo2);
}

// Another copy of the program holds the write lock: the commit fails, the error report shows
// over the dialog, the new record is dropped rather than left pending, and a second
// "Добавить" after the lock is gone stores the record once.
void DialogsTest::addDialogFailedCommitLeavesNothingPending()
{
    Session session({QStringLiteral("Альфа")});
    QVERIFY(session.started);
    QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
    std::optional<SQLite::Database> other(std::in_place, session.table.path().toStdString(),
                                          SQLite::OPEN_READWRITE);
    other->exec("BEGIN IMMEDIATE");

    QList<ShownBox> boxes;
    bool openAfterFailure = false;
    TDataSetState stateAfterFailure = TDataSetState::dsInactive;
    QStringList textsAfterFailure;
    QStringList listedAfterFailure;
    QString statusAfterFailure;
    const bool open = withDialog(clickOn(Form1->BitBtn8), [&](QWidget* dialog) {
        BoxWatch watch(dialog, boxes);
        typeRecord({"Бета", "адрес", "", "", "", ""});
        QTest::mouseClick(Form3->BitBtn2, Qt::LeftButton);
        openAfterFailure = dialog->isVisible();
        stateAfterFailure = DataModule2->Table1->State();
        textsAfterFailure = addDialogTexts();
        listedAfterFailure = listed();
        statusAfterFailure = Form1->StatusBar1->panelText();
        other->exec("ROLLBACK");
        QTest::mouseClick(Form3->BitBtn2, Qt::LeftButton);
    });

    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].caption, kit::applicationTitle());
    QCOMPARE(boxes[0].text, QStringLiteral("database is locked\nFile: ") +
                                QDir::toNativeSeparators(session.table.path()) + u'.');
    QVERIFY(openAfterFailure);
    QCOMPARE(stateAfterFailure, TDataSetState::dsBrowse);
    QCOMPARE(textsAfterFailure, (QStringList{"Бета", "адрес", "", "", "", ""}));
    QCOMPARE(listedAfterFailure, QStringList{QStringLiteral("Альфа")});
    QCOMPARE(statusAfterFailure, baseOpened);
    QVERIFY(!open);
    QCOMPARE(storedNames(session.table.path()), (QStringList{"Альфа", "Бета"}));
    QCOMPARE(Form1->StatusBar1->panelText(), added);
}

void DialogsTest::search_data()
{
    QTest::addColumn<QStringList>("table");
    QTest::addColumn<bool>("listFirst"); // "Открыть базу" before the search
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("trace"); // "selection findpos #Label4 shown name" per step

    const QStringList alphas = {"Бета", "Альфа", "Альфа-2", "альфа"};
    QTest::newRow("typing letter by letter, then deleting")
        << alphas << true << QStringList{"А", "л", "ь", "ф", "а", "-", "\b", "\b"}
        << QStringList{"1 2 #2 Альфа", "1 2 #2 Альфа",   "1 2 #2 Альфа", "1 2 #2 Альфа",
                       "1 2 #2 Альфа", "2 3 #3 Альфа-2", "1 2 #2 Альфа", "1 2 #2 Альфа"};
    QTest::newRow("erased text selects the first, then \"Найти далее\" to the end")
        << QStringList{"a", "b", "c"} << true
        << QStringList{"b", "\b", "[Найти далее]", "[Найти далее]", "[Найти далее]"}
        << QStringList{"1 2 #2 b", "0 1 #1 a", "1 2 #2 b", "2 3 #3 c", "2 3 #3 c"};
    QTest::newRow("letter case differs: no match")
        << QStringList{"ООО Ромашка"} << true << QStringList{"о", "о", "о", "[cut all]", "ООО"}
        << QStringList{"-1 0 # ", "-1 0 # ", "-1 0 # ", "0 1 #1 ООО Ромашка", "0 1 #1 ООО Ромашка"};
    QTest::newRow("a text longer than a name")
        << QStringList{"Ab", "Abc"} << true << QStringList{"A", "b", "c", "d"}
        << QStringList{"0 1 #1 Ab", "0 1 #1 Ab", "1 2 #2 Abc", "1 0 #2 Abc"};
    QTest::newRow("two equal names")
        << QStringList{"X", "Дубль", "Y", "Дубль"} << true
        << QStringList{"Д", "[Найти далее]", "[Найти далее]", "[Найти]"}
        << QStringList{"1 2 #2 Дубль", "3 4 #4 Дубль", "3 4 #4 Дубль", "1 2 #2 Дубль"};
    QTest::newRow("a match at the last position")
        << QStringList{"a", "b", "c"} << true << QStringList{"c", "[Найти далее]"}
        << QStringList{"2 3 #3 c", "2 3 #3 c"};
    QTest::newRow("no match resets findpos; \"Найти далее\" then scans from the top")
        << QStringList{"Альфа", "Бета"} << true << QStringList{"Б", "x", "[Найти далее]", "[Найти]"}
        << QStringList{"1 2 #2 Бета", "1 0 #2 Бета", "1 0 #2 Бета", "1 0 #2 Бета"};
    QTest::newRow("a name saved but not listed again is found by its listed text")
        << QStringList{"Альфа", "Бета"} << true << QStringList{"[rename 1 Гамма]", "Б", "\b", "Г"}
        << QStringList{"-1 0 # ", "1 2 #2 Гамма", "0 1 #1 Альфа", "0 0 #1 Альфа"};
    QTest::newRow("reopening keeps the text and findpos")
        << QStringList{"Дубль", "Дубль", "Дубль"} << true
        << QStringList{"Д", "[reopen]", "[Найти далее]"}
        << QStringList{"0 1 #1 Дубль", "reopened with Д", "1 2 #2 Дубль"};
    QTest::newRow("pasting and cutting search")
        << QStringList{"Альфа", "Бета"} << true << QStringList{"[paste Бе]", "[cut all]"}
        << QStringList{"1 2 #2 Бета", "0 1 #1 Альфа"};
    QTest::newRow("Enter and Esc run nothing")
        << QStringList{"Дубль", "Дубль", "Дубль"} << true
        << QStringList{"Д", "[Найти далее]", "[Enter]", "[Esc]"}
        << QStringList{"0 1 #1 Дубль", "1 2 #2 Дубль", "1 2 #2 Дубль", "1 2 #2 Дубль"};
    QTest::newRow("an empty name begins with the empty text")
        << QStringList{"", "a"} << true << QStringList{"a", "\b"}
        << QStringList{"1 2 #2 a", "0 1 #1 "};
    const QStringList boundary = uifixture::namesAtABlockBoundary();
    QTest::newRow("names at the store's block boundary, read as bytes")
        << boundary << true
        << QStringList{"[paste " + boundary[257].left(2) + "]",
                       "[cut all]",
                       "Л",
                       "[cut all]",
                       "Ноль",
                       "[cut all]",
                       QString::fromUtf8("😀"),
                       "[cut all]",
                       "Яюю"}
        << QStringList{"257 258 #258 " + boundary[257],
                       "0 1 #1 Фирма 0",
                       "260 261 #261 Лидер",
                       "0 1 #1 Фирма 0",
                       "258 259 #259 " + boundary[258],
                       "0 1 #1 Фирма 0",
                       "259 260 #260 " + boundary[259],
                       "0 1 #1 Фирма 0",
                       "255 256 #256 " + boundary[255]};
    QTest::newRow("before the first open base nothing is found")
        << QStringList{"a"} << false << QStringList{"a", "\b", "[Найти]"}
        << QStringList{"-1 0 # ", "-1 0 # ", "-1 0 # "};
}

void DialogsTest::search()
{
    QFETCH(QStringList, table);
    QFETCH(bool, listFirst);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, trace);
    Session session(table);
    QVERIFY(session.started);
    if (listFirst)
        QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);

    const SearchRun run = runSearch(steps, session.table.path());

    QCOMPARE(run.trace, trace);
    QCOMPARE(run.boxes.size(), 0);
    QVERIFY(run.openAtEnd);
}

void DialogsTest::searchPastTheListReportsListError_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("state"); // after the failure
    QTest::newRow("\"Найти\" by typing: findpos 0, selection kept")
        << QStringList{"Б", "Я"} << "1 0 #2 Бета";
    QTest::newRow("\"Найти далее\": findpos kept")
        << QStringList{"Г", "[Найти далее]"} << "2 3 #3 Гамма";
}

// The list holds fewer names than reccount, as after an open base that failed part-way:
// reading the first missing position fails with the list's error, shown by the error
// report over the dialog, which stays open.
void DialogsTest::searchPastTheListReportsListError()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, state);
    Session session({QStringLiteral("Альфа"), QStringLiteral("Бета"), QStringLiteral("Гамма")});
    QVERIFY(session.started);
    QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
    reccount = 5;

    const SearchRun run = runSearch(steps, session.table.path());

    QCOMPARE(run.trace.back(), state);
    QCOMPARE(run.boxes.size(), 1);
    QCOMPARE(run.boxes[0].caption, kit::applicationTitle());
    QCOMPARE(run.boxes[0].text, QStringLiteral("List index out of bounds (3)"));
    QVERIFY(run.openAtEnd);
}

void DialogsTest::aboutBoxTextsAndColours()
{
    Session session({});
    QVERIFY(session.started);
    QWidget* focused = nullptr;
    withDialog(chooseAboutItem, [&](QWidget*) { focused = QApplication::focusWidget(); });
    TAboutBox& box = *AboutBox;

    QCOMPARE(focused, box.Memo1);
    QCOMPARE(box.palette().color(QPalette::Window), QColor(Qt::black));
    QVERIFY(!box.windowIcon().isNull());
    QCOMPARE(box.Label2->caption(), QStringLiteral("Лорвен v. 1.0."));
    QCOMPARE(box.Label2->font().pixelSize(), 13);
    QVERIFY(box.Label2->font().bold());
    QCOMPARE(box.Label2->palette().color(QPalette::WindowText), QColor(192, 192, 192));
    QCOMPARE(box.Memo1->text(), QStringLiteral("Программа написана Vexlo`ом.\r\n"
                                               "Предназначена для хранения информации о \r\n"
                                               "чём-то там в базе данных."));
    QVERIFY(box.Memo1->isReadOnly());
    QCOMPARE(box.Memo1->palette().color(QPalette::Text), QColor(0, 255, 0));
    QCOMPARE(box.Memo1->palette().color(QPalette::Base), QColor(Qt::black));
    QCOMPARE(box.Label1->font().family(), QStringLiteral("Lucida Sans"));
    QCOMPARE(box.Label1->font().pixelSize(), 16);
    QVERIFY(box.Label1->font().bold() && box.Label1->font().italic());
    QCOMPARE(box.Label1->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(box.Label1->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(box.OKButton->palette().color(QPalette::ButtonText), QColor(0, 0, 255));
    QVERIFY(box.OKButton->isDefault());
    QCOMPARE(box.Panel1->frameStyle(), QFrame::Box | QFrame::Sunken);
}

void DialogsTest::aboutBoxLinkOpensAddress()
{
    Session session({});
    QVERIFY(session.started);
    QStringList opened;
    AboutBox->setUrlOpener([&opened](const QString& address) { opened << address; });
    const bool open = withDialog(chooseAboutItem, [&](QWidget*) {
        const QPoint onLink = AboutBox->Label1->rect().center();
        QTest::mouseClick(AboutBox->Label1, Qt::LeftButton, {}, onLink);
        QTest::mouseClick(AboutBox->Label1, Qt::LeftButton, {}, onLink);
    });
    QCOMPARE(opened, QStringList(2, QStringLiteral("http://lorven.example.org")));
    QVERIFY(open);
}

void DialogsTest::aboutBoxKeys_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Enter in the memo is the memo's") << "Enter" << false;
    QTest::newRow("Esc runs nothing") << "Esc" << false;
    QTest::newRow("typing does not change the memo") << "x" << false;
    QTest::newRow("Tab then Enter presses OK") << "Tab Enter" << true;
    QTest::newRow("Tab then Space presses OK") << "Tab Space" << true;
    QTest::newRow("a click on OK") << "click" << true;
    QTest::newRow("the close box") << "close" << true;
}

void DialogsTest::aboutBoxKeys()
{
    QFETCH(QString, keys);
    QFETCH(bool, closes);
    Session session({});
    QVERIFY(session.started);
    const QString text = AboutBox->Memo1->text();
    const bool open = withDialog(chooseAboutItem, [&](QWidget* box) {
        for (const QString& key : keys.split(u' ')) {
            QWidget* target = kitfixture::keyTarget(box);
            if (key == u"Enter")
                QTest::keyClick(target, Qt::Key_Return);
            else if (key == u"Esc")
                QTest::keyClick(target, Qt::Key_Escape);
            else if (key == u"Tab")
                QTest::keyClick(target, Qt::Key_Tab);
            else if (key == u"Space")
                QTest::keyClick(target, Qt::Key_Space);
            else if (key == u"click")
                QTest::mouseClick(AboutBox->OKButton, Qt::LeftButton);
            else if (key == u"close")
                box->close();
            else
                kitfixture::typeScript(target, key);
        }
    });
    QCOMPARE(open, !closes);
    QCOMPARE(AboutBox->Memo1->text(), text);
}

QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
