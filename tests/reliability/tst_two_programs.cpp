// Two running programs on one registry, each driven through its windows by real events
// (window_driver): what one stores the other lists at its next open base; a click on a listed
// name shows that organization, whatever the other deleted meanwhile; a save or delete of a
// record that the other program or another client deleted or changed, or made while another
// client holds the registry, is refused through the error report, writes nothing and leaves
// the program working; so is one after a click that could not read the record, which empties
// the record view. Each runs over both engines (the column "engine"): one table file that both
// programs open, or two link files in two folders naming one registry on a PostgreSQL server
// that the suite starts, psql as the other client. The cases of a file alone say why.
#include "app/Application.h"
#include "registry/safety/Backup.h"
#include "tests/support/EngineRegistry.h"
#include "tests/support/PgServer.h"
#include "tests/support/TableFixture.h"
#include "tests/support/UiFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <SQLiteCpp/Database.h>
#include <memory>

using uifixture::added;
using uifixture::baseOpened;
using uifixture::deleted;
using uifixture::deleteQuestion;
using uifixture::saved;
using uifixture::storedRecords;

namespace {

const QStringList three = {QStringLiteral("Alpha"), QStringLiteral("Beta"),
                           QStringLiteral("Gamma")};
const QString gone = QStringLiteral("record not found: it was deleted by another program");
const QString changed =
    QStringLiteral("record changed: it was changed by another program after it was read");
const QString notRead = QStringLiteral(
    "record not read: its values could not be read and were never shown; pick the name again");

// The engine waits about this long for a lock before it refuses.
constexpr qint64 BusyTimeoutMs = 2000;
constexpr int AnswerTimeoutMs = 30000;

QStringList strings(const QJsonValue& array)
{
    QStringList list;
    for (const QJsonValue& value : array.toArray())
        list << value.toString();
    return list;
}

// One running program, started in `directory` on its table.db: each command is sent, then
// its answer awaited, so the program runs one command at a time.
class Program
{
public:
    explicit Program(const QString& directory)
    {
        m_process.setWorkingDirectory(directory);
        m_process.start(QStringLiteral(WINDOW_DRIVER));
    }
    ~Program()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(AnswerTimeoutMs))
            m_process.kill();
        m_process.waitForFinished();
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Whether the program started and shows its main window.
    bool started() { return readState(); }

    // Runs one command (see window_driver.cpp); false, with failure() telling why, when the
    // program answered with a failure or not at all.
    bool run(const QStringList& command)
    {
        m_process.write(
            QJsonDocument(QJsonArray::fromStringList(command)).toJson(QJsonDocument::Compact) +
            '\n');
        return readState();
    }

    // Clicks "Выход" and waits for the program's end; true when it ended with status 0.
    bool exit()
    {
        if (!run({"exit"}))
            return false;
        m_process.closeWriteChannel();
        return m_process.waitForFinished(AnswerTimeoutMs) &&
               m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    const char* failure() const { return m_failure.constData(); }
    QStringList list() const { return strings(m_state["list"]); }
    int selected() const { return m_state["selected"].toInt(); }
    QString number() const { return m_state["number"].toString(); }
    QString status() const { return m_state["status"].toString(); }
    QStringList view() const { return strings(m_state["view"]); }
    bool boxShown() const { return m_state.contains("box"); }
    QString boxCaption() const { return m_state["box"]["caption"].toString(); }
    QString boxText() const { return m_state["box"]["text"].toString(); }
    QStringList boxes() const { return strings(m_state["boxes"]); }
    qint64 boxMs() const { return m_state["box"]["ms"].toInteger(); }

private:
    bool readState()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(AnswerTimeoutMs)) {
                m_failure = "no answer; " + m_process.readAllStandardError();
                return false;
            }
        }
        const QByteArray line = m_process.readLine();
        m_state = QJsonDocument::fromJson(line).object();
        m_failure = m_state.isEmpty() ? "unreadable answer: " + line
                                      : m_state["failure"].toString().toUtf8();
        return m_failure.isEmpty();
    }

    QProcess m_process;
    QJsonObject m_state;
    QByteArray m_failure;
};

