// Opening a table file: the engine's refusals, field binding, the data module, and a file
// that may only be read.
#include "store/Unit2.h"
#include "tests/support/TableFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace {

enum class Damage
{
    Missing,
    ZeroBytes,
    NotADatabase,
    Damaged,
    NoTable
};

void makeFile(const QString& path, Damage damage)
{
    QFile file(path);
    switch (damage) {
    case Damage::Missing:
        return;
    case Damage::ZeroBytes:
        QVERIFY(file.open(QIODevice::WriteOnly));
        return;
    case Damage::NotADatabase:
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("Name;Adress\nООО Ромашка;Москва\n").repeated(200));
        return;
    case Damage::Damaged: {
        QStringList names;
        for (int i = 0; i < 500; ++i)
            names << QStringLiteral("organization %1").arg(i);
        createTableFile(path, names);
        // Overwrite the table's root page (page 2); the schema on page 1 stays readable.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(4096));
        file.write(QByteArray(4096, '\x5a'));
        return;
    }
    case Damage::NoTable:
        createTableFile(path, {}, "CREATE TABLE organizations (Name VARCHAR(50))");
        return;
    }
}

// Makes the working directory `path` for the lifetime of the object.
class WorkingDirectory
{
public:
    explicit WorkingDirectory(const QString& path) : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(path);
    }
    ~WorkingDirectory() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

QMap<QString, QString> parseReport(const QByteArray& output)
{
    QMap<QString, QString> values;
    for (const QString& line : QString::fromUtf8(output).split('\n', Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf('=');
        values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

} // namespace

class TestTableOpen : public QObject
{
    Q_OBJECT

private slots:
    void engineRefusesFile_data();
    void engineRefusesFile();
    void fieldDoesNotBind_data();
    void fieldDoesNotBind();
    void fieldsBindByNameInAnyOrderAndCase();
    void dataModuleOpensTableInWorkingDirectory();
    void dataModuleFailsWithoutTableFile();
    void readOnlyFileOpensForReading_data();
    void readOnlyFileOpensForReading();
};

void TestTableOpen::engineRefusesFile_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code"); // SQLite's primary result code

    QTest::newRow("missing file") << Damage::Missing << "unable to open database file"
                                  << SQLITE_CANTOPEN;
    QTest::newRow("0-byte file") << Damage::ZeroBytes << "no such table: table" << SQLITE_ERROR;
    QTest::newRow("not a database")
        << Damage::NotADatabase << "file is not a database" << SQLITE_NOTADB;
    QTest::newRow("damaged database")
        << Damage::Damaged << "database disk image is malformed" << SQLITE_CORRUPT;
    QTest::newRow("no table \"table\"")
        << Damage::NoTable << "no such table: table" << SQLITE_ERROR;
}

void TestTableOpen::engineRefusesFile()
{
    QFETCH(Damage, damage);
    QFETCH(QString, text);
    QFETCH(int, code);
    QTemporaryDir dir;
    const QString path = dir.filePath("table.db");
    makeFile(path, damage);
    const qint64 size = QFileInfo(path).size();

    auto table = makeTable(path);
    int errorCode = -1;
    QString message;
    try {
        table->setActive(true);
    } catch (const EDBEngineError& error) {
        errorCode = error.errorCode();
        message = error.message();
    }
    QCOMPARE(message, text + "\nFile: " + QDir::toNativeSeparators(path));
    QCOMPARE(errorCode & 0xff, code);
    QVERIFY(!table->Active());
    QCOMPARE(QFile::exists(path), damage != Damage::Missing); // never created
    QCOMPARE(QFileInfo(path).size(), size);
}

void TestTableOpen::fieldDoesNotBind_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("message");

    QTest::newRow("no Prim")
        << "Name VARCHAR(50), Adress VARCHAR(50), Rek TEXT, Tel1 VARCHAR(50), Tel2 VARCHAR(50)"
        << "Table1: Field 'Prim' not found";
    QTest::newRow("Rek a string")
        << "Name VARCHAR(50), Adress VARCHAR(50), Rek VARCHAR(50), Tel1 VARCHAR(50), "
           "Tel2 VARCHAR(50), Prim TEXT"
        << "Table1: Type mismatch for field 'Rek', expecting: Memo actual: String";
    QTest::newRow("Name a memo")
        << "Name TEXT, Adress VARCHAR(50), Rek TEXT, Tel1 VARCHAR(50), Tel2 VARCHAR(50), Prim TEXT"
        << "Table1: Type mismatch for field 'Name', expecting: String actual: Memo";
    QTest::newRow("Adress an integer")
        << "Name VARCHAR(50), Adress INTEGER, Rek TEXT, Tel1 VARCHAR(50), Tel2 VARCHAR(50), "
           "Prim TEXT"
        << "Table1: Type mismatch for field 'Adress', expecting: String actual: Integer";
    QTest::newRow("Tel1 of a type the store ignores")
        << "Name VARCHAR(50), Adress VARCHAR(50), Rek TEXT, Tel1 DATE, Tel2 VARCHAR(50), "
           "Prim TEXT"
        << "Table1: Field 'Tel1' not found";
}

void TestTableOpen::fieldDoesNotBind()
{
    QFETCH(QString, columns);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath("table.db");
    createTableFile(
        path, {}, QStringLiteral(R"(CREATE TABLE "table" (%1))").arg(columns).toUtf8().constData());
    auto table = makeTable(path);
    const Raised failure = raised([&] { table->setActive(true); });
    QCOMPARE(failure.kind, "EDatabaseError");
    QCOMPARE(failure.message, message);
    QVERIFY(!table->Active());
}

