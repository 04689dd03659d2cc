// The desk's import page, driven by clicks: a file chosen, read off the interface thread, its
// columns' fields shown and chosen over a preview, its problems told by row, and its records
// loaded after a backup, all or none.

#include "desk/ImportPage.h"
#include "registry/core/Progress.h"
#include "registry/exchange/ImportSource.h"
#include "tests/desk/DeskFixture.h"
#include "tests/support/ToolFixture.h"
#include "tests/support/WorkbookFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace toolfixture;
using workbookfixture::writeOds;
using workbookfixture::writeWithOpenpyxl;

namespace {

const QString kTitle = QStringLiteral("Загрузить из таблицы");

// The page's widgets, as a user sees them.
struct ImportView
{
    explicit ImportView(DeskFixture& fixture)
        : page(fixture.page<ImportPage>(kTitle)),
          choose(page.findChild<QPushButton*>(QStringLiteral("chooseFile"))),
          load(page.findChild<QPushButton*>(QStringLiteral("load"))),
          preview(page.findChild<QTableWidget*>(QStringLiteral("preview"))),
          count(page.findChild<QLabel*>(QStringLiteral("count"))),
          problems(page.findChild<QListWidget*>(QStringLiteral("problems"))),
          panel(page.findChild<TaskPanel*>())
    {
        if (!choose || !load || !preview || !count || !problems || !panel) {
            qFatal("the import page lacks a widget");
        }
    }

    QComboBox* field(int column) const
    {
        return qobject_cast<QComboBox*>(preview->cellWidget(0, column));
    }
    QStringList fields() const
    {
        QStringList chosen;
        for (int column = 0; column < preview->columnCount(); ++column) {
            chosen << field(column)->currentText();
        }
        return chosen;
    }
    QStringList problemList() const
    {
        QStringList texts;
        for (int item = 0; item < problems->count(); ++item) {
            texts << problems->item(item)->text();
        }
        return texts;
    }

    ImportPage& page;
    QPushButton* choose;
    QPushButton* load;
    QTableWidget* preview;
    QLabel* count;
    QListWidget* problems;
    TaskPanel* panel;
};

// Chooses the file through the page's button and waits for it to be read.
bool open(DeskFixture& fixture, ImportView& view, const QString& file)
{
    fixture.chosenFiles << file;
    return DeskFixture::click(*view.choose) && DeskFixture::waitFor(*view.panel);
}

// Picks an item of a list as a user does: the list opened by a click, walked by the arrow keys
// to the item, taken with Enter.
void pick(QComboBox* combo, const QString& text)
{
    const int wanted = combo->findText(text);
    QVERIFY2(wanted >= 0, qPrintable(text));
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* list = combo->view();
    QTRY_VERIFY(list->isVisible());
    while (list->currentIndex().row() != wanted) {
        QTest::keyClick(list, list->currentIndex().row() < wanted ? Qt::Key_Down : Qt::Key_Up);
    }
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
}

// Picks a field for a column, as pick does.
void chooseField(QComboBox* combo, const QString& text)
{
    pick(combo, text);
    QCOMPARE(combo->currentText(), text);
}

QStringList itemsOf(const QComboBox* combo)
{
    QStringList items;
    for (int item = 0; item < combo->count(); ++item) {
        items << combo->itemText(item);
    }
    return items;
}

// Clicks a check box where a user does: on its box, at its left, not at the middle of a row
// that it may stretch across.
void tick(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

} // namespace

class TestDeskImport : public QObject
{
    Q_OBJECT

private slots:
    void loadsAWorkbookCellByCell_data();
    void loadsAWorkbookCellByCell();
    void loadsWhatTheUserMapped();
    void loadsASecondFileAfterAFirst();
    void aFieldNamedTwiceIsChosenForTheFirstColumnOnly();
    void theLastFieldsAreOfferedForTheSameHeader();
    void showsProblemsByRowAndWritesNothing();
    void mendsTheRowsTheClerkChoosesTo();
    void rowsTheRegistryHoldsAreListedAndSkipped_data();
    void rowsTheRegistryHoldsAreListedAndSkipped();
    void refusesAFileItCannotRead();
    void offersTheSheetWhereSeveralHoldData();
    void theHeaderRowIsFoundAndMayBeChosen();
    void columnsOfNoFieldMayGoToTheNotes();
    void saysWhichRowsTheSheetHides();
    void refusesAnOldBinaryWorkbookSayingWhy();
    void thePreviewLaysOutOnlyWhatItShows();
    void cancelLeavesTheTableAsItWas();
    void cancelAfterTheLastRecordLeavesTheTableAsItWas();
};

void TestDeskImport::loadsAWorkbookCellByCell_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("XLSX by openpyxl") << "in.xlsx";
    QTest::newRow("ODS") << "in.ods";
}