// The error report of a failure in the file at `path`, as its box shows it.
QString reported(const QString& engineText, const QString& path)
{
    return engineText + QStringLiteral("\nFile: ") + QFileInfo(path).canonicalFilePath() + u'.';
}

// The same for the program started in `dir` on `registry`.
QString reported(const QString& engineText, const EngineRegistry& registry, const QString& dir)
{
    return engineText +
           registry.context(QFileInfo(dir + QStringLiteral("/table.db")).canonicalFilePath()) +
           u'.';
}

// The rows of a case that writes with a save or with a delete, on either engine.
void addSaveAndDeleteRows()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("save"); // else delete
    for (const char* engine : {"file", "server"}) {
        QTest::addRow("%s: save", engine) << engine << true;
        QTest::addRow("%s: delete", engine) << engine << false;
    }
}

} // namespace

// Runs one command of a program, failing the test when it gets no state back.
#define RUN(program, ...) QVERIFY2((program).run({__VA_ARGS__}), (program).failure())

class TestTwoPrograms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void addListedAtTheOthersOpenBase_data() { engineRows(); }
    void addListedAtTheOthersOpenBase();
    void saveOfARecordDeletedElsewhere_data();
    void saveOfARecordDeletedElsewhere();
    void saveWhileAnotherClientHoldsTheRegistry_data() { engineRows(); }
    void saveWhileAnotherClientHoldsTheRegistry();
    void writeAfterAFailedPick_data();
    void writeAfterAFailedPick();
    void pickedAfterADeleteElsewhere_data();
    void pickedAfterADeleteElsewhere();
    void writeOverAChangeElsewhere_data();
    void writeOverAChangeElsewhere();

    // A file's alone: a server registry is not put back from a backup file under running
    // copies (its ids come from a sequence, tst_table_shared), nor is it in the folder.
    void restoreBetweenTwoProgramsAdds();
    void folderSwappedUnderTwoPrograms();

private:
    std::unique_ptr<EngineRegistry> registry(const QStringList& names)
    {
        return EngineRegistry::ofRow(m_server.get(), names);
    }

    std::unique_ptr<PgServer> m_server; // one for the suite: a database for each case
};

void TestTwoPrograms::initTestCase()
{
    m_server = std::make_unique<PgServer>();
    QVERIFY2(m_server->failure().isEmpty(), qPrintable(m_server->failure()));
}

void TestTwoPrograms::addListedAtTheOthersOpenBase()
{
    const auto registry = this->registry(three);
    Program a(registry->dir());
    Program b(registry->otherDir());
    QVERIFY2(a.started(), a.failure());
    QVERIFY2(b.started(), b.failure());
    RUN(b, "open");
    QCOMPARE(b.list(), three);

    RUN(a, "open");
    RUN(a, "type", "LabeledEdit1", "Delta");
    RUN(a, "type", "LabeledEdit2", "Delta street");
    RUN(a, "key", "Ins");
    QCOMPARE(a.status(), added);
    QCOMPARE(a.list(), three + QStringList{"Delta"});

    RUN(b, "state");
    QCOMPARE(b.list(), three); // the list is read at open base only
    RUN(b, "open");
    QCOMPARE(b.list(), three + QStringList{"Delta"});
    QCOMPARE(b.status(), baseOpened);
    RUN(b, "select", "3");
    QCOMPARE(b.view(), QStringList({"Delta", "Delta street", "", "", "", ""}));

    QVERIFY2(a.exit(), a.failure());
    QVERIFY2(b.exit(), b.failure());
}

