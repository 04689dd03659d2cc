// The launcher's first start: with a table.db it starts Lorven at once; without one it asks,
// and each answer is given by a real click on the real message box.

#include "Launcher.h"
#include "ToolFixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace toolfixture;

namespace {

// Answers the message boxes the launcher shows, in order: a button's text is clicked, "Esc"
// is pressed. Keeps each box's text.
class BoxAnswers : public QObject
{
public:
    explicit BoxAnswers(QStringList answers) : m_answers(std::move(answers))
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxAnswers::answer);
        m_timer.start(10);
    }
    QStringList texts;
    bool allAnswered() const { return m_answers.isEmpty(); }

private:
    void answer()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == m_answered || m_answers.isEmpty()) {
            return;
        }
        m_answered = box;
        texts << box->text();
        const QString answer = m_answers.takeFirst();
        if (answer == u"Esc") {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton* button : box->buttons()) {
            if (button->text().remove(u'&') == answer) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        qFatal("no button '%s' in the box", qPrintable(answer));
    }

    QStringList m_answers;
    QTimer m_timer;
    // Null once that box is gone: the next box may well take its address.
    QPointer<QMessageBox> m_answered;
};

const QString kMake = QStringLiteral("Создать пустой реестр");
const QString kExisting = QStringLiteral("Указать файл table.db…");
const QString kCancel = QStringLiteral("Отмена");

} // namespace

class TestLauncher : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void startsLorvenAtOnceWhereTheTableIs();
    void makesAnEmptyRegistryAndStartsThere();
    void usesAnExistingTableAndRemembersItsFolder();
    void cancelLeavesNothingBehind_data();
    void cancelLeavesNothingBehind();
    void backupActionSaysWhereTheCopyWent_data();
    void backupActionSaysWhereTheCopyWent();

private:
    int start(const QStringList& answers, BoxAnswers** seen = nullptr);
    QString path(const QString& name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_settings;
    QStringList m_started; // folders lorven was started in
    QStringList m_chosen;  // what the file dialog answers, in turn
    std::unique_ptr<BoxAnswers> m_answers;
};

void TestLauncher::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(path("home")) && QDir().mkpath(path("shared")));
    m_settings = std::make_unique<QSettings>(path("launcher.ini"), QSettings::IniFormat);
    m_settings->setValue("registryFolder", path("home"));
    m_started.clear();
    m_chosen.clear();
}

int TestLauncher::start(const QStringList& answers, BoxAnswers** seen)
{
    Launcher::Seams seams;
    seams.startLorven = [this](const QString& folder) {
        m_started << folder;
        return true;
    };
    seams.chooseTable = [this](QWidget*, const QString&) {
        return m_chosen.isEmpty() ? QString() : m_chosen.takeFirst();
    };
    m_answers = std::make_unique<BoxAnswers>(answers);
    if (seen) {
        *seen = m_answers.get();
    }
    return Launcher(*m_settings, seams).start();
}

void TestLauncher::startsLorvenAtOnceWhereTheTableIs()
{
    writeTable(path("home/table.db"), {});
    BoxAnswers* boxes = nullptr;
    QCOMPARE(start({}, &boxes), 0);
    QCOMPARE(boxes->texts, QStringList());
    QCOMPARE(m_started, QStringList{path("home")});
}

void TestLauncher::makesAnEmptyRegistryAndStartsThere()
{
    BoxAnswers* boxes = nullptr;
    QCOMPARE(start({kMake}, &boxes), 0);
    QVERIFY(boxes->allAnswered());
    QCOMPARE(boxes->texts.size(), 1);
    QVERIFY2(boxes->texts[0].contains(QStringLiteral("нет файла реестра table.db")),
             qPrintable(boxes->texts[0]));
    QVERIFY(boxes->texts[0].contains(QDir::toNativeSeparators(path("home"))));
    // The table the tool makes: it reads back, empty.
    QCOMPARE(readRows(path("home/table.db")), QList<Row>());
    QCOMPARE(m_started, QStringList{path("home")});
}