// Columns in another order than the table's, named by caption and title, one naming no field;
// a telephone typed as a number, a note of two lines, a row with empty cells.
void TestDeskImport::loadsAWorkbookCellByCell()
{
    QFETCH(QString, file);
    DeskFixture fixture;
    const QList<Row> before{row("ООО Было", "ул. Старая, 2")};
    writeTable(fixture.tablePath(), before);
    const QString path = fixture.path(file);
    if (file.endsWith(u".xlsx")) {
        writeWithOpenpyxl(path, "ws.append(['Телефон №1', 'Адрес', 'Назнание фирмы:', 'Заметка', "
                                "'Примечания'])\n"
                                "ws.append([84951234567, 'ул. Мира, 1', 'ООО «Ромашка»', 'x', "
                                "'первая\\nвторая'])\n"
                                "ws.append([None, 'пр. Ленина, 5', 'ЗАО <Вектор>'])\n");
    } else {
        writeOds(path, {{"Телефон №1", "Адрес", "Назнание фирмы:", "Заметка", "Примечания"},
                        {"84951234567", "ул. Мира, 1", "ООО «Ромашка»", "x", "первая\nвторая"},
                        {"", "пр. Ленина, 5", "ЗАО <Вектор>"}});
    }
    ImportView view(fixture);
    QSignalSpy changed(&fixture.desk(), &Desk::registryChanged);

    QVERIFY(open(fixture, view, path));
    QCOMPARE(view.fields(),
             (QStringList{"Телефон 1", "Адрес", "Название фирмы", "не загружать", "Примечания"}));
    QCOMPARE(view.preview->rowCount(), 3);
    QCOMPARE(view.preview->verticalHeaderItem(1)->text(), "2");
    QCOMPARE(view.preview->item(1, 2)->text(), "ООО «Ромашка»");
    QCOMPARE(view.preview->item(2, 2)->text(), "ЗАО <Вектор>");
    QCOMPARE(view.count->text(), "Записей к добавлению: 2");
    QCOMPARE(view.problemList(), QStringList());
    QVERIFY(view.load->isEnabled());
    QCOMPARE(readRows(fixture.tablePath()), before);

    QVERIFY(DeskFixture::click(*view.load));
    QVERIFY(DeskFixture::waitFor(*view.panel));
    QVERIFY2(view.panel->succeeded(), qPrintable(view.panel->message()));
    QCOMPARE(readRows(fixture.tablePath()),
             (before + QList<Row>{row("ООО «Ромашка»", "ул. Мира, 1", "", "84951234567", "",
                                      "первая\r\nвторая"),
                                  row("ЗАО <Вектор>", "пр. Ленина, 5")}));
    QCOMPARE(changed.count(), 1);
    // The backup holds the table as it was, and the outcome says where it is.
    const QDir backups(fixture.path("registry/backups"));
    const QStringList made = backups.entryList({"*.db"}, QDir::Files);
    QCOMPARE(made.size(), 1);
    QCOMPARE(readRows(backups.filePath(made.first())), before);
    QVERIFY2(view.panel->message().startsWith("Добавлено записей: 2.") &&
                 view.panel->message().contains(
                     QDir::toNativeSeparators(backups.filePath(made.first()))),
             qPrintable(view.panel->message()));
    // The same file again would double its records.
    QVERIFY(!view.load->isEnabled());
}

// No column names a field: nothing to load until the user chooses; a field chosen for a second
// column leaves the first.
void TestDeskImport::loadsWhatTheUserMapped()
{
    DeskFixture fixture;
    writeTable(fixture.tablePath(), {});
    writeFile(fixture.path("in.csv"),
              "Контора;Город;Номер\r\nООО Альфа;Тверь;111\r\nООО Бета;Псков;222\r\n");
    ImportView view(fixture);
    QVERIFY(open(fixture, view, fixture.path("in.csv")));
    QCOMPARE(view.fields(), (QStringList{"не загружать", "не загружать", "не загружать"}));
    QVERIFY(!view.load->isEnabled());

    chooseField(view.field(1), "Название фирмы");
    chooseField(view.field(0), "Название фирмы");
    chooseField(view.field(2), "Телефон 2");
    QCOMPARE(view.fields(), (QStringList{"Название фирмы", "не загружать", "Телефон 2"}));
    QVERIFY(view.load->isEnabled());

    QVERIFY(DeskFixture::click(*view.load));
    QVERIFY(DeskFixture::waitFor(*view.panel));
    QVERIFY2(view.panel->succeeded(), qPrintable(view.panel->message()));
    QCOMPARE(readRows(fixture.tablePath()),
             (QList<Row>{row("ООО Альфа", "", "", "", "111"), row("ООО Бета", "", "", "", "222")}));
}

