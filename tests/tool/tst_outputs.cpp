// Where lorven-table writes: an -o target that is not a regular file is never replaced, a
// failed write leaves no file, and a failed write to standard output fails the command.
#include "ToolFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <sys/sysmacros.h>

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

} // namespace

Q_DECLARE_METATYPE(Target)

class TestOutputs : public QObject
{
    Q_OBJECT

private slots:
    void refusedTargetStaysAsItWas_data();
    void refusedTargetStaysAsItWas();
    void failedStandardOutputFailsTheCommand_data();
    void failedStandardOutputFailsTheCommand();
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
    QTest::newRow("create") << QStringList{"create", "new.db"};
}

void TestOutputs::failedStandardOutputFailsTheCommand()
{
    QFETCH(QStringList, arguments);
    if (!QFileInfo::exists("/dev/full"))
        QSKIP("no /dev/full here");
    QTemporaryDir dir;
    writeTable(dir.filePath("table.db"), {{"ООО Ромашка", "", "", "", "", ""}});
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.setStandardOutputFile("/dev/full");
    process.start(toolPath(), arguments);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    // The last line: Qt may warn about the environment before.
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()).trimmed().split('\n').constLast(),
             "lorven-table: cannot write to standard output: No space left on device");
}

QTEST_GUILESS_MAIN(TestOutputs)
#include "tst_outputs.moc"