void TestTableOpen::fieldsBindByNameInAnyOrderAndCase()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("table.db");
    createTableFile(path, {},
                    R"(CREATE TABLE "table" (prim CLOB, TEL2 NVARCHAR(20), extra DATE, )"
                    R"(tel1 CHAR(50), REK BLOB, adress CHARACTER(50), name nchar(50)))");
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Statement insert(db, R"(INSERT INTO "table" VALUES (?, ?, ?, ?, ?, ?, ?))");
        const QStringList values{"p", "t2", "x", "t1", "r", "a", "n"};
        for (int i = 0; i < values.size(); ++i)
            insert.bind(i + 1, values[i].toStdString());
        insert.exec();
    }
    auto table = openTable(path);
    QStringList read;
    for (int i = 0; i < table->Fields.Count(); ++i)
        read << table->Fields[i].AsString();
    QCOMPARE(read, QStringList({"n", "a", "r", "t1", "t2", "p"}));

    table->Edit();
    table->Fields[2].Assign("bank\r\naccount"); // a memo over a blob column
    table->ApplyRange();
    auto reopened = openTable(path);
    QCOMPARE(reopened->Fields[2].AsString(), "bank\r\naccount");
}

void TestTableOpen::dataModuleOpensTableInWorkingDirectory()
{
    TableFixture fixture({"ООО Ромашка", "ЗАО Василёк"});
    const WorkingDirectory cwd(fixture.dir());
    TDataModule2 module;
    TTable& table = *module.Table1;
    QCOMPARE(table.objectName(), "Table1");
    QCOMPARE(table.TableName(), "table.db");
    QCOMPARE(table.State(), TDataSetState::dsBrowse);
    QCOMPARE(module.DataSource1->DataSet, module.Table1);

    const TField* expected[] = {module.Table1Name, module.Table1Adress, module.Table1Rek,
                                module.Table1Tel1, module.Table1Tel2,   module.Table1Prim};
    QCOMPARE(table.Fields.Count(), 6);
    const QStringList first = recordFor("ООО Ромашка");
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(&table.Fields[i], expected[i]);
        QCOMPARE(table.Fields[i].AsString(), first[i]);
    }
    QCOMPARE(listing(table), QStringList({"ООО Ромашка", "ЗАО Василёк"}));
}

void TestTableOpen::dataModuleFailsWithoutTableFile()
{
    QTemporaryDir dir;
    const WorkingDirectory cwd(dir.path());
    const Raised failure = raised([] { TDataModule2 module; });
    QCOMPARE(failure.kind, "EDBEngineError");
    QCOMPARE(failure.message,
             "unable to open database file\nFile: " +
                 QDir::toNativeSeparators(QDir(dir.path()).absoluteFilePath("table.db")));
    QVERIFY(!QFile::exists(dir.filePath("table.db")));
}

void TestTableOpen::readOnlyFileOpensForReading_data()
{
    QTest::addColumn<bool>("russian");
    QTest::newRow("C") << false;
    QTest::newRow("Russian") << true;
}

// A file that can only be read opens for reading, and Insert, Edit and Delete each refuse with
// the same text: under a Russian locale with what to do on a line of its own.
void TestTableOpen::readOnlyFileOpensForReading()
{
    QFETCH(bool, russian);
    TableFixture fixture({"first", "second"});
    QVERIFY(QFile::setPermissions(
        fixture.dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    QVERIFY(QFile::setPermissions(fixture.path(),
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    // Mode bits do not bind a privileged user: then the probe runs as "nobody", who may
    // read the file but not write it.
    QString program = QStringLiteral(READONLY_PROBE);
    QStringList arguments{fixture.path()};
    if (russian)
        arguments << "ru";
    QFile probe(fixture.path());
    const bool privileged = probe.open(QIODevice::ReadWrite);
    probe.close();
    if (privileged) {
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        if (setpriv.isEmpty())
            QSKIP("privileged, and setpriv is missing to run the probe as an unprivileged user");
        arguments.prepend(program);
        arguments.prepend("--clear-groups");
        arguments.prepend("--regid=nogroup");
        arguments.prepend("--reuid=nobody");
        program = setpriv;
    }
    QProcess process;
    process.start(program, arguments);
    QVERIFY(process.waitForFinished(30000));
    const QMap<QString, QString> report = parseReport(process.readAllStandardOutput());
    if (privileged && !report.contains("started")) {
        QSKIP(qPrintable("cannot run the probe as an unprivileged user: " +
                         QString::fromLocal8Bit(process.readAllStandardError())));
    }
    QCOMPARE(report.value("writable"), "0"); // the situation is real
    QCOMPARE(report.value("open"), "ok");
    QCOMPARE(report.value("canModify"), "0");
    QCOMPARE(report.value("count"), "2");
    QCOMPARE(report.value("name"), "first");
    QString refused = "EDatabaseError Table1: Cannot modify a read-only dataset";
    if (russian)
        refused += "\\nфайл таблицы можно только читать; проверьте права на файл и на его папку";
    QCOMPARE(report.value("insert"), refused);
    QCOMPARE(report.value("edit"), refused);
    QCOMPARE(report.value("delete"), refused);
    QCOMPARE(report.value("state"), QString::number(int(TDataSetState::dsBrowse)));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(storedNames(fixture.path()), QStringList({"first", "second"}));
}

QTEST_GUILESS_MAIN(TestTableOpen)
#include "tst_table_open.moc"