void TestTwoPrograms::saveOfARecordDeletedElsewhere_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("position");  // the record selected in B, which A deletes
    QTest::addColumn<bool>("addAfter"); // A adds a record after the delete
    QTest::addColumn<bool>("byClient"); // another client (sqlite3, psql) deletes instead of A
    for (const char* engine : {"file", "server"}) {
        QTest::addRow("%s: deleted", engine) << engine << 1 << false << false;
        QTest::addRow("%s: the last deleted, then another added", engine)
            << engine << 2 << true << false;
        QTest::addRow("%s: deleted by another client", engine) << engine << 1 << false << true;
    }
}

// One program or another client deletes the record that the other program has selected; its
// save is refused with the engine's error naming the registry, writes nothing, not even over a
// record added meanwhile, and the program goes on.
void TestTwoPrograms::saveOfARecordDeletedElsewhere()
{
    QFETCH(int, position);
    QFETCH(bool, addAfter);
    QFETCH(bool, byClient);
    const auto registry = this->registry(three);
    Program a(registry->dir());
    Program b(registry->otherDir());
    QVERIFY2(a.started(), a.failure());
    QVERIFY2(b.started(), b.failure());
    RUN(b, "open");
    RUN(b, "select", QString::number(position));
    RUN(b, "type", "LabeledEdit2", "changed in B");
    const QStringList typed = b.view();

    if (byClient) {
        QCOMPARE(
            registry->elsewhere(
                QStringLiteral(R"(DELETE FROM "table" WHERE Name = '%1')").arg(three[position])),
            QString());
    } else {
        RUN(a, "open");
        RUN(a, "select", QString::number(position));
        RUN(a, "answer");
        RUN(a, "key", "Del");
        QCOMPARE(a.boxText(), deleteQuestion(three[position]));
        QCOMPARE(a.status(), deleted);
    }
    if (addAfter) {
        RUN(a, "type", "LabeledEdit1", "Delta");
        RUN(a, "key", "Ins");
        QCOMPARE(a.status(), added);
    }
    const QList<QStringList> before = registry->records();

    RUN(b, "answer");
    RUN(b, "key", "Ctrl+S");
    QCOMPARE(registry->records(), before);
    QVERIFY(b.boxShown());
    QCOMPARE(b.boxCaption(), Application::titleFor(QStringLiteral(WINDOW_DRIVER)));
    QCOMPARE(b.boxText(), reported(gone, *registry, registry->otherDir()));
    QCOMPARE(b.view(), typed);
    QCOMPARE(b.status(), baseOpened);
    QCOMPARE(b.selected(), position);

    RUN(b, "open");
    RUN(a, "open");
    QCOMPARE(b.list(), a.list());
    QVERIFY2(b.exit(), b.failure());
    QVERIFY2(a.exit(), a.failure());
}

// While another client holds the registry, a save is refused after the engine's wait and
// writes nothing; the record view keeps what was typed, and once the registry is free the same
// key saves it.
void TestTwoPrograms::saveWhileAnotherClientHoldsTheRegistry()
{
    const auto registry = this->registry(three);
    Program b(registry->dir());
    QVERIFY2(b.started(), b.failure());
    RUN(b, "open");
    RUN(b, "select", "0");
    RUN(b, "type", "LabeledEdit2", "changed in B");
    const QStringList typed = b.view();
    const QList<QStringList> before = registry->records();

    {
        const auto holder = registry->hold();
        RUN(b, "answer");
        RUN(b, "key", "Ctrl+S");
    }
    qInfo("the error report came %lld ms after Ctrl+S", b.boxMs());
    QVERIFY(b.boxShown());
    QVERIFY2(b.boxText().startsWith(registry->lockedText()), qPrintable(b.boxText()));
    QVERIFY2(b.boxText().endsWith(reported(QString(), *registry, registry->dir())),
             qPrintable(b.boxText()));
    QVERIFY2(b.boxMs() >= BusyTimeoutMs / 2 && b.boxMs() < 2 * BusyTimeoutMs,
             QByteArray::number(b.boxMs()));
    QCOMPARE(registry->records(), before);
    QCOMPARE(b.view(), typed);
    QCOMPARE(b.status(), baseOpened);

    RUN(b, "answer");
    RUN(b, "key", "Ctrl+S");
    QVERIFY2(!b.boxShown(), qPrintable(b.boxText()));
    QCOMPARE(b.status(), saved);
    QCOMPARE(registry->records().at(0), typed);
    QVERIFY2(b.exit(), b.failure());
}

