#include "store/Unit2.h"
#include "tests/support/KitFixture.h"
#include "tests/support/UiFixture.h"
#include "ui/kit/Button.h"
#include "ui/kit/DatePicker.h"
#include "ui/kit/Label.h"
#include "ui/kit/LabeledEdit.h"
#include "ui/kit/ListBox.h"
#include "ui/kit/MemoEdit.h"
#include "ui/kit/MenuItem.h"
#include "ui/kit/MessageBoxes.h"
#include "ui/kit/StatusBar.h"
#include "ui/main/Unit1.h"

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>
#include <SQLiteCpp/Database.h>
#include <map>
#include <memory>

using kitfixture::NoBoxExpected;
using kitfixture::ShownBox;
using uifixture::added;
using uifixture::answerNextBox;
using uifixture::baseOpened;
using uifixture::click;
using uifixture::clickName;
using uifixture::deleted;
using uifixture::deleteQuestion;
using uifixture::listed;
using uifixture::noName;
using uifixture::recordView;
using uifixture::retype;
using uifixture::saved;
using uifixture::Session;
using uifixture::storedRecords;

namespace {

const QString duplicate = QStringLiteral("Такая запись уже существует.");
const QString noSelection = QStringLiteral("Не выбран элемент из списка");
const QString refused = QStringLiteral("Запрет");

const QStringList three = {QStringLiteral("Alpha"), QStringLiteral("Beta"),
                           QStringLiteral("Gamma")};

QList<QStringList> recordsFor(const QStringList& names)
{
    QList<QStringList> records;
    for (const QString& name : names)
        records << recordFor(name);
    return records;
}

// The record `name` with its Name replaced.
QStringList renamed(const QString& name, const QString& newName)
{
    QStringList values = recordFor(name);
    values[0] = newName;
    return values;
}

// Makes the file refuse to store a record named "Запрет", as a constraint of its schema
// does; the rowids stay.
void refuseName(const QString& path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(R"(BEGIN; ALTER TABLE "table" RENAME TO old; )"
            R"(CREATE TABLE "table" (id INTEGER PRIMARY KEY, )"
            R"(Name VARCHAR(50) CHECK (Name <> 'Запрет'), Adress VARCHAR(50), Rek TEXT, )"
            R"(Tel1 VARCHAR(50), Tel2 VARCHAR(50), Prim TEXT); )"
            R"(INSERT INTO "table" SELECT * FROM old; DROP TABLE old; COMMIT)");
}

// Open base, then a click on the name at `position`.
void listAndSelect(int position)
{
    click(Form1->BitBtn1);
    clickName(position);
}

// Open base, a click on "Beta" and its name retyped "Delta": the record view on which the
// menu and shortcut rows run their command.
void selectBetaAsDelta()
{
    listAndSelect(1);
    retype(Form1->LabeledEdit1, QStringLiteral("Delta"));
}

// The table file after `command` ran on that view: "add" stores it as a new record, "save"
// stores it over Beta, "delete" removes Beta; nothing ran when the command is empty.
QList<QStringList> storedAfter(const QString& command)
{
    const QStringList delta = renamed(QStringLiteral("Beta"), QStringLiteral("Delta"));
    if (command == u"add")
        return recordsFor(three) << delta;
    if (command == u"save")
        return {recordFor(three[0]), delta, recordFor(three[2])};
    if (command == u"delete")
        return recordsFor({three[0], three[2]});
    return recordsFor(three);
}

QString statusAfter(const QString& command)
{
    if (command == u"add")
        return added;
    if (command == u"save")
        return saved;
    if (command == u"delete")
        return deleted;
    return baseOpened;
}

// The boxes a command of the menu and shortcut rows may show: a delete's warning question,
// answered Yes with Enter; any box at all for another command fails the test at once.
class CommandBoxes
{
public:
    explicit CommandBoxes(const QString& command)
    {
        if (command == u"delete")
            answerNextBox(m_question);
        else
            m_noBox = std::make_unique<NoBoxExpected>();
    }
    const ShownBox& question() const { return m_question; }

private:
    ShownBox m_question;
    // A pointer, not an optional: under the sanitizers GCC 12 takes the optional's emplace for a
    // read of uninitialised memory.
    std::unique_ptr<NoBoxExpected> m_noBox;
};

// Presses a key as the user does: at the control that has the focus.
void pressKey(QWidget* control, int key, int modifiers = Qt::NoModifier)
{
    control->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
}

QWidget* control(const QString& name)
{
    const TForm1& f = *Form1;
    const std::map<QString, QWidget*> controls = {
        {QStringLiteral("LabeledEdit1"), f.LabeledEdit1},
        {QStringLiteral("LabeledEdit3"), f.LabeledEdit3},
        {QStringLiteral("Memo1"), f.Memo1},
        {QStringLiteral("Memo2"), f.Memo2},
        {QStringLiteral("ListBox1"), f.ListBox1},
        {QStringLiteral("BitBtn4"), f.BitBtn4},
        {QStringLiteral("DateTimePicker1"), f.DateTimePicker1},
    };
    return controls.at(name);
}

std::map<QString, kit::MenuItem*> commandItems()
{
    const TForm1& f = *Form1;
    return {{QStringLiteral("N2"), f.N2}, {QStringLiteral("N3"), f.N3},
            {QStringLiteral("N4"), f.N4}, {QStringLiteral("N5"), f.N5},
            {QStringLiteral("N7"), f.N7}, {QStringLiteral("N8"), f.N8},
            {QStringLiteral("N9"), f.N9}};
}

// Replaces the handlers of the command items with a record of which item answered.
void recordAnswers(QStringList& answered)
{
    for (const auto& [name, item] : commandItems())
        item->onClick([&answered, name] { answered << name; });
}

// Opens the item's menu with the mouse (the "Файл" menu from the bar, the pop-up with a
// right click on the first name) and chooses the item.
void chooseFromMenu(kit::MenuItem* item)
{
    QMenu* menu = Form1->N1->menu();
    if (menu->actions().contains(item)) {
        QTest::mouseClick(Form1->MainMenu1, Qt::LeftButton, {},
                          Form1->MainMenu1->actionGeometry(Form1->N1).center());
    } else {
        menu = Form1->PopupMenu1;
        clickName(0, Qt::RightButton);
    }
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

} // namespace

class CommandsTest : public QObject
{
    Q_OBJECT

private slots:
    // An answer waiting for a box that never opened must not answer the next test's box.
    void cleanup()
    {
        for (QTimer* timer : qApp->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
            delete timer;
    }

    void add_data()
    {
        QTest::addColumn<bool>("listFirst"); // open base before the add
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusal"); // empty: added
        const QString listedName = QStringLiteral("ООО Ромашка");
        QTest::newRow("empty name") << true << QString() << noName;
        QTest::newRow("a listed name") << true << listedName << duplicate;
        QTest::newRow("Latin letter case differs") << true << QStringLiteral("alpha") << QString();
        QTest::newRow("Cyrillic letter case differs")
            << true << QStringLiteral("ооо ромашка") << QString();
        QTest::newRow("a blank before") << true << u' ' + listedName << QString();
        QTest::newRow("a blank after") << true << listedName + u' ' << QString();
        QTest::newRow("blanks only") << true << QStringLiteral("   ") << QString();
        QTest::newRow("before the first open base nothing is listed")
            << false << listedName << QString();
    }

    void add()
    {
        QFETCH(bool, listFirst);
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        const QStringList table = {QStringLiteral("Alpha"), QStringLiteral("ООО Ромашка")};
        Session session(table);
        QVERIFY(session.started);
        if (listFirst)
            click(Form1->BitBtn1);
        const QString statusBefore = Form1->StatusBar1->panelText();
        retype(Form1->LabeledEdit1, name);
        retype(Form1->LabeledEdit2, QStringLiteral("street"));
        ShownBox box;
        std::unique_ptr<NoBoxExpected> noBox;
        if (refusal.isEmpty())
            noBox = std::make_unique<NoBoxExpected>();
        else
            answerNextBox(box);

        click(Form1->BitBtn2);

        if (!refusal.isEmpty()) {
            QCOMPARE(box.caption, QStringLiteral("Error"));
            QCOMPARE(box.text, refusal);
            QCOMPARE(storedNames(session.table.path()), table);
            QCOMPARE(listed(), listFirst ? table : QStringList());
            QCOMPARE(recordView(), QStringList({name, QStringLiteral("street"), {}, {}, {}, {}}));
            QCOMPARE(Form1->StatusBar1->panelText(), statusBefore);
            return;
        }
        const QStringList after = table + QStringList{name};
        QCOMPARE(storedRecords(session.table.path()).back(),
                 QStringList({name, QStringLiteral("street"), {}, {}, {}, {}}));
        QCOMPARE(storedNames(session.table.path()), after);
        QCOMPARE(listed(), after);
        QCOMPARE(Form1->ListBox1->itemIndex(), -1);
        QCOMPARE(recordView(), QStringList(6, QString()));
        QCOMPARE(Form1->Label1->caption(), QStringLiteral("3"));
        QCOMPARE(Form1->StatusBar1->panelText(), added);
    }

    // A selected record with only its name changed is added as a new record with the
    // other five values, the telephones in their own fields; the selected one stays.
    void addFromSelectedRecord()
    {
        Session session(three);
        QVERIFY(session.started);
        listAndSelect(1);
        retype(Form1->LabeledEdit1, QStringLiteral("Delta"));
        const NoBoxExpected noBox;

        click(Form1->BitBtn2);

        QCOMPARE(storedRecords(session.table.path()),
                 recordsFor(three) << renamed(QStringLiteral("Beta"), QStringLiteral("Delta")));
        QCOMPARE(Form1->StatusBar1->panelText(), added);
    }

    void deleteAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("deletes");
        QTest::newRow("Enter: Yes") << "Enter" << true;
        QTest::newRow("Y") << "Y" << true;
        QTest::newRow("N") << "N" << false;
        QTest::newRow("Cancel") << "Cancel" << false;
        QTest::newRow("Esc") << "Esc" << false;
        QTest::newRow("close box") << "close" << false;
    }