// The guard against loading one file twice is the file's own: the next file loads.
void TestDeskImport::loadsASecondFileAfterAFirst()
{
    DeskFixture fixture;
    writeTable(fixture.tablePath(), {});
    writeFile(fixture.path("first.csv"), "Name\r\nООО Альфа\r\n");
    writeFile(fixture.path("second.csv"), "Name\r\nООО Бета\r\n");
    ImportView view(fixture);
    for (const char* file : {"first.csv", "second.csv"}) {
        QVERIFY(open(fixture, view, fixture.path(file)));
        QVERIFY2(DeskFixture::click(*view.load), file);
        QVERIFY(DeskFixture::waitFor(*view.panel));
        QVERIFY2(view.panel->succeeded(), qPrintable(view.panel->message()));
    }
    QCOMPARE(readRows(fixture.tablePath()), (QList<Row>{row("ООО Альфа"), row("ООО Бета")}));
}

// Two titles naming one field: the first column is chosen for it, the second is not loaded, so
// that loading can start at once.
void TestDeskImport::aFieldNamedTwiceIsChosenForTheFirstColumnOnly()
{
    DeskFixture fixture;
    writeTable(fixture.tablePath(), {});
    writeFile(fixture.path("in.csv"), "Name;Tel1;Название фирмы\r\nООО Альфа;111;Альфа\r\n");
    ImportView view(fixture);
    QVERIFY(open(fixture, view, fixture.path("in.csv")));
    QCOMPARE(view.fields(), (QStringList{"Название фирмы", "Телефон 1", "не загружать"}));
    QVERIFY(view.load->isEnabled());
    QVERIFY(DeskFixture::click(*view.load));
    QVERIFY(DeskFixture::waitFor(*view.panel));
    QVERIFY2(view.panel->succeeded(), qPrintable(view.panel->message()));
    QCOMPARE(readRows(fixture.tablePath()), QList<Row>{row("ООО Альфа", "", "", "111")});
}

// The fields chosen for a header come back for the next file with that header, in the desk's
// settings, and load; a header that differs by one title gets the header's own suggestion.
void TestDeskImport::theLastFieldsAreOfferedForTheSameHeader()
{
    DeskFixture fixture;
    writeTable(fixture.tablePath(), {});
    writeFile(fixture.path("a.csv"), "Контора;Город;Tel1\r\nООО Альфа;Тверь;111\r\n");
    writeFile(fixture.path("b.csv"), "Контора;Город;Tel1\r\nООО Бета;Псков;222\r\n");
    writeFile(fixture.path("c.csv"), "Контора;Город;Tel2\r\nООО Гамма;Омск;333\r\n");
    ImportView view(fixture);
    auto* remembered = view.page.findChild<QLabel*>(QStringLiteral("remembered"));
    QVERIFY(remembered);
    QVERIFY(open(fixture, view, fixture.path("a.csv")));
    QCOMPARE(view.fields(), (QStringList{"не загружать", "не загружать", "Телефон 1"}));
    QVERIFY(!remembered->isVisible());
    chooseField(view.field(0), "Название фирмы");
    chooseField(view.field(1), "Адрес");
    chooseField(view.field(2), "не загружать");

    QVERIFY(open(fixture, view, fixture.path("c.csv")));
    QCOMPARE(view.fields(), (QStringList{"не загружать", "не загружать", "Телефон 2"}));
    QVERIFY(!remembered->isVisible());

    QVERIFY(open(fixture, view, fixture.path("b.csv")));
    QCOMPARE(view.fields(), (QStringList{"Название фирмы", "Адрес", "не загружать"}));
    QVERIFY(remembered->isVisible());
    QTest::mouseClick(view.load, Qt::LeftButton);
    QVERIFY(DeskFixture::waitFor(*view.panel));
    QVERIFY2(view.panel->succeeded(), qPrintable(view.panel->message()));
    QCOMPARE(readRows(fixture.tablePath()), QList<Row>{row("ООО Бета", "Псков")});
    // Kept in the settings file, not only in the page.
    QSettings kept(fixture.path("launcher.ini"), QSettings::IniFormat);
    kept.beginGroup("importFields");
    QCOMPARE(kept.childKeys().size(), 1);
    QCOMPARE(kept.value(kept.childKeys().front()).toStringList(), (QStringList{"0", "1", ""}));
}