void TestTwoPrograms::writeAfterAFailedPick_data()
{
    addSaveAndDeleteRows();
}

// A shows Beta; while another program holds the file, a click on Gamma fails. The record view
// no longer shows Beta and the record number is Gamma's; a save or delete is refused at once,
// asking nothing, and writes nothing, whatever was typed; once Gamma is shown, the same command
// acts on Gamma.
void TestTwoPrograms::writeAfterAFailedPick()
{
    QFETCH(bool, save);
    const auto registry = this->registry(three);
    Program a(registry->dir());
    QVERIFY2(a.started(), a.failure());
    RUN(a, "open");
    RUN(a, "select", "1");
    QCOMPARE(a.view().at(0), "Beta");
    {
        const auto holder = registry->hold();
        RUN(a, "answer");
        RUN(a, "select", "2");
    }
    QVERIFY2(a.boxText().startsWith(registry->lockedText()), qPrintable(a.boxText()));
    QCOMPARE(a.selected(), 2);
    QCOMPARE(a.number(), "3");
    QCOMPARE(a.view(), QStringList(6));
    const QList<QStringList> before = registry->records();

    RUN(a, "type", "LabeledEdit1", "Beta");
    RUN(a, "answer");
    RUN(a, "key", save ? "Ctrl+S" : "Del");
    QCOMPARE(a.boxes(), QStringList{reported(notRead, *registry, registry->dir())});
    QCOMPARE(registry->records(), before);

    RUN(a, "select", "2");
    QCOMPARE(a.number(), "3");
    QCOMPARE(a.view().at(0), "Gamma");
    QList<QStringList> expected = before;
    if (save) {
        RUN(a, "type", "LabeledEdit2", "Gamma's street");
        RUN(a, "key", "Ctrl+S");
        QCOMPARE(a.status(), saved);
        expected[2][1] = "Gamma's street";
    } else {
        RUN(a, "answer");
        RUN(a, "key", "Del");
        QCOMPARE(a.boxes(), QStringList{deleteQuestion("Gamma")});
        QCOMPARE(a.status(), deleted);
        expected.removeAt(2);
    }
    QCOMPARE(registry->records(), expected);
    QVERIFY2(a.exit(), a.failure());
}

void TestTwoPrograms::pickedAfterADeleteElsewhere_data()
{
    addSaveAndDeleteRows();
}

// A lists five organizations; B deletes the first. A's list still shows it: a click on it
// reports the deletion, a click on "Beta" shows Beta, and a save or delete there changes
// Beta and nothing else.
void TestTwoPrograms::pickedAfterADeleteElsewhere()
{
    QFETCH(bool, save);
    const QStringList five = three + QStringList{"Delta", "Epsilon"};
    const auto registry = this->registry(five);
    Program a(registry->dir());
    Program b(registry->otherDir());
    QVERIFY2(a.started(), a.failure());
    QVERIFY2(b.started(), b.failure());
    RUN(a, "open");
    QCOMPARE(a.list(), five);

    RUN(b, "open");
    RUN(b, "select", "0");
    RUN(b, "answer");
    RUN(b, "key", "Del");
    QCOMPARE(b.boxText(), deleteQuestion("Alpha"));
    QCOMPARE(b.status(), deleted);

    RUN(a, "answer");
    RUN(a, "select", "0");
    QVERIFY(a.boxShown());
    QCOMPARE(a.boxText(), reported(gone, *registry, registry->dir()));
    RUN(a, "select", "1");
    QVERIFY2(!a.boxShown(), qPrintable(a.boxText()));
    QList<QStringList> expected = registry->records();
    QCOMPARE(expected.at(0).at(0), "Beta");
    QCOMPARE(a.view(), expected.at(0));

    if (save) {
        RUN(a, "type", "LabeledEdit2", "Beta's new street");
        RUN(a, "key", "Ctrl+S");
        QCOMPARE(a.status(), saved);
        expected[0][1] = "Beta's new street";
    } else {
        RUN(a, "answer");
        RUN(a, "key", "Del");
        QCOMPARE(a.boxes(), QStringList{deleteQuestion("Beta")});
        QCOMPARE(a.status(), deleted);
        expected.removeFirst();
    }
    QCOMPARE(registry->records(), expected);
    QVERIFY2(a.exit(), a.failure());
    QVERIFY2(b.exit(), b.failure());
}

