#include "store/Exception.h"
#include "tests/support/KitFixture.h"
#include "ui/kit/EventEntry.h"
#include "ui/kit/MessageBoxes.h"

#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <stdexcept>

using namespace kitfixture;

class TestMessageBoxes : public QObject
{
    Q_OBJECT

private slots:
    void init() { kit::setApplicationTitle(QStringLiteral("Lorven")); }

    void errorReportText_data();
    void errorReportText();
    void lastChanceText_data();
    void lastChanceText();

    void warningQuestionButtonsLeftToRight();
    void warningQuestionAnswers_data();
    void warningQuestionAnswers();
    void textIsPlainAndCrBreaksLines_data();
    void textIsPlainAndCrBreaksLines();

    void failureInHandlerShowsErrorReport_data();
    void failureInHandlerShowsErrorReport();
    void lastChanceReportGoesToSinkOrBox();
    void failureInAConnectedSignalIsReportedOnce_data();
    void failureInAConnectedSignalIsReportedOnce();
};

void TestMessageBoxes::errorReportText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Table1: Cannot perform this operation on a closed dataset"
                            << "Table1: Cannot perform this operation on a closed dataset.";
    QTest::newRow("digit") << "List index out of bounds 5"
                           << "List index out of bounds 5.";
    QTest::newRow("Cyrillic letter") << "Ошибка"
                                     << "Ошибка.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("parenthesis") << "List index out of bounds (5)"
                                 << "List index out of bounds (5)";
    QTest::newRow("exclamation") << "Stop!"
                                 << "Stop!";
    QTest::newRow("comma") << "a,"
                           << "a,";
    QTest::newRow("blank") << "a "
                           << "a ";
    QTest::newRow("slash, above '.'") << "a/"
                                      << "a/.";
    QTest::newRow("empty") << ""
                           << "";
}

void TestMessageBoxes::errorReportText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(kit::errorReportText(message), shown);
}

void TestMessageBoxes::lastChanceText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<uint>("address");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("engine failure")
        << "EDBEngineError" << 0x4A3F2Cu << "File not found\nFile: table.db"
        << "Exception EDBEngineError in module lorven at 004A3F2C.\r\n"
           "File not found\nFile: table.db.\r\n";
    QTest::newRow("ends with '.'") << "EDatabaseError" << 0xDEADBEEFu << "Table1: x."
                                   << "Exception EDatabaseError in module lorven at DEADBEEF.\r\n"
                                      "Table1: x.\r\n";
    QTest::newRow("ends with ')' gets '.'")
        << "EStringListError" << 0u << "List index out of bounds (5)"
        << "Exception EStringListError in module lorven at 00000000.\r\n"
           "List index out of bounds (5).\r\n";
    QTest::newRow("empty message") << "Exception" << 1u << ""
                                   << "Exception Exception in module lorven at 00000001.\r\n\r\n";
}

void TestMessageBoxes::lastChanceText()
{
    QFETCH(QString, kind);
    QFETCH(uint, address);
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(kit::lastChanceText(kind, QStringLiteral("lorven"), address, message), text);
}

void TestMessageBoxes::warningQuestionButtonsLeftToRight()
{
    QStringList captions;
    QString focused;
    whenModalOpens([&](QWidget* box) {
        QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
        std::sort(buttons.begin(), buttons.end(),
                  [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
        for (QPushButton* button : buttons)
            captions << button->text();
        if (auto* button = qobject_cast<QPushButton*>(box->focusWidget()))
            focused = button->text();
        QTest::keyClick(keyTarget(box), Qt::Key_Escape);
    });
    kit::warningQuestion(QStringLiteral("Delete?"));
    QCOMPARE(captions, (QStringList{"&Yes", "&No", "Cancel"}));
    QCOMPARE(focused, QStringLiteral("&Yes"));
}

void TestMessageBoxes::warningQuestionAnswers_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer");
    QTest::newRow("Enter: Yes, the default") << int(Qt::Key_Return) << 6;
    QTest::newRow("Y") << int(Qt::Key_Y) << 6;
    QTest::newRow("N") << int(Qt::Key_N) << 7;
    QTest::newRow("Esc: Cancel") << int(Qt::Key_Escape) << 2;
    QTest::newRow("Tab then Enter: No, the focused") << int(Qt::Key_Tab) << 7;
    QTest::newRow("close box: Cancel") << 0 << 2;
}

void TestMessageBoxes::warningQuestionAnswers()
{
    QFETCH(int, key);
    QFETCH(int, answer);
    whenModalOpens([key](QWidget* box) {
        if (key == 0) {
            box->close();
            return;
        }
        QTest::keyClick(keyTarget(box), static_cast<Qt::Key>(key));
        if (key == Qt::Key_Tab)
            QTest::keyClick(keyTarget(box), Qt::Key_Return);
    });
    QCOMPARE(kit::warningQuestion(QStringLiteral("Delete?")), answer);
}

void TestMessageBoxes::textIsPlainAndCrBreaksLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("markup shows literally") << "<b>x</b>"
                                            << "<b>x</b>";
    QTest::newRow("lone CR breaks the line")
        << QString::fromUtf8("Вы действительно желаете\rудалить запись - <i>ООО</i>")
        << QString::fromUtf8("Вы действительно желаете\nудалить запись - <i>ООО</i>");
    QTest::newRow("CR LF is one break") << "a\r\nb"
                                        << "a\nb";
}

