// Runs the built lorven-table as a process, as a user would, and checks the files it makes
// with SQLite directly.

#include "store/Unit2.h"
#include "tests/support/ToolFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

using namespace toolfixture;

namespace {

QString columnText(const SQLite::Statement& query, int column)
{
    return QString::fromUtf8(query.getColumn(column).getText());
}

// A field as show prints it: its name and a colon padded to eight columns, then the value,
// each further line indented to the same column; a line with no text ends without blanks.
QString printedField(const QString& name, const QString& value)
{
    QString printed;
    const QStringList lines = value.split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString prefix = i == 0 ? (name + u':').leftJustified(8) : QString(8, u' ');
        printed += (lines[i].isEmpty() ? prefix.trimmed() : prefix + lines[i]) + u'\n';
    }
    return printed;
}

} // namespace

class TestTool : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void createMakesTheProgramsSchema();
    void refusesWithAMessage_data();
    void refusesWithAMessage();
    void messagesShowControlCharactersEscaped_data();
    void messagesShowControlCharactersEscaped();
    void fillMakesPlausibleRecords();
    void fillIsDeterministicForASeed();
    void wrongRequisitesOnlyWhereAsked();
    void showPrintsEveryRecordInTableOrder();
    void showOfAnEmptyTable();
    void theProgramsStoreReadsAFilledTable();
    void speaksTheLanguageOfTheLocale_data();
    void speaksTheLanguageOfTheLocale();
    void helpShowsACommandsOwnOptions_data();
    void helpShowsACommandsOwnOptions();
    void theRussianCatalogueTranslatesEveryMessage();