void TestTwoPrograms::writeOverAChangeElsewhere_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("save");     // else delete
    QTest::addColumn<bool>("byClient"); // another client (sqlite3, psql) changes it, not B
    for (const char* engine : {"file", "server"}) {
        for (const bool byClient : {false, true}) {
            const char* changer = byClient ? "another client" : "the other program";
            QTest::addRow("%s: save over %s", engine, changer) << engine << true << byClient;
            QTest::addRow("%s: delete over %s", engine, changer) << engine << false << byClient;
        }
    }
}

// A shows Beta; B, or another client, saves a new address for it. A's save or delete is
// refused through the error report, B's address stays, A's record view keeps what was typed;
// shown again, the record takes A's save.
void TestTwoPrograms::writeOverAChangeElsewhere()
{
    QFETCH(bool, save);
    QFETCH(bool, byClient);
    const auto registry = this->registry(three);
    Program a(registry->dir());
    Program b(registry->otherDir());
    QVERIFY2(a.started(), a.failure());
    QVERIFY2(b.started(), b.failure());
    RUN(a, "open");
    RUN(a, "select", "1");

    if (byClient) {
        QCOMPARE(
            registry->elsewhere(R"(UPDATE "table" SET Adress = 'B''s street' WHERE Name = 'Beta')"),
            QString());
    } else {
        RUN(b, "open");
        RUN(b, "select", "1");
        RUN(b, "type", "LabeledEdit2", "B's street");
        RUN(b, "key", "Ctrl+S");
        QCOMPARE(b.status(), saved);
    }
    const QList<QStringList> before = registry->records();
    QCOMPARE(before.at(1).at(1), "B's street");

    if (save) {
        RUN(a, "type", "LabeledEdit2", "A's street");
        const QStringList typed = a.view();
        RUN(a, "answer");
        RUN(a, "key", "Ctrl+S");
        QCOMPARE(a.boxes(), QStringList{reported(changed, *registry, registry->dir())});
        QCOMPARE(a.view(), typed);
    } else {
        RUN(a, "answer", "2");
        RUN(a, "key", "Del");
        QCOMPARE(a.boxes(), QStringList({deleteQuestion("Beta"),
                                         reported(changed, *registry, registry->dir())}));
    }
    QCOMPARE(a.status(), baseOpened);
    QCOMPARE(registry->records(), before);

    RUN(a, "select", "1");
    QCOMPARE(a.view().at(1), "B's street");
    RUN(a, "type", "LabeledEdit2", "A's street");
    RUN(a, "key", "Ctrl+S");
    QVERIFY2(!a.boxShown(), qPrintable(a.boxText()));
    QCOMPARE(a.status(), saved);
    QCOMPARE(registry->records().at(1).at(1), "A's street");
    QVERIFY2(a.exit(), a.failure());
    QVERIFY2(b.exit(), b.failure());
}

