#include "store/Unit2.h"
#include "tests/support/KitFixture.h"
#include "tests/support/UiFixture.h"
#include "ui/kit/Button.h"
#include "ui/kit/DatePicker.h"
#include "ui/kit/Label.h"
#include "ui/kit/LabeledEdit.h"
#include "ui/kit/ListBox.h"
#include "ui/kit/MemoEdit.h"
#include "ui/kit/MessageBoxes.h"
#include "ui/kit/StatusBar.h"
#include "ui/main/Unit1.h"

#include <QtTest>
#include <SQLiteCpp/Database.h>
#include <optional>

using uifixture::baseOpened;
using uifixture::click;
using uifixture::clickName;
using uifixture::listed;
using uifixture::pressOpenBase;
using uifixture::recordView;
using uifixture::Session;

namespace {

// `count` names, not in sorted order, the last one a duplicate of the first.
QStringList names(int count)
{
    QStringList result;
    for (int i = 0; i < count; ++i)
        result << QStringLiteral("Организация %1").arg(count - i);
    if (count > 1)
        result.back() = result.front();
    return result;
}

const QStringList emptyView(6, QString());

QString currentName()
{
    return DataModule2->Table1->Fields[0].AsString();
}

// Where a control sits in the client area, below the menu bar.
QRect clientGeometry(const QWidget* control)
{
    const QPoint origin = Form1->client()->mapTo(Form1, QPoint(0, 0));
    return {control->mapTo(Form1, QPoint(0, 0)) - origin, control->size()};
}

constexpr int labelSlack = 4;

// One line per control: what the layout test compares.
struct Control
{
    const char* name;
    QWidget* widget;
    QRect geometry;
    QString caption;
    int tabOrder; // -1: not in the Tab cycle
    QSize picture = {};
};

QString describe(const Control& c, QRect geometry, const QString& caption, QSize picture)
{
    return uifixture::placed(QLatin1String(c.name), geometry, caption, picture) +
           QStringLiteral(" tab %1").arg(c.tabOrder);
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void layout()
    {
        Session session({});
        QVERIFY(session.started);
        TForm1& f = *Form1;
        const std::vector<Control> controls = {
            {"Label5", f.Label5, {0, 0, 123, 16}, "Прграмма Лорвен", -1},
            {"Label2", f.Label2, {0, 24, 46, 13}, "Записей:", -1},
            {"Label1", f.Label1, {48, 24, 3, 13}, "", -1},
            {"Label3", f.Label3, {80, 24, 54, 13}, "Запись №:", -1},
            {"Label4", f.Label4, {139, 24, 3, 13}, "", -1},
            {"LabeledEdit1.label", f.LabeledEdit1->label(), {0, 40, 92, 13}, "Назнание фирмы:", -1},
            {"LabeledEdit1", f.LabeledEdit1, {0, 56, 329, 21}, "", 0},
            {"LabeledEdit2.label", f.LabeledEdit2->label(), {0, 80, 34, 13}, "Адрес:", -1},
            {"LabeledEdit2", f.LabeledEdit2, {0, 96, 329, 21}, "", 2},
            {"Label7", f.Label7, {0, 128, 59, 13}, "Реквизиты:", -1},
            {"Memo1", f.Memo1, {0, 144, 329, 81}, "", 12},
            {"LabeledEdit4.label", f.LabeledEdit4->label(), {0, 232, 65, 13}, "Телефон №1", -1},
            {"LabeledEdit4", f.LabeledEdit4, {0, 248, 321, 21}, "", 4},
            {"LabeledEdit3.label", f.LabeledEdit3->label(), {0, 272, 65, 13}, "Телефон №2", -1},
            {"LabeledEdit3", f.LabeledEdit3, {0, 288, 321, 21}, "", 3},
            {"Label8", f.Label8, {0, 320, 66, 13}, "Примечания:", -1},
            {"Memo2", f.Memo2, {0, 336, 329, 49}, "", 13},
            {"BitBtn1", f.BitBtn1, {360, 16, 99, 25}, "Открыть базу", 5, {16, 16}},
            {"BitBtn8", f.BitBtn8, {360, 48, 97, 25}, "Добавить", 16, {19, 19}},
            {"BitBtn2", f.BitBtn2, {360, 80, 99, 25}, "Добавить", 6, {21, 21}},
            {"BitBtn3", f.BitBtn3, {360, 112, 99, 25}, "Удалить", 7, {21, 18}},
            {"BitBtn4", f.BitBtn4, {360, 144, 99, 25}, "Сохранить", 8, {18, 18}},
            {"BitBtn6", f.BitBtn6, {360, 176, 99, 25}, "Поиск", 11, {18, 19}},
            {"BitBtn7", f.BitBtn7, {360, 208, 99, 25}, "Очистить", 15, {19, 19}},
            {"Label9", f.Label9, {368, 240, 45, 13}, "Сегодня:", -1},
            {"DateTimePicker1", f.DateTimePicker1, {368, 256, 89, 21}, "", 14},
            {"Label6", f.Label6, {464, 0, 108, 13}, "Список организаций:", -1},
            {"ListBox1", f.ListBox1, {464, 16, 209, 329}, "", 1},
            {"BitBtn5", f.BitBtn5, {592, 360, 83, 25}, "Выход", 10, {18, 19}},
            {"StatusBar1", f.StatusBar1, {0, 385, 675, 19}, "", -1},
        };

        for (const Control& c : controls) {
            QRect geometry = clientGeometry(c.widget);
            QString caption;
            QSize picture;
            if (const auto* label = qobject_cast<QLabel*>(c.widget)) {
                caption = label->text();
                // A label sizes itself to its caption. The substitute face for "MS Sans
                // Serif" may take a few pixels more than the width laid out, never more.
                if (std::abs(geometry.width() - c.geometry.width()) <= labelSlack)
                    geometry.setWidth(c.geometry.width());
            } else if (const auto* button = qobject_cast<QAbstractButton*>(c.widget)) {
                caption = button->text();
                picture = button->iconSize();
            }
            QCOMPARE(describe(c, geometry, caption, picture),
                     describe(c, c.geometry, c.caption, c.picture));
            const int pixels = c.widget == f.Label5 ? 13 : 11;
            if (c.widget != f.StatusBar1)
                QCOMPARE(c.widget->font().pixelSize(), pixels);
        }
        QVERIFY(f.Label5->font().bold());
        QCOMPARE(f.Label5->palette().color(QPalette::WindowText), QColor(0, 0, 128));

        QCOMPARE(f.windowTitle(), QStringLiteral("Прога для ... v 1.0b"));
        QVERIFY(!f.windowIcon().isNull());
        QCOMPARE(f.pos(), QPoint(241, 138));
        QCOMPARE(f.clientSize(), QSize(675, 404));
        QCOMPARE(f.minimumSize(), f.maximumSize());

        // Tab from the name edit visits the cycle in order and comes back to the start.
        std::vector<const Control*> cycle;
        for (const Control& c : controls) {
            if (c.tabOrder >= 0)
                cycle.push_back(&c);
        }
        std::sort(cycle.begin(), cycle.end(),
                  [](const Control* a, const Control* b) { return a->tabOrder < b->tabOrder; });
        cycle.push_back(cycle.front());
        f.LabeledEdit1->setFocus();
        QString visited = QLatin1String(cycle.front()->name);
        QString expected = visited;
        for (std::size_t i = 1; i < cycle.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const QWidget* focused = QApplication::focusWidget();
            const auto at = std::find_if(controls.begin(), controls.end(), [&](const Control& c) {
                return c.widget == focused || c.widget->isAncestorOf(focused);
            });
            visited += u' ' + QLatin1String(at == controls.end() ? "?" : at->name);
            expected += u' ' + QLatin1String(cycle[i]->name);
        }
        QCOMPARE(visited, expected);
    }

    void openBase_data()
    {
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<QString>("status");
        QTest::newRow("empty table") << QStringList() << pressOpenBase;
        QTest::newRow("one record") << QStringList{QStringLiteral("ООО Ромашка")} << baseOpened;
        QTest::newRow("many records, unsorted, a duplicate") << names(31) << baseOpened;
    }

    void openBase()
    {
        QFETCH(QStringList, table);
        QFETCH(QString, status);
        Session session(table);
        QVERIFY(session.started);
        // Show a record first: open base must empty the view and leave Label4 alone.
        Form1->ListBox1->setFocus();
        QTest::keyClick(Form1->ListBox1, Qt::Key_Backspace);
        QCOMPARE(Form1->Label4->caption(), QStringLiteral("0"));

        click(Form1->BitBtn1);

        QCOMPARE(listed(), table);
        QCOMPARE(Form1->ListBox1->itemIndex(), -1);
        QCOMPARE(reccount, table.size());
        QCOMPARE(Form1->Label1->caption(), QString::number(table.size()));
        QCOMPARE(Form1->Label4->caption(), QStringLiteral("0"));
        QCOMPARE(recordView(), emptyView);
        QCOMPARE(Form1->StatusBar1->panelText(), status);
        QCOMPARE(currentName(), table.isEmpty() ? QString() : table.back());
    }

    void select_data()
    {
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<bool>("listFirst"); // open base before choosing
        QTest::addColumn<int>("key");        // 0: a mouse click on the first name
        QTest::addColumn<int>("record");     // -1: no record
        QTest::addColumn<QString>("number");
        QTest::newRow("Backspace in the empty list: the first record")
            << names(3) << false << int(Qt::Key_Backspace) << 0 << "0";
        QTest::newRow("Backspace on an empty table: nothing shown")
            << QStringList() << false << int(Qt::Key_Backspace) << -1 << "0";
        QTest::newRow("click on the first name") << names(3) << true << 0 << 0 << "1";
        QTest::newRow("End: the last name") << names(30) << true << int(Qt::Key_End) << 29 << "30";
    }

    void select()
    {
        QFETCH(QStringList, table);
        QFETCH(bool, listFirst);
        QFETCH(int, key);
        QFETCH(int, record);
        QFETCH(QString, number);
        Session session(table);
        QVERIFY(session.started);
        if (listFirst)
            click(Form1->BitBtn1);

        if (key == 0) {
            clickName(0);
        } else {
            Form1->ListBox1->setFocus();
            QTest::keyClick(Form1->ListBox1, Qt::Key(key));
        }

        QCOMPARE(Form1->Label4->caption(), number);
        // The telephones cross: Tel1 shows in LabeledEdit4, Tel2 in LabeledEdit3.
        QCOMPARE(recordView(), record < 0 ? emptyView : recordFor(table[record]));
        QCOMPARE(currentName(), record < 0 ? QString() : table[record]);
    }

    void clearing_data()
    {
        QTest::addColumn<bool>("clearButton"); // false: clearall
        QTest::newRow("clearall") << false;
        QTest::newRow("\"Очистить\" keeps the list and the selection") << true;
    }

    void clearing()
    {
        QFETCH(bool, clearButton);
        const QStringList table = names(3);
        Session session(table);
        QVERIFY(session.started);
        click(Form1->BitBtn1);
        clickName(1);
        QCOMPARE(recordView(), recordFor(table[1]));

        if (clearButton)
            click(Form1->BitBtn7);
        else
            Form1->clearall();

        QCOMPARE(recordView(), emptyView);
        QCOMPARE(listed(), clearButton ? table : QStringList());
        QCOMPARE(Form1->ListBox1->itemIndex(), clearButton ? 1 : -1);
        QCOMPARE(reccount, 3);
        QCOMPARE(Form1->Label1->caption(), QStringLiteral("3"));
        QCOMPARE(Form1->Label4->caption(), QStringLiteral("2"));
        QCOMPARE(Form1->StatusBar1->panelText(), baseOpened);
        QCOMPARE(currentName(), table[1]);
    }

    // The names read back whole through the list's items, and the typed search finds each
    // by its beginning, letter case ignored; a leading U+FEFF belongs to its name.
    void namesAtABlockBoundary()
    {
        const QStringList table = uifixture::namesAtABlockBoundary();
        Session session(table);
        QVERIFY(session.started);
        click(Form1->BitBtn1);
        QCOMPARE(listed(), table);

        std::int64_t now = 0;
        Form1->ListBox1->setClock([&now] { return now; });
        Form1->ListBox1->setFocus();
        const QList<QPair<QString, int>> typed = {{QStringLiteral("л"), 260},
                                                  {QStringLiteral("ноль"), 258},
                                                  {QString::fromUtf8("😀 у"), 259},
                                                  {QStringLiteral("яюю"), 255}};
        for (const auto& [typing, position] : typed) {
            now += 500;
            kitfixture::typeScript(Form1->ListBox1, typing);
            QCOMPARE(Form1->ListBox1->itemIndex(), position);
            QCOMPARE(Form1->LabeledEdit1->text(), table[position]);
        }
    }

    // Another copy of the program saves and then holds the file locked while this one
    // reads the names: open base ends at the first read that reaches the file (the names
    // come in blocks), with the names read so far and the full count, and the error report
    // shows the engine's message with the file it concerns.
    void failureWhileListing()
    {
        const QStringList table = names(600);
        Session session(table);
        QVERIFY(session.started);
        std::optional<SQLite::Database> other;
        QString lockFailure;
        connect(Form1->ListBox1->model(), &QAbstractItemModel::rowsInserted, this, [&] {
            if (other || Form1->ListBox1->count() != 2)
                return;
            try {
                other.emplace(session.table.path().toStdString(), SQLite::OPEN_READWRITE);
                other->exec(R"(UPDATE "table" SET Prim = 'changed' WHERE rowid = 1)");
                other->exec("BEGIN EXCLUSIVE");
            } catch (const std::exception& failure) {
                lockFailure = QString::fromUtf8(failure.what());
            }
        });
        kitfixture::ShownBox report;
        kitfixture::whenModalOpens([&](QWidget* box) {
            report = kitfixture::readBox(box);
            QTest::keyClick(box, Qt::Key_Return);
        });

        click(Form1->BitBtn1);
        other.reset();

        QCOMPARE(lockFailure, QString());
        QCOMPARE(report.caption, kit::applicationTitle());
        QCOMPARE(report.text, QStringLiteral("database is locked\nFile: ") +
                                  QDir::toNativeSeparators(session.table.path()) + u'.');
        const qsizetype read = listed().size();
        QVERIFY2(read >= 2 && read < table.size(), QByteArray::number(read));
        QCOMPARE(listed(), table.mid(0, read));
        QCOMPARE(reccount, 600);
        QCOMPARE(Form1->Label1->caption(), QStringLiteral("600"));
        QCOMPARE(Form1->StatusBar1->panelText(), baseOpened);
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