// Every row an import would refuse is listed by its line, as the chosen fields judge it; loading
// stays off while any is left.
void TestDeskImport::showsProblemsByRowAndWritesNothing()
{
    DeskFixture fixture;
    writeTable(fixture.tablePath(), {row("ООО Было")});
    const QByteArray table = readFile(fixture.tablePath());
    writeFile(fixture.path("in.csv"),
              "Name;Rek;Tel1\r\n"
              "\"ООО\r\nРомашка\";реквизиты;1\r\n" + // lines 2-3: a break in a name
                  QString(51, u'Я').toUtf8() +
                  ";;\r\n" +                                 // line 4: a name too long
                  "ООО Узкое;x\r\n"                          // line 5: a cell short
                  "ООО Мемо;\"a\r\nb\";\"1\r\n2\"\r\n"       // lines 6-8: a break in a telephone
                  "ООО Широкое;x;1;\"лишнее\r\nполе\"\r\n"); // lines 9-10: a cell too many
    ImportView view(fixture);
    QVERIFY(open(fixture, view, fixture.path("in.csv")));
    QCOMPARE(view.count->text(), "Записей к добавлению: 5");
    QCOMPARE(view.problemList(),
             (QStringList{"Строка 2: Name holds a line break; only Rek and Prim may",
                          "Строка 4: Name has 51 characters; the table holds at most 50",
                          "Строка 5: 2 field(s) where the header has 3",
                          "Строка 7: Tel1 holds a line break; only Rek and Prim may",
                          "Строка 9: 4 field(s) where the header has 3"}));
    QVERIFY(!view.load->isEnabled());

    // A memo takes line breaks; a column not loaded brings none of its problems.
    chooseField(view.field(0), "не загружать");
    chooseField(view.field(2), "Примечания");
    QCOMPARE(view.problemList(), (QStringList{"Строка 5: 2 field(s) where the header has 3",
                                              "Строка 9: 4 field(s) where the header has 3"}));
    QVERIFY(!view.load->isEnabled());
    QTest::mouseClick(view.load, Qt::LeftButton); // a click on it does nothing
    QVERIFY(!view.panel->isRunning());
    QCOMPARE(readFile(fixture.tablePath()), table);
    QVERIFY(!QFileInfo::exists(fixture.path("registry/backups")));
}

// Rows refused for a long value or a line break in a one-line field: each mend is offered
// where it would help, and the load takes the rows mended as the preview judged them.
void TestDeskImport::mendsTheRowsTheClerkChoosesTo()
{
    DeskFixture fixture;
    writeTable(fixture.tablePath(), {});
    // 49 letters and a character outside the BMP make 50 characters in 51 UTF-16 units.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    writeFile(fixture.path("in.csv"), "Name;Tel1;Prim\r\n" +
                                          (QString(49, u'Я') + emoji + "ЮЭ").toUtf8() +
                                          ";1;\r\n"
                                          "\"ООО\r\nРомашка\";\"2\n3\";\"a\nb\"\r\n");
    ImportView view(fixture);
    auto* spaces = view.page.findChild<QCheckBox*>(QStringLiteral("spaceLineBreaks"));
    auto* cut = view.page.findChild<QCheckBox*>(QStringLiteral("cutLong"));
    QVERIFY(spaces && cut);
    QVERIFY(open(fixture, view, fixture.path("in.csv")));
    QCOMPARE(view.problemList(),
             (QStringList{"Строка 2: Name has 52 characters; the table holds at most 50",
                          "Строка 3: Name holds a line break; only Rek and Prim may",
                          "Строка 4: Tel1 holds a line break; only Rek and Prim may"}));
    QVERIFY(spaces->isVisible() && cut->isVisible());
    QVERIFY(!view.load->isEnabled());

    tick(spaces);
    QVERIFY(spaces->isChecked());
    QCOMPARE(view.problemList(),
             QStringList{"Строка 2: Name has 52 characters; the table holds at most 50"});
    QVERIFY(!view.load->isEnabled());
    tick(cut);
    QCOMPARE(view.problemList(), QStringList());
    QVERIFY(view.load->isEnabled());

    QTest::mouseClick(view.load, Qt::LeftButton);
    QVERIFY(DeskFixture::waitFor(*view.panel));
    QVERIFY2(view.panel->succeeded(), qPrintable(view.panel->message()));
    QCOMPARE(readRows(fixture.tablePath()),
             (QList<Row>{row(QString(49, u'Я') + emoji, "", "", "1"),
                         row("ООО Ромашка", "", "", "2 3", "", "a\r\nb")}));
}

void TestDeskImport::rowsTheRegistryHoldsAreListedAndSkipped_data()
{
    QTest::addColumn<bool>("skip");
    QTest::newRow("skipped, as offered") << true;
    QTest::newRow("loaded all the same") << false;
}

