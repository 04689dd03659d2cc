// Hostile texts that another program wrote into the file, met in the windows: markup,
// right-to-left and zero-width marks, characters outside the Basic Multilingual Plane and
// memos of many megabytes. The windows show each as plain text, exactly as stored, and a
// save writes it back exactly, cutting a string field only where the store does (after 50
// code points).
#include "tests/reliability/Workload.h"
#include "tests/support/KitFixture.h"
#include "tests/support/UiFixture.h"
#include "ui/kit/Button.h"
#include "ui/kit/LabeledEdit.h"
#include "ui/kit/ListBox.h"
#include "ui/kit/MemoEdit.h"
#include "ui/kit/MessageBoxes.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/StatusBar.h"
#include "ui/main/Unit1.h"

#include <QElapsedTimer>
#include <QtTest>
#include <SQLiteCpp/Database.h>

using kitfixture::ShownBox;
using uifixture::answerNextBox;
using uifixture::clickName;
using uifixture::deleteQuestion;
using uifixture::listed;
using uifixture::recordView;
using uifixture::saved;
using uifixture::Session;
using uifixture::storedRecords;

namespace {

QString text(const char32_t* codePoints)
{
    return QString::fromUcs4(codePoints);
}

// The record another program writes: `value` in every field, the memos holding it on two
// lines.
QStringList hostileRecord(const QString& value)
{
    const QString memo = value + QStringLiteral("\r\n") + value;
    return {value, value, memo, value, value, memo};
}

// Makes the file refuse a record whose Tel2 reads "refuse", through a constraint named
// `name`: the engine's refusal then quotes a text of the file's own. The rowids stay.
void refuseThroughConstraint(const QString& path, const QString& name)
{
    QString identifier = name;
    identifier.replace(u'"', QStringLiteral("\"\""));
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec((QStringLiteral(R"(BEGIN; ALTER TABLE "table" RENAME TO old; )"
                            R"(CREATE TABLE "table" (id INTEGER PRIMARY KEY, Name VARCHAR(50), )"
                            R"(Adress VARCHAR(50), Rek TEXT, Tel1 VARCHAR(50), Tel2 VARCHAR(50), )"
                            R"(Prim TEXT, CONSTRAINT ")") +
             identifier +
             QStringLiteral(R"(" CHECK (Tel2 <> 'refuse')); )"
                            R"(INSERT INTO "table" SELECT * FROM old; DROP TABLE old; COMMIT)"))
                .toStdString());
}

void pressCtrlS()
{
    QTest::keyClick(Form1->LabeledEdit2, Qt::Key_S, Qt::ControlModifier);
}

} // namespace

class TestHostileWindows : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // An answer waiting for a box that never opened must not answer the next test's box.
        for (QTimer* timer : qApp->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
            delete timer;
    }

    void shownPlainAndSavedExactly_data();
    void shownPlainAndSavedExactly();
    void largeMemoShownAndSavedBack();
};

void TestHostileWindows::shownPlainAndSavedExactly_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("bold markup") << QStringLiteral("<b>x</b>");
    QTest::newRow("image markup") << QStringLiteral("<img src=x> &amp; <a href='y'>z</a>");
    QTest::newRow("right to left")
        << text(U"\u202EООО «Ромашка» \u200Fשלום עולם مرحبا\u202C\u200E");
    QTest::newRow("zero width") << text(U"О\u200BО\u200CО\u200D\uFEFF\u2060Ромашка\u00AD");
    // Built from QChar: a literal's leading U+FEFF is dropped as a byte-order mark.
    QTest::newRow("leading U+FEFF") << QChar(0xFEFF) + QStringLiteral("ООО Ромашка");
    QTest::newRow("outside the BMP")
        << text(U"😀 𝐀𝐁𝐂 𝔘 𠀋𠀌 🏳️‍🌈 👨‍👩‍👧‍👦");
    // 77 code points; the 50th, where the store cuts, lies outside the BMP.
    QTest::newRow("all at once, past 50") << QStringLiteral("ООО, ") +
                                                 text(U"<b>\u202E😀\u200B</b>").repeated(6) +
                                                 text(U"<i>𝐀𝐁</i>\u200D𠀋😀");
}