    void deleteAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, deletes);
        Session session(three);
        QVERIFY(session.started);
        listAndSelect(1);
        ShownBox box;
        kitfixture::whenModalOpens([&](QWidget* modal) {
            box = kitfixture::readBox(modal);
            QWidget* target = kitfixture::keyTarget(modal);
            if (answer == u"Enter")
                QTest::keyClick(target, Qt::Key_Return);
            else if (answer == u"Y")
                QTest::keyClick(target, Qt::Key_Y);
            else if (answer == u"N")
                QTest::keyClick(target, Qt::Key_N);
            else if (answer == u"Esc")
                QTest::keyClick(target, Qt::Key_Escape);
            else if (answer == u"close")
                modal->close();
            for (QPushButton* button : modal->findChildren<QPushButton*>()) {
                if (answer == u"Cancel" && button->text() == u"Cancel")
                    click(button);
            }
        });

        click(Form1->BitBtn3);

        QCOMPARE(box.caption, QStringLiteral("Warning"));
        QCOMPARE(box.text, deleteQuestion(QStringLiteral("Beta")));
        if (deletes) {
            const QStringList rest = {three[0], three[2]};
            QCOMPARE(storedNames(session.table.path()), rest);
            QCOMPARE(listed(), rest);
            QCOMPARE(Form1->ListBox1->itemIndex(), -1);
            QCOMPARE(recordView(), QStringList(6, QString()));
            QCOMPARE(Form1->Label1->caption(), QStringLiteral("2"));
            QCOMPARE(Form1->StatusBar1->panelText(), deleted);
        } else {
            QCOMPARE(storedNames(session.table.path()), three);
            QCOMPARE(listed(), three);
            QCOMPARE(Form1->ListBox1->itemIndex(), 1);
            QCOMPARE(recordView(), recordFor(QStringLiteral("Beta")));
            QCOMPARE(Form1->StatusBar1->panelText(), baseOpened);
        }
    }

    void deleteQuotesTheNameEdit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("edited") << QStringLiteral("Beta <b>edited</b>");
        QTest::newRow("emptied") << QString();
    }

    // The question quotes the name edit, not the list; Yes deletes the selected record.
    void deleteQuotesTheNameEdit()
    {
        QFETCH(QString, name);
        Session session(three);
        QVERIFY(session.started);
        listAndSelect(1);
        retype(Form1->LabeledEdit1, name);
        ShownBox box;
        answerNextBox(box);

        click(Form1->BitBtn3);

        QCOMPARE(box.text, deleteQuestion(name));
        QCOMPARE(storedNames(session.table.path()), QStringList({three[0], three[2]}));
    }

    void deleteLastRecord()
    {
        Session session({QStringLiteral("Alpha")});
        QVERIFY(session.started);
        listAndSelect(0);
        ShownBox box;
        answerNextBox(box);

        click(Form1->BitBtn3);

        QCOMPARE(storedNames(session.table.path()), QStringList());
        QCOMPARE(listed(), QStringList());
        QCOMPARE(reccount, 0);
        QCOMPARE(Form1->Label1->caption(), QStringLiteral("0"));
        QCOMPARE(Form1->StatusBar1->panelText(), deleted);
    }

    void nothingSelected_data()
    {
        QTest::addColumn<bool>("listFirst");
        QTest::addColumn<QString>("command"); // a button or a key at an edit
        QTest::newRow("delete before the first open base") << false << "BitBtn3";
        QTest::newRow("save before the first open base") << false << "BitBtn4";
        QTest::newRow("Del after open base") << true << "Del";
        QTest::newRow("Ctrl+S after open base") << true << "Ctrl+S";
    }

    void nothingSelected()
    {
        QFETCH(bool, listFirst);
        QFETCH(QString, command);
        Session session(three);
        QVERIFY(session.started);
        if (listFirst)
            click(Form1->BitBtn1);
        retype(Form1->LabeledEdit2, QStringLiteral("changed"));
        Form1->LabeledEdit2->setCursorPosition(0);
        const QString statusBefore = Form1->StatusBar1->panelText();
        QList<ShownBox> boxes;
        kitfixture::whenModalOpens([&](QWidget* box) {
            boxes << kitfixture::readBox(box);
            QTest::keyClick(kitfixture::keyTarget(box), Qt::Key_Escape);
        });

        if (command == u"BitBtn3")
            click(Form1->BitBtn3);
        else if (command == u"BitBtn4")
            click(Form1->BitBtn4);
        else if (command == u"Del")
            pressKey(Form1->LabeledEdit2, Qt::Key_Delete);
        else if (command == u"Ctrl+S")
            pressKey(Form1->LabeledEdit2, Qt::Key_S, Qt::ControlModifier);

        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.front().caption, QStringLiteral("Error"));
        QCOMPARE(boxes.front().text, noSelection);
        QCOMPARE(storedRecords(session.table.path()), recordsFor(three));
        QCOMPARE(Form1->LabeledEdit2->text(), QStringLiteral("changed"));
        QCOMPARE(Form1->StatusBar1->panelText(), statusBefore);
    }

    // Two saves in a row both change the selected record; the telephones cross as shown.
    void saveTwice()
    {
        Session session(three);
        QVERIFY(session.started);
        listAndSelect(1);
        retype(Form1->LabeledEdit4, QStringLiteral("111")); // "Телефон №1"
        retype(Form1->LabeledEdit3, QStringLiteral("222")); // "Телефон №2"
        retype(Form1->Memo1, QStringLiteral("line\nnext"));
        const NoBoxExpected noBox;

        click(Form1->BitBtn4);

        QStringList beta = {QStringLiteral("Beta"),         QStringLiteral("Beta street"),
                            QStringLiteral("line\r\nnext"), QStringLiteral("111"),
                            QStringLiteral("222"),          QStringLiteral("Beta notes")};
        QCOMPARE(storedRecords(session.table.path()),
                 QList<QStringList>({recordFor(three[0]), beta, recordFor(three[2])}));
        QCOMPARE(Form1->StatusBar1->panelText(), saved);
        QCOMPARE(listed(), three);
        QCOMPARE(Form1->ListBox1->itemIndex(), 1);
        QCOMPARE(recordView(), beta);

        retype(Form1->LabeledEdit2, QStringLiteral("second"));
        click(Form1->BitBtn4);

        beta[1] = QStringLiteral("second");
        QCOMPARE(storedRecords(session.table.path()),
                 QList<QStringList>({recordFor(three[0]), beta, recordFor(three[2])}));
    }

    // Another program stored values no control gives back as they are (longer than a field
    // takes, memo lines split by a bare LF or CR): a save writes back as stored what the user
    // did not change, and a changed field by the program's own rules.
    void saveKeepsWhatWasNotChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("Телефон №1 retyped") << "tel1";
        QTest::newRow("name shortened by one") << "name";
        QTest::newRow("requisites retyped") << "memo";
        QTest::newRow("nothing") << QString();
    }

    void saveKeepsWhatWasNotChanged()
    {
        QFETCH(QString, change);
        Session session(three);
        QVERIFY(session.started);
        const QString name = QStringLiteral("Ф") + QString(67, u'и');  // 68 characters
        const QString address = QString(45, u'д') + QString(45, u'a'); // 90
        QStringList beta = {name,
                            address,
                            QStringLiteral("банк\nсчёт"),
                            QStringLiteral("1"),
                            QStringLiteral("2"),
                            QStringLiteral("раз\rдва\u00a0три")};
        {
            SQLite::Database db(session.table.path().toStdString(), SQLite::OPEN_READWRITE);
            SQLite::Statement write(db, R"(UPDATE "table" SET Name = ?1, Adress = ?2, Rek = ?3, )"
                                        R"(Tel1 = ?4, Tel2 = ?5, Prim = ?6 WHERE rowid = 2)");
            for (int i = 0; i < beta.size(); ++i)
                write.bind(i + 1, beta[i].toStdString());
            write.exec();
        }
        listAndSelect(1);
        QCOMPARE(Form1->LabeledEdit1->text(), name); // shown whole
        QCOMPARE(Form1->LabeledEdit2->text(), address);
        if (change == u"tel1") {
            retype(Form1->LabeledEdit4, QStringLiteral("111"));
            beta[3] = QStringLiteral("111");
        } else if (change == u"name") {
            Form1->LabeledEdit1->setFocus();
            QTest::keyClick(Form1->LabeledEdit1, Qt::Key_End);
            QTest::keyClick(Form1->LabeledEdit1, Qt::Key_Backspace);
            beta[0] = name.left(50);
        } else if (change == u"memo") {
            retype(Form1->Memo1, QStringLiteral("банк\nсчёт 2"));
            beta[2] = QStringLiteral("банк\r\nсчёт 2");
        }
        const NoBoxExpected noBox;

        pressKey(Form1->LabeledEdit4, Qt::Key_S, Qt::ControlModifier);

        QCOMPARE(Form1->StatusBar1->panelText(), saved);
        QCOMPARE(storedRecords(session.table.path()),
                 QList<QStringList>({recordFor(three[0]), beta, recordFor(three[2])}));
    }

    void saveAfterClearing()
    {
        Session session(three);
        QVERIFY(session.started);
        listAndSelect(1);
        click(Form1->BitBtn7);
        const NoBoxExpected noBox;

        click(Form1->BitBtn4);

        QCOMPARE(storedRecords(session.table.path()),
                 QList<QStringList>(
                     {recordFor(three[0]), QStringList(6, QString()), recordFor(three[2])}));
        QCOMPARE(Form1->StatusBar1->panelText(), saved);
    }

    // A save leaves the list as it was read, and the duplicate test of add follows the list.
    void saveKeepsTheListedName()
    {
        Session session(three);
        QVERIFY(session.started);
        listAndSelect(1);
        retype(Form1->LabeledEdit1, QStringLiteral("Delta"));
        click(Form1->BitBtn4);
        QCOMPARE(listed(), three);

        retype(Form1->LabeledEdit1, QStringLiteral("Beta"));
        ShownBox box;
        answerNextBox(box);
        click(Form1->BitBtn2);
        QCOMPARE(box.text, duplicate);

        retype(Form1->LabeledEdit1, QStringLiteral("Delta"));
        const NoBoxExpected noBox;
        click(Form1->BitBtn2);
        QCOMPARE(
            storedNames(session.table.path()),
            QStringList({three[0], QStringLiteral("Delta"), three[2], QStringLiteral("Delta")}));
    }

    // A commit the file refuses is reported; the command stores nothing and leaves nothing
    // pending, so the next save or delete acts on the selected record alone.
    void refusedCommit_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("next");
        QTest::newRow("add, then save") << "add"
                                        << "save";
        QTest::newRow("add, then delete") << "add"
                                          << "delete";
        QTest::newRow("save, then save") << "save"
                                         << "save";
        QTest::newRow("save, then delete") << "save"
                                           << "delete";
    }

    void refusedCommit()
    {
        QFETCH(QString, failing);
        QFETCH(QString, next);
        Session session(three);
        QVERIFY(session.started);
        refuseName(session.table.path());
        listAndSelect(1);
        retype(Form1->LabeledEdit1, refused);
        ShownBox report;
        answerNextBox(report);

        click(failing == u"add" ? Form1->BitBtn2 : Form1->BitBtn4);

        QCOMPARE(report.caption, kit::applicationTitle());
        QCOMPARE(report.text, QStringLiteral("CHECK constraint failed: Name <> 'Запрет'\nFile: ") +
                                  QDir::toNativeSeparators(session.table.path()) + u'.');
        QCOMPARE(recordView(), renamed(QStringLiteral("Beta"), refused));
        QCOMPARE(storedRecords(session.table.path()), recordsFor(three));
        QCOMPARE(DataModule2->Table1->State(), TDataSetState::dsBrowse);
        QCOMPARE(listed(), three);
        QCOMPARE(Form1->StatusBar1->panelText(), baseOpened);

        if (next == u"save") {
            retype(Form1->LabeledEdit1, QStringLiteral("Delta"));
            const NoBoxExpected noBox;
            click(Form1->BitBtn4);
            QCOMPARE(storedRecords(session.table.path()),
                     QList<QStringList>({recordFor(three[0]),
                                         renamed(QStringLiteral("Beta"), QStringLiteral("Delta")),
                                         recordFor(three[2])}));
            QCOMPARE(Form1->StatusBar1->panelText(), saved);
        } else {
            ShownBox box;
            answerNextBox(box);
            click(Form1->BitBtn3);
            QCOMPARE(box.text, deleteQuestion(refused));
            QCOMPARE(storedNames(session.table.path()), QStringList({three[0], three[2]}));
            QCOMPARE(Form1->StatusBar1->panelText(), deleted);
        }
    }

    void menus()
    {
        Session session({});
        QVERIFY(session.started);
        TForm1& f = *Form1;
        QCOMPARE(f.MainMenu1->actions(), QList<QAction*>({f.N1, f.N6}));
        QCOMPARE(f.N1->menu()->actions(), QList<QAction*>({f.N2, f.N3, f.N4, f.N5}));
        QCOMPARE(f.PopupMenu1->actions(), QList<QAction*>({f.N7, f.N8, f.N9}));
        QCOMPARE(f.N1->text(), QStringLiteral("Файл"));
        QCOMPARE(f.N6->text(), QStringLiteral("?"));
        QVERIFY(f.N1->icon().isNull());
        QVERIFY(f.N6->icon().isNull());

        // Each item that clicks a button: its caption, its shortcut right of it, the
        // button's picture.
        const struct
        {
            kit::MenuItem* item;
            const char* text;
            kit::Button* button;
        } items[] = {
            {f.N2, "Добавить\tIns", f.BitBtn2},     {f.N3, "Удалить\tDel", f.BitBtn3},
            {f.N4, "Сохранить\tCtrl+S", f.BitBtn4}, {f.N5, "Выход", f.BitBtn5},
            {f.N7, "Добавить\tIns", f.BitBtn2},     {f.N8, "Удалить\tDel", f.BitBtn3},
            {f.N9, "Сохранить\tCtrl+S", f.BitBtn4},
        };
        for (const auto& [item, text, button] : items) {
            QCOMPARE(item->text(), QString::fromUtf8(text));
            const QSize size = button->iconSize();
            QCOMPARE(item->icon().pixmap(size).toImage(), button->icon().pixmap(size).toImage());
            QVERIFY(item->isEnabled() && item->isVisible());
        }
    }

    void menuItems_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("command");
        QTest::newRow("N2 adds") << "N2"
                                 << "add";
        QTest::newRow("N3 deletes") << "N3"
                                    << "delete";
        QTest::newRow("N4 saves") << "N4"
                                  << "save";
        QTest::newRow("N7 adds") << "N7"
                                 << "add";
        QTest::newRow("N8 deletes") << "N8"
                                    << "delete";
        QTest::newRow("N9 saves") << "N9"
                                  << "save";
    }

    // Each item runs its own command on the selected record, as the table file shows.
    void menuItems()
    {
        QFETCH(QString, item);
        QFETCH(QString, command);
        Session session(three);
        QVERIFY(session.started);
        selectBetaAsDelta();
        const CommandBoxes boxes(command);

        chooseFromMenu(commandItems().at(item));

        QTRY_COMPARE(Form1->StatusBar1->panelText(), statusAfter(command));
        QCOMPARE(storedRecords(session.table.path()), storedAfter(command));
        if (command == u"delete")
            QCOMPARE(boxes.question().text, deleteQuestion(QStringLiteral("Delta")));
    }

    // A right click opens the pop-up and keeps the selection: its delete asks about the
    // name selected before.
    void popupActsOnTheSelection()
    {
        Session session(three);
        QVERIFY(session.started);
        listAndSelect(2);
        ShownBox box;
        answerNextBox(box);

        chooseFromMenu(Form1->N8); // right click on the first name

        QTRY_COMPARE(box.text, deleteQuestion(QStringLiteral("Gamma")));
        QCOMPARE(storedNames(session.table.path()), QStringList({three[0], three[1]}));
    }

    void shortcutRouting_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("command"); // empty: the key is no shortcut
        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        const int shift = Qt::ShiftModifier;
        // With the list focused the pop-up's items answer (N7, N8, N9), elsewhere the main
        // menu's (N2, N3, N4); both reach the same commands.
        QTest::newRow("Ins in the name: N2")
            << "LabeledEdit1" << int(Qt::Key_Insert) << none << "add";
        QTest::newRow("Del in a memo: N3") << "Memo1" << int(Qt::Key_Delete) << none << "delete";
        QTest::newRow("Ctrl+S in an edit: N4")
            << "LabeledEdit3" << int(Qt::Key_S) << ctrl << "save";
        QTest::newRow("Del at a button: N3")
            << "BitBtn4" << int(Qt::Key_Delete) << none << "delete";
        QTest::newRow("Ins in the date picker: N2")
            << "DateTimePicker1" << int(Qt::Key_Insert) << none << "add";
        QTest::newRow("Ins in the list: N7") << "ListBox1" << int(Qt::Key_Insert) << none << "add";
        QTest::newRow("Del in the list: N8")
            << "ListBox1" << int(Qt::Key_Delete) << none << "delete";
        QTest::newRow("Ctrl+S in the list: N9") << "ListBox1" << int(Qt::Key_S) << ctrl << "save";
        QTest::newRow("Shift+Del") << "LabeledEdit1" << int(Qt::Key_Delete) << shift << "";
        QTest::newRow("Ctrl+Ins") << "LabeledEdit1" << int(Qt::Key_Insert) << ctrl << "";
        QTest::newRow("Shift+Ins") << "Memo2" << int(Qt::Key_Insert) << shift << "";
        QTest::newRow("Ctrl+Shift+S") << "Memo2" << int(Qt::Key_S) << ctrl + shift << "";
        QTest::newRow("Alt+Del") << "ListBox1" << int(Qt::Key_Delete) << int(Qt::AltModifier) << "";
        QTest::newRow("S alone") << "Memo2" << int(Qt::Key_S) << none << "";
    }

    // The key runs its command on the selected record through the real handlers, as the
    // table file shows; a key that is no shortcut runs nothing.
    void shortcutRouting()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, command);
        Session session(three);
        QVERIFY(session.started);
        selectBetaAsDelta();
        const CommandBoxes boxes(command);

        pressKey(control(focus), key, modifiers);

        QCOMPARE(storedRecords(session.table.path()), storedAfter(command));
        QCOMPARE(Form1->StatusBar1->panelText(), statusAfter(command));
        if (command == u"delete")
            QCOMPARE(boxes.question().text, deleteQuestion(QStringLiteral("Delta")));
    }

    // Del in an edit asks instead of deleting a character; Enter then deletes.
    void delInAnEdit()
    {
        Session session(three);
        QVERIFY(session.started);
        listAndSelect(1);
        Form1->LabeledEdit2->setFocus();
        Form1->LabeledEdit2->setCursorPosition(0);
        ShownBox box;
        kitfixture::whenModalOpens([&](QWidget* modal) {
            box = kitfixture::readBox(modal);
            QTest::keyClick(kitfixture::keyTarget(modal), Qt::Key_N);
        });
        QTest::keyClick(Form1->LabeledEdit2, Qt::Key_Delete);
        QCOMPARE(box.text, deleteQuestion(QStringLiteral("Beta")));
        QCOMPARE(Form1->LabeledEdit2->text(), QStringLiteral("Beta street"));
        Form1->activateWindow(); // as the window system does when the box goes
        QVERIFY(QTest::qWaitForWindowActive(Form1));

        answerNextBox(box);
        QTest::keyClick(Form1->LabeledEdit2, Qt::Key_Delete);

        QCOMPARE(storedNames(session.table.path()), QStringList({three[0], three[2]}));
        QCOMPARE(Form1->StatusBar1->panelText(), deleted);
    }

    void ctrlSInAMemo()
    {
        Session session(three);
        QVERIFY(session.started);
        listAndSelect(1);
        retype(Form1->Memo2, QStringLiteral("typed"));
        const NoBoxExpected noBox;

        QTest::keyClick(Form1->Memo2, Qt::Key_S, Qt::ControlModifier);

        QCOMPARE(Form1->Memo2->text(), QStringLiteral("typed"));
        QCOMPARE(storedRecords(session.table.path())[1][5], QStringLiteral("typed"));
        QCOMPARE(Form1->StatusBar1->panelText(), saved);
    }

    // Ins with the list focused adds what the record view holds.
    void insInTheList()
    {
        Session session(three);
        QVERIFY(session.started);
        listAndSelect(1);
        retype(Form1->LabeledEdit1, QStringLiteral("Delta"));
        QTest::keyClick(Form1->LabeledEdit1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Form1->ListBox1);
        const NoBoxExpected noBox;

        QTest::keyClick(Form1->ListBox1, Qt::Key_Insert);

        QCOMPARE(storedRecords(session.table.path()).back(),
                 renamed(QStringLiteral("Beta"), QStringLiteral("Delta")));
        QCOMPARE(Form1->StatusBar1->panelText(), added);
    }

    // Shift+Del, Ctrl+Ins and Shift+Ins keep their editing meaning: cut, copy, paste.
    void editingKeysStayEditing()
    {
        Session session(three);
        QVERIFY(session.started);
        listAndSelect(1);
        kit::LabeledEdit* address = Form1->LabeledEdit2;
        kit::LabeledEdit* phone = Form1->LabeledEdit3;
        address->setFocus();
        address->selectAll();
        QTest::keyClick(address, Qt::Key_Insert, Qt::ControlModifier);
        phone->setFocus();
        phone->end(false);
        QTest::keyClick(phone, Qt::Key_Insert, Qt::ShiftModifier);
        address->setFocus();
        address->selectAll();
        QTest::keyClick(address, Qt::Key_Delete, Qt::ShiftModifier);

        QCOMPARE(phone->text(), QStringLiteral("2-BetaBeta street"));
        QCOMPARE(address->text(), QString());
        QCOMPARE(storedRecords(session.table.path()), recordsFor(three));
        QCOMPARE(Form1->StatusBar1->panelText(), baseOpened);
    }

    // While a message box is open, the keys go to the box and no command of the main
    // window runs, even for a key that reaches one of its controls.
    void noShortcutsUnderABox()
    {
        Session session(three);
        QVERIFY(session.started);
        QStringList answered;
        recordAnswers(answered);
        Form1->LabeledEdit2->setText(QStringLiteral("abc"));
        bool boxStillOpen = false;
        kitfixture::whenModalOpens([&](QWidget* box) {
            QWidget* target = kitfixture::keyTarget(box);
            QTest::keyClick(target, Qt::Key_Insert);
            QTest::keyClick(target, Qt::Key_Delete);
            QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
            Form1->LabeledEdit2->setCursorPosition(0);
            QTest::keyClick(Form1->LabeledEdit2, Qt::Key_Delete);
            boxStillOpen = QApplication::activeModalWidget() == box;
            QTest::keyClick(target, Qt::Key_Return);
        });

        click(Form1->BitBtn2); // the empty name's error box

        QVERIFY(boxStillOpen);
        QCOMPARE(answered, QStringList());
        QCOMPARE(Form1->LabeledEdit2->text(), QStringLiteral("bc"));
    }

    void exitCommand_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("\"Выход\"") << false;
        QTest::newRow("\"Файл\", \"Выход\"") << true;
    }

    // Exit closes the table and the main window; the loop ends with status 0.
    void exitCommand()
    {
        QFETCH(bool, fromMenu);
        TableFixture table(three);
        uifixture::WorkingDirectory cwd(table.dir());
        Application application;
        bool active = false;
        bool closed = false;
        QTimer::singleShot(0, qApp, [&] {
            Form1->activateWindow();
            active = QTest::qWaitForWindowActive(Form1);
            if (fromMenu)
                chooseFromMenu(Form1->N5);
            else
                click(Form1->BitBtn5);
            closed = !Form1->isVisible();
            if (!closed)
                Form1->close(); // ends the loop all the same
        });

        QCOMPARE(application.run(), 0);

        QVERIFY(active);
        QVERIFY(closed);
        QVERIFY(!DataModule2->Table1->Active());
    }
};

QTEST_MAIN(CommandsTest)
#include "tst_commands.moc"