// Rows that are firms the registry holds, by the keys the duplicates are found by (the INN, and
// the KPP where both have one; a telephone however written; the name without its legal form
// at the same address), are listed before anything is written, and skipped unless the clerk
// says otherwise; a branch with another KPP is a firm of its own.
void TestDeskImport::rowsTheRegistryHoldsAreListedAndSkipped()
{
    QFETCH(bool, skip);
    DeskFixture fixture;
    const QList<Row> before{row("ООО «Ромашка»", "ул. Мира, 1", "ИНН 7707083894\r\nКПП 773601001"),
                            row("ЗАО Вектор", "пр. Ленина, 5", "", "8 (812) 555-66-77"),
                            row("ООО Альфа", "Тверь, ул. Советская, 3")};
    writeTable(fixture.tablePath(), before);
    writeFile(fixture.path("in.csv"), "Name;Adress;Rek;Tel1\r\n"
                                      "\"Ромашка, ООО\";Москва;ИНН 7707083894;\r\n"
                                      "Вектор-М;;;+7 812 5556677\r\n"
                                      "альфа;тверь ул советская 3;;\r\n"
                                      "Ромашка, филиал;;\"ИНН 7707083894\r\nКПП 773602002\";\r\n"
                                      "ООО Новая;ул. Мира, 1;;\r\n");
    ImportView view(fixture);
    auto* found = view.page.findChild<QListWidget*>(QStringLiteral("duplicates"));
    auto* skipping = view.page.findChild<QCheckBox*>(QStringLiteral("skipDuplicates"));
    QVERIFY(found && skipping);
    QVERIFY(open(fixture, view, fixture.path("in.csv")));
    QVERIFY(!found->isVisible());

    QTest::mouseClick(view.load, Qt::LeftButton);
    QVERIFY(DeskFixture::waitFor(*view.panel));
    QVERIFY2(view.panel->succeeded(), qPrintable(view.panel->message()));
    QStringList listed;
    for (int item = 0; item < found->count(); ++item) {
        listed << found->item(item)->text();
    }
    QCOMPARE(listed,
             (QStringList{
                 "Строка 2: «Ромашка, ООО» — запись 1 «ООО «Ромашка»», тот же ИНН 7707083894",
                 "Строка 3: «Вектор-М» — запись 2 «ЗАО Вектор», тот же телефон +78125556677",
                 "Строка 4: «альфа» — запись 3 «ООО Альфа», то же название по тому же адресу"}));
    QVERIFY(found->isVisible() && skipping->isVisible() && skipping->isChecked());
    QCOMPARE(readRows(fixture.tablePath()), before);
    QVERIFY(!QFileInfo::exists(fixture.path("registry/backups")));

    if (!skip) {
        tick(skipping);
        QVERIFY(!skipping->isChecked());
    }
    QVERIFY(view.load->isEnabled());
    QTest::mouseClick(view.load, Qt::LeftButton);
    QVERIFY(DeskFixture::waitFor(*view.panel));
    QVERIFY2(view.panel->succeeded(), qPrintable(view.panel->message()));
    QList<Row> added{row("Ромашка, филиал", "", "ИНН 7707083894\r\nКПП 773602002"),
                     row("ООО Новая", "ул. Мира, 1")};
    if (!skip) {
        added = QList<Row>{row("Ромашка, ООО", "Москва", "ИНН 7707083894"),
                           row("Вектор-М", "", "", "+7 812 5556677"),
                           row("альфа", "тверь ул советская 3")} +
                added;
    }
    QCOMPARE(readRows(fixture.tablePath()), before + added);
    QVERIFY2(view.panel->message().startsWith(
                 skip ? "Добавлено записей: 2. Пропущено строк, которые уже есть в реестре: 3."
                      : "Добавлено записей: 5.\n"),
             qPrintable(view.panel->message()));
}

void TestDeskImport::refusesAFileItCannotRead()
{
    DeskFixture fixture;
    writeTable(fixture.tablePath(), {});
    writeFile(fixture.path("in.xlsx"), "Name\r\nООО Альфа\r\n");
    ImportView view(fixture);
    QVERIFY(open(fixture, view, fixture.path("in.xlsx")));
    QVERIFY(!view.panel->succeeded());
    QVERIFY2(view.panel->message().contains("is named as a workbook but is no zip archive"),
             qPrintable(view.panel->message()));
    QVERIFY(!view.preview->isVisible());
    QVERIFY(!view.load->isEnabled());
}

// An old binary workbook is offered among the tables, so that a clerk who has one learns why
// it is not read and what to do, rather than not finding it in the dialog.
void TestDeskImport::refusesAnOldBinaryWorkbookSayingWhy()
{
    DeskFixture fixture;
    writeTable(fixture.tablePath(), {});
    writeFile(fixture.path("in.xls"),
              QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(504, '\0'));
    ImportView view(fixture);
    QVERIFY(open(fixture, view, fixture.path("in.xls")));
    const QString tables = fixture.openFilters.value(0).section(u')', 0, 0);
    QVERIFY2(tables.startsWith("Таблицы (") &&
                 tables.section(u'(', 1).split(u' ').contains("*.xls"),
             qPrintable(fixture.openFilters.value(0)));
    QVERIFY(!view.panel->succeeded());
    QVERIFY2(view.panel->message().contains("it is an old binary (XLS) or a password-protected "
                                            "workbook, which is not read; save it as XLSX or ODS"),
             qPrintable(view.panel->message()));
    QVERIFY(!view.preview->isVisible());
    QVERIFY(!view.load->isEnabled());
}