// Listed, shown in the record view, quoted by the delete question and by the error report
// exactly and as plain text; a select and a save write it back unchanged, and a field changed
// takes the store's cut.
void TestHostileWindows::shownPlainAndSavedExactly()
{
    QFETCH(QString, value);
    if (QByteArrayView(QTest::currentDataTag()).startsWith("leading U+FEFF"))
        QCOMPARE(value.front(), QChar(0xFEFF));
    Session session({QStringLiteral("Alpha")});
    QVERIFY(session.started);
    const QString path = session.table.path();
    const QStringList values = hostileRecord(value);
    storeElsewhere(path, values);
    refuseThroughConstraint(path, value);

    QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
    QCOMPARE(listed(), QStringList({QStringLiteral("Alpha"), value}));
    const QAbstractItemModel* names = Form1->ListBox1->model();
    QCOMPARE(names->data(names->index(1, 0), Qt::DisplayRole).toString(), value);

    clickName(1);
    QCOMPARE(recordView(), values); // shown whole, also past 50 code points

    ShownBox question;
    answerNextBox(question, Qt::Key_N);
    QTest::keyClick(Form1->LabeledEdit2, Qt::Key_Delete);
    QCOMPARE(question.text, deleteQuestion(kit::toLineFeeds(value)));
    QVERIFY(question.plain);
    QCOMPARE(storedRecords(path).size(), 2);

    Form1->activateWindow(); // as the window system does when the box goes
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    uifixture::retype(Form1->LabeledEdit3, QStringLiteral("refuse"));
    ShownBox report;
    answerNextBox(report);
    pressCtrlS();
    QCOMPARE(report.caption, kit::applicationTitle());
    QCOMPARE(report.text, kit::toLineFeeds(QStringLiteral("CHECK constraint failed: ") + value +
                                           QStringLiteral("\nFile: ") + path + u'.'));
    QVERIFY(report.plain);
    QCOMPARE(storedRecords(path).at(1), values);

    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    clickName(1);
    pressCtrlS();
    QCOMPARE(Form1->StatusBar1->panelText(), saved);
    QCOMPARE(storedRecords(path).at(1), values);

    // The name loses its last character: a changed field takes the store's cut.
    Form1->LabeledEdit1->setFocus();
    QTest::keyClick(Form1->LabeledEdit1, Qt::Key_End);
    QTest::keyClick(Form1->LabeledEdit1, Qt::Key_Backspace);
    QStringList expected = values;
    expected[0] = first50(Form1->LabeledEdit1->text());
    pressCtrlS();
    QCOMPARE(storedRecords(path).at(1), expected);
}

// A memo of 10 MB from another program fills Memo1 whole when its record is selected and
// goes back unchanged when the record is saved.
void TestHostileWindows::largeMemoShownAndSavedBack()
{
    Session session({QStringLiteral("Alpha")});
    QVERIFY(session.started);
    QStringList values = recordFor(QStringLiteral("большая"));
    values[2] = largeMemo(LargeMemo);
    storeElsewhere(session.table.path(), values);
    QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);

    QElapsedTimer timer;
    timer.start();
    clickName(1);
    const qint64 selectMs = timer.restart();
    QCOMPARE(Form1->Memo1->text(), values[2]);
    pressCtrlS();
    const qint64 saveMs = timer.elapsed();

    QCOMPARE(Form1->StatusBar1->panelText(), saved);
    QCOMPARE(storedRecords(session.table.path()).at(1), values);
    qInfo("a memo of 10 MB: shown by a select in %lld ms, saved back in %lld ms", selectMs, saveMs);
}

QTEST_MAIN(TestHostileWindows)
#include "tst_hostile_windows.moc"