void TestLauncher::usesAnExistingTableAndRemembersItsFolder()
{
    writeTable(path("shared/table.db"), {{"ООО «Ромашка»", "", "", "", "", ""}});
    writeFile(path("shared/registry.db"), "");
    // A file of another name is refused with a warning, a cancelled dialog asks again.
    m_chosen = {path("shared/registry.db"), QString(), path("shared/table.db")};
    BoxAnswers* boxes = nullptr;
    QCOMPARE(start({kExisting, "OK", kExisting, kExisting}, &boxes), 0);
    QVERIFY(boxes->allAnswered());
    QVERIFY2(boxes->texts[1].contains(QStringLiteral("только с файлом, который называется "
                                                     "table.db")),
             qPrintable(boxes->texts[1]));
    QCOMPARE(m_started, QStringList{path("shared")});
    QCOMPARE(m_settings->value("registryFolder").toString(), path("shared"));
    QVERIFY(!QFile::exists(path("home/table.db")));

    // The next start goes straight to the remembered folder.
    QCOMPARE(start({}, &boxes), 0);
    QCOMPARE(boxes->texts, QStringList());
    QCOMPARE(m_started, QStringList({path("shared"), path("shared")}));
}

void TestLauncher::cancelLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("button") << kCancel;
    QTest::newRow("Esc") << QStringLiteral("Esc");
}

void TestLauncher::cancelLeavesNothingBehind()
{
    QFETCH(QString, answer);
    BoxAnswers* boxes = nullptr;
    QCOMPARE(start({answer}, &boxes), 0);
    QVERIFY(boxes->allAnswered());
    QCOMPARE(m_started, QStringList());
    QCOMPARE(QDir(path("home")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestLauncher::backupActionSaysWhereTheCopyWent_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("toolSays");
    QTest::newRow("English") << "C.UTF-8"
                             << "Backed up";
    QTest::newRow("Russian") << "ru_RU.UTF-8" << QStringLiteral("Резервная копия");
}

void TestLauncher::backupActionSaysWhereTheCopyWent()
{
    QFETCH(QString, locale);
    QFETCH(QString, toolSays);
    // The real tool, speaking the user's language: the launcher finds the copy in its words.
    QStringList ran;
    QString said;
    Launcher::Seams seams;
    seams.runTool = [&](const QStringList& arguments) {
        ran << arguments.join(u' ');
        const Run run = runTool(arguments, path("home"), inLocale(locale));
        said = QString::fromUtf8(run.out);
        return Launcher::ToolRun{run.exitCode, said.trimmed(), run.err.trimmed()};
    };
    // No registry yet: nothing is run, and the user is told why.
    auto boxes = std::make_unique<BoxAnswers>(QStringList{"OK"});
    QCOMPARE(Launcher(*m_settings, seams).backUpNow(), 1);
    QVERIFY2(boxes->texts.value(0).contains(QStringLiteral("нет файла реестра table.db")),
             qPrintable(boxes->texts.value(0)));
    QCOMPARE(ran, QStringList());

    writeTable(path("home/table.db"), {});
    boxes = std::make_unique<BoxAnswers>(QStringList{"OK"});
    QCOMPARE(Launcher(*m_settings, seams).backUpNow(), 0);
    QCOMPARE(ran, QStringList{"backup " + path("home/table.db") + " " + path("home/backups")});
    QVERIFY2(said.startsWith(toolSays), qPrintable(said));
    const QStringList copies = QDir(path("home/backups")).entryList({"*.db"}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(boxes->texts,
             QStringList{QStringLiteral("Резервная копия реестра сделана:\n") +
                         QDir::toNativeSeparators(path("home/backups/" + copies[0]))});
}

QTEST_MAIN(TestLauncher)
#include "tst_launcher.moc"