// A file of many columns and a value of a million characters: the preview lays out its first
// columns, each cell a short part of its value, the whole on a click; the columns past them
// are not loaded, and the value goes in whole.
void TestDeskImport::thePreviewLaysOutOnlyWhatItShows()
{
    DeskFixture fixture;
    writeTable(fixture.tablePath(), {});
    constexpr int kColumns = 300;
    const int shown = ImportPage::kPreviewColumns;
    QStringList header{"Name", "Prim"};
    QStringList values{"ООО Альфа", QString(1000000, u'ж')};
    for (int column = 3; column <= kColumns; ++column) {
        header << QStringLiteral("Столбец %1").arg(column);
        values << QString::number(column);
    }
    header[kColumns - 1] = "Tel1"; // named, but past what is shown
    writeFile(fixture.path("in.csv"), (header.join(u';') + "\r\n" + values.join(u';') + "\r\n" +
                                       "ООО Бета" + QString(kColumns - 1, u';') + "\r\n")
                                          .toUtf8());
    ImportView view(fixture);
    auto* columnsLeft = view.page.findChild<QLabel*>(QStringLiteral("columnsLeft"));
    auto* cell = view.page.findChild<QPlainTextEdit*>(QStringLiteral("cell"));
    QVERIFY(columnsLeft && cell);
    QVERIFY(open(fixture, view, fixture.path("in.csv")));
    QCOMPARE(view.preview->columnCount(), shown);
    QCOMPARE(view.preview->findChildren<QComboBox*>().size(), shown);
    QVERIFY(columnsLeft->isVisible());
    QCOMPARE(columnsLeft->text(),
             QStringLiteral("Показаны столбцы 1–%1 из %2; остальные столбцы не загружаются.")
                 .arg(shown)
                 .arg(kColumns));
    QTableWidgetItem* memo = view.preview->item(1, 1);
    QCOMPARE(memo->text(), QString(ImportPage::kCellCharacters, u'ж') + u'…');
    QCOMPARE(memo->toolTip(), QString(ImportPage::kTooltipCharacters, u'ж') + u'…');
    QCOMPARE(view.preview->item(1, 0)->toolTip(), QString());

    const QRect at = view.preview->visualItemRect(memo);
    QTest::mouseClick(view.preview->viewport(), Qt::LeftButton, {}, at.center());
    QVERIFY(cell->toPlainText().startsWith(QString(ImportPage::kDetailCharacters, u'ж') +
                                           "\n…показаны первые 100000 символов из 1000000."));

    QTest::mouseClick(view.load, Qt::LeftButton);
    QVERIFY(DeskFixture::waitFor(*view.panel));
    QVERIFY2(view.panel->succeeded(), qPrintable(view.panel->message()));
    QCOMPARE(
        readRows(fixture.tablePath()),
        (QList<Row>{row("ООО Альфа", "", "", "", "", QString(1000000, u'ж')), row("ООО Бета")}));
}

// Data on two sheets behind an instructions sheet: the clerk chooses the sheet, none is
// dropped unsaid, and the load takes the sheet chosen.
void TestDeskImport::offersTheSheetWhereSeveralHoldData()
{
    DeskFixture fixture;
    writeTable(fixture.tablePath(), {});
    writeWithOpenpyxl(fixture.path("in.xlsx"), "ws.title = 'Инструкция'\n"
                                               "ws.append(['Заполните листы по городам'])\n"
                                               "moscow = wb.create_sheet('Москва')\n"
                                               "moscow.append(['Наименование', 'Адрес'])\n"
                                               "moscow.append(['ООО Альфа', 'ул. Тверская, 1'])\n"
                                               "tver = wb.create_sheet('Тверь')\n"
                                               "tver.append(['Организация', 'Адрес'])\n"
                                               "tver.append(['ООО Бета', 'ул. Советская, 2'])\n"
                                               "tver.append(['ООО Гамма', 'ул. Советская, 3'])\n");
    ImportView view(fixture);
    auto* sheet = view.page.findChild<QComboBox*>(QStringLiteral("sheet"));
    auto* left = view.page.findChild<QLabel*>(QStringLiteral("sheetsLeft"));
    auto* note = view.page.findChild<QLabel*>(QStringLiteral("note"));
    QVERIFY(sheet && left && note);
    QVERIFY(open(fixture, view, fixture.path("in.xlsx")));
    QVERIFY2(view.panel->succeeded(), qPrintable(view.panel->message()));
    QVERIFY(sheet->isVisible());
    QCOMPARE(itemsOf(sheet), (QStringList{"Москва", "Тверь"}));
    QVERIFY2(left->isVisible() && left->text().contains("Инструкция"), qPrintable(left->text()));
    QCOMPARE(note->text(), "Данные есть на нескольких листах книги: выберите лист.");
    QVERIFY(!view.load->isEnabled());

    pick(sheet, "Тверь");
    QVERIFY(DeskFixture::waitFor(*view.panel));
    QVERIFY2(view.panel->succeeded(), qPrintable(view.panel->message()));
    QCOMPARE(sheet->currentText(), "Тверь");
    QCOMPARE(view.count->text(), "Записей к добавлению: 2");
    QCOMPARE(view.preview->item(1, 0)->text(), "ООО Бета");
    QVERIFY(view.load->isEnabled());
    QVERIFY(DeskFixture::click(*view.load));
    QVERIFY(DeskFixture::waitFor(*view.panel));
    QVERIFY2(view.panel->succeeded(), qPrintable(view.panel->message()));
    QCOMPARE(readRows(fixture.tablePath()), (QList<Row>{row("ООО Бета", "ул. Советская, 2"),
                                                        row("ООО Гамма", "ул. Советская, 3")}));
}

