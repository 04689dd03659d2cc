// Where lorven-table writes: an -o target that is not a regular file, or is the table itself,
// is never replaced, a failed write leaves no file, and a failed write to standard output fails
// the command whose output is the work, but not one whose work is committed.
#include "tests/support/ToolFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace toolfixture;

namespace {

enum class Target
{
    Fifo,
    Device,
    MissingFolder,
    ReadOnlyFolder,
};

// What a target is on disk, so that a test sees it was not replaced.
QString kindOf(const QString& path)
{
    struct stat status;
    if (lstat(QFile::encodeName(path).constData(), &status) != 0)
        return "missing";
    return S_ISFIFO(status.st_mode)  ? "fifo"
           : S_ISCHR(status.st_mode) ? "character device"
           : S_ISREG(status.st_mode) ? "regular file"
                                     : "other";
}

// Runs the tool in `dir` with its standard output on a full disk; `err` is standard error's
// last line (Qt may warn about the environment before it).
Run runOntoFullDisk(const QString& dir, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.setStandardOutputFile("/dev/full");
    process.start(toolPath(), arguments);
    Run run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.err = QString::fromUtf8(process.readAllStandardError()).trimmed().split('\n').constLast();
    return run;
}

} // namespace

Q_DECLARE_METATYPE(Target)

class TestOutputs : public QObject
{
    Q_OBJECT

private slots:
    void refusedTargetStaysAsItWas_data();
    void refusedTargetStaysAsItWas();
    void theTableIsNeverAnOutput_data();
    void theTableIsNeverAnOutput();
    void failedStandardOutputFailsTheCommand_data();
    void failedStandardOutputFailsTheCommand();
    void committedWorkStandsWhenItsStatusCannotBeSaid_data();
    void committedWorkStandsWhenItsStatusCannotBeSaid();
};

void TestOutputs::refusedTargetStaysAsItWas_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<QString>("reason");

    const QString notRegular =
        "it exists and is not a regular file (a folder, device or pipe is never replaced)";
    QTest::newRow("named pipe") << Target::Fifo << notRegular;
    QTest::newRow("device node") << Target::Device << notRegular;
    QTest::newRow("missing folder") << Target::MissingFolder << "No such file or directory";
    QTest::newRow("read-only folder") << Target::ReadOnlyFolder << "Permission denied";
}

void TestOutputs::refusedTargetStaysAsItWas()
{
    QFETCH(Target, target);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    openToEveryone(dir.path());
    writeTable(dir.filePath("table.db"), {{"ООО Ромашка", "", "", "", "", ""}});
    QString out = dir.filePath("out");
    switch (target) {
    case Target::Fifo:
        QCOMPARE(mkfifo(QFile::encodeName(out).constData(), 0666), 0);
        break;
    case Target::Device:
        // A node of the null device where the test may make one, the device itself elsewhere.
        if (mknod(QFile::encodeName(out).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            out = "/dev/null";
        break;
    case Target::MissingFolder:
        out = dir.filePath("missing/out");
        break;
    case Target::ReadOnlyFolder:
        QVERIFY(QDir(dir.path()).mkdir("locked"));
        QVERIFY(QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner |
                                                                  QFile::ReadOther |
                                                                  QFile::ExeOther));
        out = dir.filePath("locked/out");
        break;
    }
    const QString kind = kindOf(out);
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System);

    for (const QStringList& command :
         {QStringList{"export"}, QStringList{"export", "--format", "xlsx"}, QStringList{"pdf"}}) {
        const QStringList arguments = command + QStringList{dir.filePath("table.db"), "-o", out};
        // Mode bits bind no privileged user: the read-only folder meets an unprivileged one.
        std::optional<Run> run = target == Target::ReadOnlyFolder
                                     ? runUnprivileged(toolPath(), arguments, dir.path())
                                     : runTool(arguments, dir.path());
        if (!run)
            QSKIP("cannot run lorven-table as an unprivileged user");
        QCOMPARE(run->exitCode, 1);
        QCOMPARE(run->out, QByteArray());
        QVERIFY2(run->err.contains("cannot write " + out + ": " + reason), qPrintable(run->err));
        QCOMPARE(kindOf(out), kind);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System), before);
    }
}

void TestOutputs::failedStandardOutputFailsTheCommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("show") << QStringList{"show", "table.db"};
    QTest::newRow("export") << QStringList{"export", "table.db"};
    QTest::newRow("export -o -") << QStringList{"export", "table.db", "-o", "-"};
    QTest::newRow("export xlsx -o -")
        << QStringList{"export", "table.db", "-o", "-", "--format", "xlsx"};
    QTest::newRow("pdf -o -") << QStringList{"pdf", "table.db", "-o", "-"};
}