private:
    Run run(const QStringList& arguments);
    QString path(const QString& name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

Run TestTool::run(const QStringList& arguments)
{
    return runTool(arguments, m_dir->path());
}

void TestTool::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestTool::createMakesTheProgramsSchema()
{
    const Run result = run({QStringLiteral("create"), QStringLiteral("table.db")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());

    SQLite::Database db(QFile::encodeName(path(QStringLiteral("table.db"))).toStdString());
    SQLite::Statement tables(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
    QVERIFY(tables.executeStep());
    QCOMPARE(columnText(tables, 0), QStringLiteral("table"));
    QVERIFY(!tables.executeStep());

    SQLite::Statement info(db, "PRAGMA table_info(\"table\")");
    QStringList columns;
    while (info.executeStep()) {
        columns << columnText(info, 1) + u' ' + columnText(info, 2) +
                       (info.getColumn(5).getInt() ? QStringLiteral(" PK") : QString());
    }
    QCOMPARE(columns,
             QStringList({"id INTEGER PK", "Name VARCHAR(50)", "Adress VARCHAR(50)", "Rek TEXT",
                          "Tel1 VARCHAR(50)", "Tel2 VARCHAR(50)", "Prim TEXT"}));
    QCOMPARE(db.execAndGet("SELECT count(*) FROM \"table\"").getInt(), 0);
    // A shared network folder cannot hold a WAL database; the file must keep the rollback journal.
    QCOMPARE(db.execAndGet("PRAGMA journal_mode").getString(), std::string("delete"));
}

void TestTool::refusesWithAMessage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("existing file")
        << QStringList{"create", "existing.db", "--fill", "3"} << 1 << "exists";
    QTest::newRow("missing directory")
        << QStringList{"create", "missing/table.db"} << 1 << "missing/table.db";
    QTest::newRow("no arguments") << QStringList{} << 2 << "expected a command and a file";
    QTest::newRow("no file") << QStringList{"create"} << 2 << "expected a command and a file";
    QTest::newRow("extra argument")
        << QStringList{"create", "a.db", "b.db"} << 2 << "expected a command and a file";
    QTest::newRow("unknown command") << QStringList{"make", "a.db"} << 2 << "unknown command";
    QTest::newRow("unknown option") << QStringList{"create", "a.db", "--rows", "3"} << 2 << "rows";
    QTest::newRow("negative fill")
        << QStringList{"create", "a.db", "--fill", "-1"} << 2 << "--fill";
    QTest::newRow("fill not a number")
        << QStringList{"create", "a.db", "--fill", "ten"} << 2 << "--fill";
    QTest::newRow("seed not a number")
        << QStringList{"create", "a.db", "--seed", "x"} << 2 << "--seed";
    QTest::newRow("more wrong requisites than organizations")
        << QStringList{"create", "a.db", "--fill", "3", "--wrong-requisites", "4"} << 2
        << "--wrong-requisites";
    QTest::newRow("fill with show")
        << QStringList{"show", "existing.db", "--fill", "3"} << 2 << "--fill";
    QTest::newRow("option of another command") << QStringList{"export", "existing.db", "--cards"}
                                               << 2 << "--cards does not belong to export";
    QTest::newRow("option of another command, first")
        << QStringList{"--keep", "3", "find", "existing.db", "x"} << 2
        << "--keep does not belong to find";
    QTest::newRow("short option of another command")
        << QStringList{"backup", "existing.db", "-o", "x"} << 2
        << "--output does not belong to backup";
    QTest::newRow("help of an unknown command")
        << QStringList{"help", "make"} << 2 << "unknown command 'make'";
    QTest::newRow("an unknown command's --help")
        << QStringList{"make", "--help"} << 2 << "unknown command 'make'";
    QTest::newRow("import without the CSV file")
        << QStringList{"import", "existing.db"} << 2 << "a table file and a CSV, XLSX or ODS file";
    QTest::newRow("unknown encoding")
        << QStringList{"export", "existing.db", "--encoding", "koi8-r"} << 2 << "koi8-r";
    QTest::newRow("unknown delimiter")
        << QStringList{"export", "existing.db", "--delimiter", "|"} << 2 << "--delimiter";
    QTest::newRow("pdf without its file") << QStringList{"pdf", "existing.db"} << 2 << "-o OUT.pdf";
    QTest::newRow("unknown order")
        << QStringList{"pdf", "existing.db", "-o", "a.pdf", "--sort", "date"} << 2
        << "--sort wants table or name, not 'date'";
    QTest::newRow("pages backwards")
        << QStringList{"pdf", "existing.db", "-o", "a.pdf", "--pages", "3-1"} << 2
        << "--pages wants FROM-TO, such as 1-3, not '3-1'";
    QTest::newRow("pages from 0") << QStringList{"pdf",   "existing.db", "-o",
                                                 "a.pdf", "--pages",     "0-2"}
                                  << 2 << "--pages wants FROM-TO";
    QTest::newRow("show a missing file") << QStringList{"show", "a.db"} << 1 << "a.db";
    QTest::newRow("show a file without the table")
        << QStringList{"show", "existing.db"} << 1 << "existing.db";
}

void TestTool::refusesWithAMessage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    const QByteArray existing("not a table file, keep me");
    QFile file(path(QStringLiteral("existing.db")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(existing);
    file.close();

    const Run result = run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    // A failure names its command; a refused line has none to name.
    const QString source = exitCode == 2 ? QString() : u' ' + arguments.constFirst();
    QVERIFY2(result.err.startsWith("lorven-table" + source + ": "), qPrintable(result.err));
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(readFile(path(QStringLiteral("existing.db"))), existing);
    QVERIFY(!QFile::exists(path(QStringLiteral("a.db"))));
}

void TestTool::messagesShowControlCharactersEscaped_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said"); // in the output or the error, as it must appear

    const QString esc(QChar(0x1B));
    QTest::newRow("a file name in a failure")
        << QStringList{"show", "no" + esc + "[2Jsuch.db"} << "no\\x1b[2Jsuch.db";
    QTest::newRow("a column's default in a finding")
        << QStringList{"check", "growing.db"} << "'\\x1b[31m' || zeroblob(15000000)";
    QTest::newRow("a folder in a report")
        << QStringList{"backup", "table.db", "a" + esc + "[Ab"} << "a\\x1b[Ab";
}

// Text from the command line, a file or the table reaches the terminal in a message with its
// control characters written out, never as escape sequences.
void TestTool::messagesShowControlCharactersEscaped()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    QCOMPARE(run({"create", "table.db"}).exitCode, 0);
    SQLite::Database(QFile::encodeName(path("growing.db")).toStdString(),
                     SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
        .exec("CREATE TABLE \"table\" (id INTEGER PRIMARY KEY, Name VARCHAR(50), Adress "
              "VARCHAR(50), Rek TEXT, Tel1 VARCHAR(50), Tel2 VARCHAR(50), Prim TEXT, Extra BLOB "
              "DEFAULT ('\x1B[31m' || zeroblob(15000000)))");

    const Run result = run(arguments);
    const QString all = QString::fromUtf8(result.out) + result.err;
    QVERIFY2(all.contains(said), qPrintable(all));
    QVERIFY2(!all.contains(QChar(0x1B)), qPrintable(all));
}

void TestTool::fillMakesPlausibleRecords()
{
    const int count = 2000;
    const Run result = run({QStringLiteral("create"), QStringLiteral("table.db"),
                            QStringLiteral("--fill"), QString::number(count)});
    QCOMPARE(result.exitCode, 0);

    const QList<Row> rows = readRows(path(QStringLiteral("table.db")));
    QCOMPARE(rows.size(), count);
    QSet<QString> names;
    const QRegularExpression loneBreak(QStringLiteral("\r(?!\n)|(?<!\r)\n"));
    for (const Row& row : rows) {
        names.insert(row[0]);
        QVERIFY2(!row[0].isEmpty() && !row[1].isEmpty() && !row[3].isEmpty(),
                 qPrintable(row.join(u'|')));
        for (int string : {0, 1, 3, 4}) {
            QVERIFY2(row[string].size() <= 50, qPrintable(row[string]));
        }
        for (int memo : {2, 5}) {
            QVERIFY2(row[memo].size() <= 100, qPrintable(row[memo]));
            QVERIFY2(!row[memo].contains(loneBreak), qPrintable(row[memo]));
        }
        QVERIFY2(row[2].contains(QStringLiteral("\r\n")), qPrintable(row[2]));
    }
    QVERIFY2(names.size() < count, "no name is repeated");
    QVERIFY2(names.size() > count / 4, "too few different names");
    // The demo's requisites are right: a new registry checks clean.
    const Run checked = run({QStringLiteral("check"), QStringLiteral("table.db")});
    QVERIFY2(checked.exitCode == 0, checked.out.left(2000).constData());
}

// Asked for, wrong requisites go into that many records and nowhere else: check names the
// INN of exactly the records that differ from the same seed's table without them, where they
// differ in that INN alone.
void TestTool::wrongRequisitesOnlyWhereAsked()
{
    const QStringList fill = {QStringLiteral("--fill"), QStringLiteral("300"),
                              QStringLiteral("--seed"), QStringLiteral("5")};
    QCOMPARE(run(QStringList{QStringLiteral("create"), QStringLiteral("right.db")} + fill).exitCode,
             0);
    QCOMPARE(run(QStringList{QStringLiteral("create"), QStringLiteral("wrong.db"),
                             QStringLiteral("--wrong-requisites"), QStringLiteral("7")} +
                 fill)
                 .exitCode,
             0);
    const QList<Row> right = readRows(path(QStringLiteral("right.db")));
    const QList<Row> wrong = readRows(path(QStringLiteral("wrong.db")));
    QCOMPARE(wrong.size(), right.size());
    const QRegularExpression inn(QStringLiteral("ИНН (\\d+)"));
    QStringList planted; // "record number: INN"
    for (qsizetype i = 0; i < wrong.size(); ++i) {
        if (wrong[i] == right[i])
            continue;
        const QString spoilt = inn.match(wrong[i][2]).captured(1);
        const QString rightInn = inn.match(right[i][2]).captured(1);
        QCOMPARE(spoilt.size(), rightInn.size());
        QCOMPARE(spoilt.chopped(1), rightInn.chopped(1));
        Row same = wrong[i];
        same[2].replace(spoilt, rightInn);
        QCOMPARE(same, right[i]);
        planted << QStringLiteral("%1: %2").arg(i + 1).arg(spoilt);
    }
    QCOMPARE(planted.size(), 7);

    QCOMPARE(run({QStringLiteral("check"), QStringLiteral("right.db")}).exitCode, 0);
    const Run checked = run({QStringLiteral("check"), QStringLiteral("wrong.db")});
    QVERIFY(checked.exitCode != 0);
    const QRegularExpression finding(QStringLiteral("№(\\d+), [^\\n]*(?:INN|ИНН) (\\d+):"));
    QStringList named;
    for (auto found = finding.globalMatch(QString::fromUtf8(checked.out)); found.hasNext();) {
        const QRegularExpressionMatch match = found.next();
        named << match.captured(1) + QStringLiteral(": ") + match.captured(2);
    }
    QCOMPARE(named, planted);
}

void TestTool::fillIsDeterministicForASeed()
{
    const auto create = [this](const QString& name, const QString& seed) {
        QStringList arguments = {QStringLiteral("create"), name, QStringLiteral("--fill"),
                                 QStringLiteral("50")};
        if (!seed.isEmpty())
            arguments << QStringLiteral("--seed") << seed;
        const Run result = run(arguments);
        QCOMPARE(result.exitCode, 0);
    };
    create(QStringLiteral("a1.db"), QStringLiteral("42"));
    create(QStringLiteral("a2.db"), QStringLiteral("42"));
    create(QStringLiteral("b.db"), QStringLiteral("43"));
    create(QStringLiteral("one.db"), QStringLiteral("1"));
    create(QStringLiteral("default.db"), QString()); // the seed is 1 unless given

    const QList<Row> first = readRows(path(QStringLiteral("a1.db")));
    QCOMPARE(first.size(), 50);
    QCOMPARE(readRows(path(QStringLiteral("a2.db"))), first);
    QVERIFY(readRows(path(QStringLiteral("b.db"))) != first);
    QCOMPARE(readRows(path(QStringLiteral("default.db"))),
             readRows(path(QStringLiteral("one.db"))));
}

void TestTool::showPrintsEveryRecordInTableOrder()
{
    QCOMPARE(run({QStringLiteral("create"), QStringLiteral("table.db"), QStringLiteral("--fill"),
                  QStringLiteral("5")})
                 .exitCode,
             0);
    {
        // A gap in the rowids: the record number counts records, the rowid stays the file's.
        SQLite::Database db(QFile::encodeName(path(QStringLiteral("table.db"))).toStdString(),
                            SQLite::OPEN_READWRITE);
        db.exec("DELETE FROM \"table\" WHERE rowid = 2");
        db.exec("UPDATE \"table\" SET Tel2 = '<b>x</b>', Prim = NULL WHERE rowid = 5");
        // A name that really begins with U+FEFF, which a UTF-8 decoder drops as a mark.
        db.exec("UPDATE \"table\" SET Name = char(65279) || 'Метка' WHERE rowid = 3");
    }
    const QList<Row> rows = readRows(path(QStringLiteral("table.db")));
    QCOMPARE(rows[1][0], QChar(0xFEFF) + QStringLiteral("Метка"));

    const Run result = run({QStringLiteral("show"), QStringLiteral("table.db")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    const QString out = QString::fromUtf8(result.out);

    // One block per record, all six fields, a blank line between blocks.
    static const QRegularExpression blockStart(QStringLiteral("\n(?=Record \\d+ \\(rowid)"));
    const QStringList blocks = out.split(blockStart);
    QCOMPARE(blocks.size(), rows.size());
    const QList<int> rowids{1, 3, 4, 5};
    const QStringList fields = {QStringLiteral("Name"), QStringLiteral("Adress"),
                                QStringLiteral("Rek"),  QStringLiteral("Tel1"),
                                QStringLiteral("Tel2"), QStringLiteral("Prim")};
    for (int i = 0; i < rows.size(); ++i) {
        QString block = QStringLiteral("Record %1 (rowid %2)\n").arg(i + 1).arg(rowids[i]);
        for (int field = 0; field < fields.size(); ++field)
            block += printedField(fields[field], rows[i][field]);
        QCOMPARE(blocks[i].split(u'\n'), block.split(u'\n')); // names the line that differs
    }
    QVERIFY(out.contains(QStringLiteral("Tel2:   <b>x</b>\nPrim:\n")));
}

void TestTool::showOfAnEmptyTable()
{
    QCOMPARE(run({QStringLiteral("create"), QStringLiteral("table.db")}).exitCode, 0);

    const Run result = run({QStringLiteral("show"), QStringLiteral("table.db")});

    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    QCOMPARE(QString::fromUtf8(result.out), QStringLiteral("The table has no records.\n"));
}

void TestTool::theProgramsStoreReadsAFilledTable()
{
    QCOMPARE(run({QStringLiteral("create"), QStringLiteral("table.db"), QStringLiteral("--fill"),
                  QStringLiteral("40")})
                 .exitCode,
             0);
    const QList<Row> rows = readRows(path(QStringLiteral("table.db")));

    // The data module opens table.db in the working directory, as the program does.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    TDataModule2 module;
    TTable& table = *module.Table1;
    QCOMPARE(table.RecordCount(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        table.First();
        table.MoveBy(i);
        Row read;
        for (int field = 0; field < table.Fields.Count(); ++field) {
            read << table.Fields[field].AsString();
        }
        QCOMPARE(read, rows[i]);
    }
}

void TestTool::speaksTheLanguageOfTheLocale_data()
{
    QTest::addColumn<QStringList>("locale"); // the session's variables, VARIABLE=value
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("says"); // on standard output when it succeeds, else on errors

    const QStringList russian{"LANG=ru_RU.UTF-8"};
    const QStringList refusedInRussian{
        QStringLiteral("lorven-table create: не удалось создать existing.db: файл уже существует")};
    const QStringList refusedInEnglish{
        "lorven-table create: cannot create existing.db: the file already exists (it is never "
        "overwritten)\n"};
    const QStringList create{"create", "existing.db"};

    // Qt's own texts of the parser come from Qt's catalogue, the rest from the tool's.
    QTest::newRow("help in Russian")
        << russian << QStringList{"--help"} << 0
        << QStringList{QStringLiteral("Использование: "),
                       QStringLiteral("Вывод справки по параметрам командной строки."),
                       QStringLiteral("Команды:"),
                       QStringLiteral("вывести записи в порядке таблицы")};
    QTest::newRow("help in C") << QStringList{"LANG=C"} << QStringList{"--help"} << 0
                               << QStringList{"Usage: ", "Displays help on commandline options.",
                                              "Commands:", "print the records in table order"};
    QTest::newRow("command's help in Russian")
        << russian << QStringList{"create", "--help"} << 0
        << QStringList{QStringLiteral("Использование: "),
                       QStringLiteral("Добавить <N> демонстрационных организаций."),
                       QStringLiteral("Файл таблицы.")};
    QTest::newRow("command's help in C")
        << QStringList{"LANG=C"} << QStringList{"create", "--help"} << 0
        << QStringList{"Usage: ", "Add <N> generated organizations.", "The table file."};
    QTest::newRow("result line in Russian")
        << russian << QStringList{"create", "new.db", "--fill", "2"} << 0
        << QStringList{QStringLiteral("Создан файл new.db, организаций в нём: 2.\n")};
    QTest::newRow("refusal in Russian") << russian << create << 1 << refusedInRussian;
    QTest::newRow("refusal in English")
        << QStringList{"LANG=en_US.UTF-8"} << create << 1 << refusedInEnglish;
    QTest::newRow("unknown option in Russian")
        << russian << QStringList{"create", "a.db", "--rows"} << 2
        << QStringList{QStringLiteral("lorven-table: Неизвестный параметр «rows».\n"
                                      "Подробнее: lorven-table --help\n")};
    QTest::newRow("wrong arguments in Russian")
        << russian << QStringList{"import", "existing.db"} << 2
        << QStringList{QStringLiteral("нужна команда, а за ней файл таблицы и файл CSV, XLSX или "
                                      "ODS; задано аргументов: 2")};

    // Which variable decides, as a session sets them.
    QTest::newRow("LC_MESSAGES over LANG") << QStringList{"LANG=C.UTF-8", "LC_MESSAGES=ru_RU.UTF-8"}
                                           << create << 1 << refusedInRussian;
    QTest::newRow("LC_ALL over LC_MESSAGES")
        << QStringList{"LC_MESSAGES=ru_RU.UTF-8", "LC_ALL=en_GB.UTF-8"} << create << 1
        << refusedInEnglish;
    QTest::newRow("LANGUAGE over LANG")
        << QStringList{"LANG=en_US.UTF-8", "LANGUAGE=ru:en"} << create << 1 << refusedInRussian;
    QTest::newRow("C whatever LANGUAGE says")
        << QStringList{"LANG=ru_RU.UTF-8", "LC_ALL=C", "LANGUAGE=ru"} << create << 1
        << refusedInEnglish;
    QTest::newRow("POSIX") << QStringList{"LANG=POSIX", "LANGUAGE=ru"} << create << 1
                           << refusedInEnglish;
}

void TestTool::speaksTheLanguageOfTheLocale()
{
    QFETCH(QStringList, locale);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, says);

    writeFile(path(QStringLiteral("existing.db")), "not a table file");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
        environment.remove(QString::fromLatin1(variable));
    }
    for (const QString& setting : locale) {
        environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    }
    const Run result = runTool(arguments, m_dir->path(), environment);
    QCOMPARE(result.exitCode, exitCode);
    const QString said = exitCode == 0 ? QString::fromUtf8(result.out) : result.err;
    for (const QString& words : says) {
        QVERIFY2(said.contains(words), qPrintable(said));
    }
    if (exitCode == 0) {
        QCOMPARE(result.err, QString());
    } else {
        QVERIFY2(said.startsWith(exitCode == 2 ? "lorven-table: "
                                               : "lorven-table " + arguments.constFirst() + ": "),
                 qPrintable(said));
        QCOMPARE(result.out, QByteArray());
    }
}

void TestTool::helpShowsACommandsOwnOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("notShown");

    const QStringList everyCommand{"create FILE",         "show FILE",  "export FILE",
                                   "import FILE SOURCE",  "pdf FILE",   "backup FILE [DIR]",
                                   "restore BACKUP FILE", "check FILE", "find FILE TEXT..."};
    const QStringList everyOption{"--fill",      "--seed",   "--output", "--encoding",
                                  "--delimiter", "--header", "--format", "--cards",
                                  "--sort",      "--keep",   "--full",   "--force"};
    QTest::newRow("the commands") << QStringList{"--help"} << everyCommand << everyOption;
    QTest::newRow("help alone") << QStringList{"help"} << everyCommand << everyOption;
    const auto others = [&](const QStringList& own) {
        QStringList rest = everyOption;
        for (const QString& option : own) {
            rest.removeAll(option);
        }
        return rest;
    };
    const QStringList exportOptions{"--output", "--encoding", "--delimiter",
                                    "--header", "--format",   "--force"};
    QTest::newRow("export --help")
        << QStringList{"export", "--help"}
        << QStringList{"export FILE", "-o, --output <OUT>"} + exportOptions
        << others(exportOptions);
    // Options may come first, as anywhere on the line.
    QTest::newRow("-h before pdf")
        << QStringList{"-h", "pdf"} << QStringList{"pdf FILE", "--cards", "--sort <ORDER>"}
        << others({"--output", "--cards", "--sort", "--force"});
    QTest::newRow("help backup") << QStringList{"help", "backup"}
                                 << QStringList{"backup FILE [DIR]", "--keep <N>", "[DIR]"}
                                 << others({"--keep"});
    QTest::newRow("find --help with its operands")
        << QStringList{"find", "table.db", "word", "--help"}
        << QStringList{"find FILE TEXT...", "--full"} << others({"--full"});
    QTest::newRow("a command without options")
        << QStringList{"restore", "--help"} << QStringList{"restore BACKUP FILE", "BACKUP"}
        << everyOption;
}

void TestTool::helpShowsACommandsOwnOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);

    const Run result = run(arguments);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    const QString help = QString::fromUtf8(result.out);
    for (const QString& text : shown) {
        QVERIFY2(help.contains(text), qPrintable(text + u'\n' + help));
    }
    for (const QString& text : notShown) {
        QVERIFY2(!help.contains(text), qPrintable(text + u'\n' + help));
    }
}