void TestMessageBoxes::textIsPlainAndCrBreaksLines()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    ShownBox seen;
    Qt::TextFormat format = Qt::AutoText;
    whenModalOpens([&](QWidget* box) {
        seen = readBox(box);
        format = messageLabel(box)->textFormat();
        QTest::keyClick(keyTarget(box), Qt::Key_Return);
    });
    kit::errorBox(text);
    QCOMPARE(seen.caption, QStringLiteral("Error"));
    QCOMPARE(seen.text, shown);
    QCOMPARE(format, Qt::PlainText);
}

void TestMessageBoxes::failureInHandlerShowsErrorReport_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("program's failure") << 0 << "Table1: Dataset not in edit or insert mode.";
    QTest::newRow("other std::exception") << 1 << "bad thing.";
}

void TestMessageBoxes::failureInHandlerShowsErrorReport()
{
    QFETCH(int, kind);
    QFETCH(QString, shown);
    ShownBox seen;
    whenModalOpens([&](QWidget* box) {
        seen = readBox(box);
        QTest::keyClick(keyTarget(box), Qt::Key_Escape);
    });
    kit::runHandler([&] {
        if (kind == 0)
            throw EDatabaseError(QStringLiteral("Table1: Dataset not in edit or insert mode"));
        throw std::runtime_error("bad thing");
    });
    QCOMPARE(seen.caption, QStringLiteral("Lorven"));
    QCOMPARE(seen.text, shown);
}

void TestMessageBoxes::lastChanceReportGoesToSinkOrBox()
{
    const QString text = kit::lastChanceText(QStringLiteral("EDBEngineError"),
                                             QStringLiteral("lorven"), 0x10, QStringLiteral("x"));
    QString received;
    kit::setLastChanceSink([&](const QString& report) { received = report; });
    kit::showLastChanceReport(text);
    QCOMPARE(received, text);

    kit::setLastChanceSink({});
    ShownBox seen;
    whenModalOpens([&](QWidget* box) {
        seen = readBox(box);
        QTest::keyClick(keyTarget(box), Qt::Key_Return);
    });
    kit::showLastChanceReport(text);
    QCOMPARE(seen.caption, QStringLiteral("Application Error"));
    QCOMPARE(seen.text,
             QStringLiteral("Exception EDBEngineError in module lorven at 00000010.\nx.\n"));
}

void TestMessageBoxes::failureInAConnectedSignalIsReportedOnce_data()
{
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the main window's") << false << "Table1: <b>x</b>.";
    QTest::newRow("the desk's") << true << "Table1: <b>x</b>";
}

// A plain Qt button connected through the event entry, as the desk's are: what its handler
// throws is told in one box of the program's flavour, through the seam the suites answer by,
// and the button works again afterwards.
void TestMessageBoxes::failureInAConnectedSignalIsReportedOnce()
{
    QFETCH(bool, russian);
    QFETCH(QString, shown);
    kit::setFlavour(russian ? kit::Flavour::Russian : kit::Flavour::Main);
    const auto flavourBack = qScopeGuard([] { kit::setFlavour(kit::Flavour::Main); });
    QPushButton button(QStringLiteral("Go"));
    button.show();
    int clicks = 0;
    kit::connectEvent(&button, &QPushButton::clicked, &button, [&clicks] {
        ++clicks;
        throw EDatabaseError(QStringLiteral("Table1: <b>x</b>"));
    });
    QList<kit::OpenBox> boxes;
    QPointer<QWidget> last;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        const kit::OpenBox open = kit::openBox();
        if (open.box && open.box != last) {
            last = open.box;
            boxes << open;
            QTest::keyClick(keyTarget(open.box), Qt::Key_Escape);
        }
    });
    answer.start(10);
    for (int click = 1; click <= 2; ++click) {
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::qWait(100);
        QCOMPARE(clicks, click);
        QCOMPARE(boxes.size(), click);
        QCOMPARE(boxes.constLast().caption, QStringLiteral("Lorven"));
        QCOMPARE(boxes.constLast().text, shown);
        QVERIFY(boxes.constLast().plainText);
    }
}

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
