#pragma once

// Runs the program's start-up in-process on a table made for the test.

#include "app/Application.h"
#include "tests/support/KitFixture.h"
#include "tests/support/TableFixture.h"
#include "ui/kit/LabeledEdit.h"
#include "ui/kit/ListBox.h"
#include "ui/kit/MemoEdit.h"
#include "ui/main/Unit1.h"

#include <QDir>
#include <QStringDecoder>
#include <QStringList>
#include <QtTest>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace uifixture {

// The main window's texts as the program shows them, spelling included: what its status bar
// says after each command, and what its boxes ask and refuse.
inline const QString pressOpenBase = QStringLiteral("Нажмите открыть базу.");
inline const QString baseOpened = QStringLiteral("База открыта и готова к работе.");
inline const QString added = QStringLiteral("Запись добавленна в базу.");
inline const QString deleted = QStringLiteral("Запись удалена из базы.");
inline const QString saved = QStringLiteral("Изменения в базе сохранены.");
inline const QString noName = QStringLiteral("Не введён идендифицирующий параметр записи.");

// The question before a delete, its lone CR shown as a line break.
inline QString deleteQuestion(const QString& name)
{
    return QStringLiteral("Вы действительно желаете\nудалить запись - ") + name;
}

// Makes `directory` the working directory until destroyed, where the program looks for
// its table file.
class WorkingDirectory
{
public:
    explicit WorkingDirectory(const QString& directory) : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(directory);
    }
    ~WorkingDirectory() { QDir::setCurrent(m_previous); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    QString m_previous;
};

// A table file of the given names in the working directory, and the program started on
// it: Form1 and DataModule2 created by the application object, the main window shown
// and active. Destroying it ends the program's objects.
struct Session
{
    explicit Session(const QStringList& names) : table(names)
    {
        started = application.startUp();
        if (started) {
            Form1->show();
            Form1->activateWindow();
            started = QTest::qWaitForWindowActive(Form1);
        }
    }

    TableFixture table;
    WorkingDirectory cwd{table.dir()};
    Application application;
    bool started = false;
};

// The main window's record view in field order: Name, Adress, Rek, Tel1, Tel2, Prim.
inline QStringList recordView()
{
    return {Form1->LabeledEdit1->text(), Form1->LabeledEdit2->text(), Form1->Memo1->text(),
            Form1->LabeledEdit4->text(), Form1->LabeledEdit3->text(), Form1->Memo2->text()};
}

// Names the list, which keeps them as the table's UTF-8, could garble, from position 255 on,
// where the store's first block of names ends: a 50-character name, an empty one, one led by
// U+FEFF, one holding NUL, one outside the BMP, and the one the U+FEFF hides from "Л".
inline QStringList namesAtABlockBoundary()
{
    QStringList names;
    for (int i = 0; i < 255; ++i)
        names << QStringLiteral("Фирма %1").arg(i);
    names << QStringLiteral("Я") + QString(49, u'ю') << QString()
          << QChar(0xFEFF) + QStringLiteral("Лидер")
          << QStringLiteral("Ноль") + QChar(0) + QStringLiteral("хвост")
          << QString::fromUtf8("😀 Улыбка") << QStringLiteral("Лидер");
    return names;
}

// The names the main window's list holds.
inline QStringList listed()
{
    QStringList items;
    for (int i = 0; i < Form1->ListBox1->count(); ++i)
        items << Form1->ListBox1->item(i);
    return items;
}

// A control's place as the layout tests compare it: its name, where it sits, its caption and
// the size of its picture.
inline QString placed(const QString& name, QRect geometry, const QString& caption, QSize picture)
{
    return QStringLiteral("%1 at %2,%3 %4x%5 \"%6\" picture %7x%8")
        .arg(name)
        .arg(geometry.x())
        .arg(geometry.y())
        .arg(geometry.width())
        .arg(geometry.height())
        .arg(caption)
        .arg(picture.width())
        .arg(picture.height());
}

// A click on a button of the main window.
inline void click(QWidget* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// A click on the name at `position` of the main window's list.
inline void clickName(int position, Qt::MouseButton button = Qt::LeftButton)
{
    kit::ListBox* list = Form1->ListBox1;
    const QRect row = list->visualRect(list->model()->index(position, 0));
    QTest::mouseClick(list->viewport(), button, {}, row.center());
}

// Replaces the control's whole text by typing; an empty text erases it.
inline void retype(QWidget* control, const QString& text)
{
    control->setFocus();
    QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
    kitfixture::typeScript(control, text.isEmpty() ? QStringLiteral("\b") : text);
}

// Reads the next message box into `seen` and answers it with `key`.
inline void answerNextBox(kitfixture::ShownBox& seen, Qt::Key key = Qt::Key_Return)
{
    kitfixture::whenModalOpens([&seen, key](QWidget* box) {
        seen = kitfixture::readBox(box);
        QTest::keyClick(kitfixture::keyTarget(box), key);
    });
}

// Every record of the file in rowid order, its six values in field order, each whole, read
// past the program with plain SQL.
using ::storedRecords;

} // namespace uifixture