void TestOutputs::failedStandardOutputFailsTheCommand()
{
    QFETCH(QStringList, arguments);
    if (!QFileInfo::exists("/dev/full"))
        QSKIP("no /dev/full here");
    QTemporaryDir dir;
    writeTable(dir.filePath("table.db"), {{"ООО Ромашка", "", "", "", "", ""}});
    const Run run = runOntoFullDisk(dir.path(), arguments);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, "lorven-table " + arguments.constFirst() +
                          ": cannot write to standard output: No space left on device");
}

void TestOutputs::theTableIsNeverAnOutput_data()
{
    QTest::addColumn<QString>("out");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("reason"); // empty: written

    const QString itself = "it is the table file table.db itself, which an output never replaces";
    const QString database = "it is an SQLite database, perhaps a table file; --force replaces it";
    QTest::newRow("by name") << "table.db" << QStringList() << itself;
    QTest::newRow("by ./") << "./table.db" << QStringList() << itself;
    QTest::newRow("by a symlink") << "link.db" << QStringList() << itself;
    QTest::newRow("by a hard link") << "hard.db" << QStringList() << itself;
    QTest::newRow("itself, forced") << "table.db" << QStringList{"--force"} << itself;
    QTest::newRow("another table file") << "other.db" << QStringList() << database;
    QTest::newRow("another table file, forced") << "other.db" << QStringList{"--force"} << "";
}

void TestOutputs::theTableIsNeverAnOutput()
{
    QFETCH(QString, out);
    QFETCH(QStringList, options);
    QFETCH(QString, reason);
    const auto sha256 = [](const QString& path) {
        return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256);
    };
    for (const QStringList& command :
         {QStringList{"export"}, QStringList{"export", "--format", "xlsx"}, QStringList{"pdf"}}) {
        QTemporaryDir dir;
        writeTable(dir.filePath("table.db"), {{"ООО Ромашка", "", "", "", "", ""}});
        writeTable(dir.filePath("other.db"), {});
        QVERIFY(QFile::link("table.db", dir.filePath("link.db")));
        QCOMPARE(link(QFile::encodeName(dir.filePath("table.db")).constData(),
                      QFile::encodeName(dir.filePath("hard.db")).constData()),
                 0);
        const QByteArray table = sha256(dir.filePath("table.db"));
        const QByteArray target = sha256(dir.filePath(out));
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden);

        const Run run = runTool(command + QStringList{"table.db", "-o", out} + options, dir.path());
        QCOMPARE(sha256(dir.filePath("table.db")), table);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
        if (reason.isEmpty()) {
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            QVERIFY(sha256(dir.filePath(out)) != target);
            continue;
        }
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.contains("lorven-table " + command.constFirst() + ": cannot write " + out +
                                  ": " + reason),
                 qPrintable(run.err));
        QCOMPARE(sha256(dir.filePath(out)), target);
    }
}

void TestOutputs::committedWorkStandsWhenItsStatusCannotBeSaid_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("made");     // a file the work leaves, relative to the folder
    QTest::addColumn<QString>("lastName"); // of the table's last record after the work
    QTest::newRow("create") << QStringList{"create", "new.db"} << "new.db"
                            << "ООО Ромашка";
    QTest::newRow("import") << QStringList{"import", "table.db", "in.csv"} << ""
                            << "ИП Петров";
    QTest::newRow("backup") << QStringList{"backup", "table.db", "saved"} << "saved"
                            << "ООО Ромашка";
    QTest::newRow("restore") << QStringList{"restore", "copy.db", "table.db"} << "backups"
                             << "ИП Петров";
}

void TestOutputs::committedWorkStandsWhenItsStatusCannotBeSaid()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, made);
    QFETCH(QString, lastName);
    if (!QFileInfo::exists("/dev/full"))
        QSKIP("no /dev/full here");
    QTemporaryDir dir;
    writeTable(dir.filePath("table.db"), {{"ООО Ромашка", "", "", "", "", ""}});
    writeTable(dir.filePath("copy.db"), {{"ИП Петров", "", "", "", "", ""}});
    writeFile(dir.filePath("in.csv"), "Name\r\nИП Петров\r\n");
    const Run run = runOntoFullDisk(dir.path(), arguments);
    // Run twice, a script would add the records twice.
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.err, "lorven-table " + arguments.constFirst() +
                          ": cannot write to standard output: No space left on device");
    if (!made.isEmpty())
        QVERIFY(QFileInfo::exists(dir.filePath(made)));
    QCOMPARE(readRows(dir.filePath("table.db")).constLast().constFirst(), lastName);
}

QTEST_GUILESS_MAIN(TestOutputs)
#include "tst_outputs.moc"