// A title and an empty row above the header: the header is found below them, and another row
// chosen for it heads the load from there.
void TestDeskImport::theHeaderRowIsFoundAndMayBeChosen()
{
    DeskFixture fixture;
    writeTable(fixture.tablePath(), {});
    writeFile(fixture.path("in.csv"), "Реестр поставщиков на 2026 год;\r\n"
                                      ";\r\n"
                                      "Наименование;Адрес\r\n"
                                      "Контора;Город\r\n"
                                      "ООО Альфа;Тверь\r\n");
    ImportView view(fixture);
    auto* header = view.page.findChild<QComboBox*>(QStringLiteral("headerRow"));
    QVERIFY(header);
    QVERIFY(open(fixture, view, fixture.path("in.csv")));
    QVERIFY(header->isVisible());
    QCOMPARE(header->currentText(), "3: Наименование | Адрес");
    QCOMPARE(itemsOf(header),
             (QStringList{"1: Реестр поставщиков на 2026 год", "3: Наименование | Адрес",
                          "4: Контора | Город", "5: ООО Альфа | Тверь"}));
    QCOMPARE(view.fields(), (QStringList{"Название фирмы", "Адрес"}));
    QCOMPARE(view.count->text(), "Записей к добавлению: 2");

    pick(header, "4: Контора | Город");
    QVERIFY(DeskFixture::waitFor(*view.panel));
    QVERIFY2(view.panel->succeeded(), qPrintable(view.panel->message()));
    QCOMPARE(header->currentText(), "4: Контора | Город");
    QCOMPARE(view.preview->horizontalHeaderItem(0)->text(), "Контора");
    QCOMPARE(view.count->text(), "Записей к добавлению: 1");
    chooseField(view.field(0), "Название фирмы");
    chooseField(view.field(1), "Адрес");
    QVERIFY(DeskFixture::click(*view.load));
    QVERIFY(DeskFixture::waitFor(*view.panel));
    QVERIFY2(view.panel->succeeded(), qPrintable(view.panel->message()));
    QCOMPARE(readRows(fixture.tablePath()), QList<Row>{row("ООО Альфа", "Тверь")});
}

// Columns that name no field are offered to the notes: those ticked go there as "Title: value"
// lines after the notes' own column, an empty value giving none.
void TestDeskImport::columnsOfNoFieldMayGoToTheNotes()
{
    DeskFixture fixture;
    writeTable(fixture.tablePath(), {});
    writeFile(fixture.path("in.csv"), "Название фирмы;Контакт;Вид;Примечания\r\n"
                                      "ООО Альфа;Иван Петров;опт;старый клиент\r\n"
                                      "ООО Бета;;розница;\r\n");
    ImportView view(fixture);
    auto* notes = view.page.findChild<QListWidget*>(QStringLiteral("noteColumns"));
    QVERIFY(notes);
    QVERIFY(open(fixture, view, fixture.path("in.csv")));
    QVERIFY(notes->isVisible());
    QCOMPARE(notes->count(), 2);
    QCOMPARE(notes->item(0)->text(), "Контакт");
    QCOMPARE(notes->item(1)->text(), "Вид");
    for (int item = 0; item < notes->count(); ++item) {
        QCOMPARE(notes->item(item)->checkState(), Qt::Unchecked);
        QTest::mouseClick(notes->viewport(), Qt::LeftButton, {},
                          notes->visualItemRect(notes->item(item)).center());
        QTest::keyClick(notes, Qt::Key_Space);
        QCOMPARE(notes->item(item)->checkState(), Qt::Checked);
    }
    QVERIFY(DeskFixture::click(*view.load));
    QVERIFY(DeskFixture::waitFor(*view.panel));
    QVERIFY2(view.panel->succeeded(), qPrintable(view.panel->message()));
    QCOMPARE(readRows(fixture.tablePath()),
             (QList<Row>{row("ООО Альфа", "", "", "", "",
                             "старый клиент\r\nКонтакт: Иван Петров\r\nВид: опт"),
                         row("ООО Бета", "", "", "", "", "Вид: розница")}));
}