// Every message of the sources, as lupdate finds them now, has its Russian translation, with
// the same placeholders and the same final line break.
void TestTool::theRussianCatalogueTranslatesEveryMessage()
{
    const QString catalogue = path(QStringLiteral("lorven-table_ru.ts"));
    QVERIFY(QFile::copy(qEnvironmentVariable("LORVEN_TABLE_TS"), catalogue));
    QFile::setPermissions(catalogue, QFile::ReadOwner | QFile::WriteOwner);
    const Run updated =
        runProgram(qEnvironmentVariable("LORVEN_LUPDATE"),
                   {"-locations", "none", "-no-obsolete",
                    "@" + qEnvironmentVariable("LORVEN_TABLE_SOURCES"), "-ts", catalogue},
                   m_dir->path());
    QVERIFY2(updated.exitCode == 0, qPrintable(updated.err));

    QFile file(catalogue);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    static const QRegularExpression placeholder(QStringLiteral("%\\d+"));
    const auto placeholders = [](const QString& text) {
        QStringList found;
        for (const QRegularExpressionMatch& match : placeholder.globalMatch(text)) {
            found << match.captured();
        }
        found.sort();
        return found;
    };
    QStringList faults;
    int messages = 0;
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == u"source") {
            source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            ++messages;
            const bool unfinished = !xml.attributes().value(QStringLiteral("type")).isEmpty();
            const QString translation = xml.readElementText();
            if (unfinished || translation.isEmpty()) {
                faults << QStringLiteral("untranslated: ") + source;
            } else if (placeholders(source) != placeholders(translation) ||
                       source.endsWith(u'\n') != translation.endsWith(u'\n')) {
                faults << QStringLiteral("placeholders or line end differ: ") + source;
            }
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(messages > 50);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestTool)
#include "tst_tool.moc"