// A adds a firm; the registry is restored from a backup made before; a program started after
// adds one: it never takes A's rowid, so A's listed name never shows the newcomer and A's save
// never lands in it.
void TestTwoPrograms::restoreBetweenTwoProgramsAdds()
{
    TableFixture table(three);
    const QString backup =
        registry::backup(table.path(), registry::defaultBackupFolder(table.path()), 0).path;
    Program a(table.dir());
    QVERIFY2(a.started(), a.failure());
    RUN(a, "open");
    RUN(a, "type", "LabeledEdit1", "Delta");
    RUN(a, "key", "Ins");
    QCOMPARE(a.status(), added);
    QCOMPARE(a.list(), three + QStringList{"Delta"});

    registry::restore(backup, table.path());
    Program c(table.dir());
    QVERIFY2(c.started(), c.failure());
    RUN(c, "open");
    QCOMPARE(c.list(), three);
    RUN(c, "type", "LabeledEdit1", "Epsilon");
    RUN(c, "key", "Ins");
    QCOMPARE(c.status(), added);
    const QList<QStringList> stored = storedRecords(table.path());
    QCOMPARE(stored.size(), 4);

    RUN(a, "answer");
    RUN(a, "select", "3");
    QCOMPARE(a.boxText(), reported(gone, table.path()));
    RUN(a, "type", "LabeledEdit2", "A's address");
    RUN(a, "answer");
    RUN(a, "key", "Ctrl+S");
    QVERIFY(a.boxShown());
    QVERIFY2(a.status() != saved, qPrintable(a.status()));
    QCOMPARE(storedRecords(table.path()), stored);
    QVERIFY2(a.exit(), a.failure());
    QVERIFY2(c.exit(), c.failure());
}

// Two programs run in reg/; then `mv reg reg-old; mkdir reg; cp backup.db reg/table.db`. Their
// next commands work on reg/table.db, the file the folder's name now leads to: nothing is
// written into reg-old/table.db, and a program started in reg/ lists what they stored.
void TestTwoPrograms::folderSwappedUnderTwoPrograms()
{
    const QTemporaryDir base;
    const QString reg = base.filePath("reg");
    QVERIFY(QDir().mkdir(reg));
    createTableFile(reg + "/table.db", three);
    QVERIFY(QFile::copy(reg + "/table.db", base.filePath("backup.db")));
    Program a(reg);
    Program b(reg);
    QVERIFY2(a.started(), a.failure());
    QVERIFY2(b.started(), b.failure());
    RUN(a, "open");
    RUN(a, "select", "0");
    RUN(a, "type", "LabeledEdit2", "A's address");
    RUN(b, "open");

    QVERIFY(QDir().rename(reg, base.filePath("reg-old")));
    QVERIFY(QDir().mkdir(reg));
    QVERIFY(QFile::copy(base.filePath("backup.db"), reg + "/table.db"));
    const QList<QStringList> left = storedRecords(base.filePath("reg-old/table.db"));

    RUN(a, "key", "Ctrl+S");
    QCOMPARE(a.status(), saved);
    RUN(b, "type", "LabeledEdit1", "Delta");
    RUN(b, "key", "Ins");
    QCOMPARE(b.status(), added);
    QCOMPARE(storedRecords(base.filePath("reg-old/table.db")), left);
    const QList<QStringList> now = storedRecords(reg + "/table.db");
    QCOMPARE(now.size(), 4);
    QCOMPARE(now[0][1], "A's address");
    QCOMPARE(now[3][0], "Delta");

    Program c(reg);
    QVERIFY2(c.started(), c.failure());
    RUN(c, "open");
    QCOMPARE(c.list(), three + QStringList{"Delta"});
    QVERIFY2(a.exit(), a.failure());
    QVERIFY2(b.exit(), b.failure());
    QVERIFY2(c.exit(), c.failure());
}

QTEST_GUILESS_MAIN(TestTwoPrograms)
#include "tst_two_programs.moc"