// A sheet's hidden rows are said in the preview, and load with the rest.
void TestDeskImport::saysWhichRowsTheSheetHides()
{
    DeskFixture fixture;
    writeTable(fixture.tablePath(), {});
    writeWithOpenpyxl(fixture.path("in.xlsx"), "ws.append(['Name', 'Adress'])\n"
                                               "ws.append(['ООО Альфа', 'Тверь'])\n"
                                               "ws.append(['ООО Бета', 'Псков'])\n"
                                               "ws.row_dimensions[3].hidden = True\n");
    ImportView view(fixture);
    auto* hidden = view.page.findChild<QLabel*>(QStringLiteral("hiddenRows"));
    QVERIFY(hidden);
    QVERIFY(open(fixture, view, fixture.path("in.xlsx")));
    QVERIFY(hidden->isVisible());
    QCOMPARE(hidden->text(), "Скрытых строк на листе: 1 (3); они загружаются вместе с остальными.");
    QVERIFY(DeskFixture::click(*view.load));
    QVERIFY(DeskFixture::waitFor(*view.panel));
    QVERIFY2(view.panel->succeeded(), qPrintable(view.panel->message()));
    QCOMPARE(readRows(fixture.tablePath()),
             (QList<Row>{row("ООО Альфа", "Тверь"), row("ООО Бета", "Псков")}));
}

// "Отмена" pressed while the records go in: the table is byte for byte as it was.
void TestDeskImport::cancelLeavesTheTableAsItWas()
{
    DeskFixture fixture;
    writeTable(fixture.tablePath(), {row("ООО Было")});
    const QByteArray table = readFile(fixture.tablePath());
    constexpr int kRows = 20000;
    QByteArray csv = "Name;Adress;Prim\r\n";
    for (int record = 1; record <= kRows; ++record) {
        csv += "ООО Номер " + QByteArray::number(record) + ";ул. Длинная, " +
               QByteArray::number(record) + ";\"первая\r\nвторая\"\r\n";
    }
    writeFile(fixture.path("in.csv"), csv);
    ImportView view(fixture);
    QVERIFY(open(fixture, view, fixture.path("in.csv")));
    QCOMPARE(view.count->text(), QStringLiteral("Записей к добавлению: %1").arg(kRows));

    // Cancelled at the first move of the bar: records are going in by then.
    auto* bar = view.panel->findChild<QProgressBar*>();
    QPushButton* cancel = nullptr;
    for (QPushButton* button : view.panel->findChildren<QPushButton*>()) {
        if (button->text().remove(u'&') == u"Отмена") {
            cancel = button;
        }
    }
    QVERIFY(bar && cancel);
    connect(bar, &QProgressBar::valueChanged, cancel, [cancel](int value) {
        if (value > 0 && cancel->isEnabled()) {
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
    });
    QVERIFY(DeskFixture::click(*view.load));
    QVERIFY(DeskFixture::waitFor(*view.panel));
    QCOMPARE(view.panel->message(), "Отменено. Ничего не изменено.");
    QCOMPARE(readFile(fixture.tablePath()), table);
    QVERIFY(view.load->isEnabled());
}

// A Cancel that comes while the last record goes in still leaves the table as it was: the
// import asks once more before it commits.
void TestDeskImport::cancelAfterTheLastRecordLeavesTheTableAsItWas()
{
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("table.db"));
    writeTable(table, {row("ООО Было")});
    const QByteArray before = readFile(table);
    writeFile(dir.filePath("in.csv"), "Name\r\nООО Один\r\nООО Два\r\nООО Три\r\n");
    registry::Progress* self = nullptr;
    registry::Progress progress([&self](qint64 done, qint64 total) {
        if (total > 0 && done == total - 1) {
            self->cancel(); // the last record is yet to be written
        }
    });
    self = &progress;
    QVERIFY_THROWS_EXCEPTION(
        registry::Cancelled,
        registry::importRecords(table, dir.filePath("in.csv"), {0}, &progress, 3));
    QCOMPARE(readFile(table), before);
}

QTEST_MAIN(TestDeskImport)
#include "tst_desk_import.moc"
