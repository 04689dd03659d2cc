// A program killed in the middle of its writes: nothing it reported done is lost, nothing
// half-written remains, and the next program opens the file as if nothing had happened.
#include "tests/reliability/Workload.h"
#include "tests/support/TableFixture.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <optional>

namespace {

constexpr int Kills = 40;
constexpr quint32 Seed = 20240611;
// The longest the worker runs before it is killed; its first commits take a few milliseconds.
constexpr int LongestRunMs = 150;

// Starts a worker that adds, saves and deletes on `path` until it is killed, lets it run for
// `runMs` after it has opened the table, kills it (SIGKILL) and returns what it reported.
std::optional<QByteArray> killedWorkerOutput(const QString& path, quint32 seed,
                                             const QString& prefix, unsigned long runMs)
{
    QProcess worker;
    worker.start(QStringLiteral(RELIABILITY_WORKER),
                 {"crash", path, QString::number(seed), prefix});
    QByteArray output;
    while (!output.startsWith("ready\n")) {
        if (!worker.waitForReadyRead(30000)) {
            qWarning("worker did not start: %s", worker.readAllStandardError().constData());
            return std::nullopt;
        }
        output += worker.readAllStandardOutput();
    }
    QThread::msleep(runMs);
    worker.kill();
    worker.waitForFinished(30000);
    output += worker.readAllStandardOutput();
    if (worker.exitStatus() != QProcess::CrashExit) {
        qWarning("worker ended before it was killed: %s", output.right(300).constData());
        return std::nullopt;
    }
    return output;
}

// SQLite's file change counter, read from the file's header.
quint32 changeCounter(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(24))
        return 0;
    return qFromBigEndian<quint32>(file.read(4).constData());
}

} // namespace

class TestKilledWriter : public QObject
{
    Q_OBJECT

private slots:
    void killedWriterLosesNothing();
    void watcherSeesCommitsAfterRollback();
};

// A worker adds, saves and deletes through the windows' sequences and reports each commit
// after it returns; it is killed (SIGKILL) at a random moment, again and again on the same
// file. After each kill the file must hold exactly the commits reported, plus at most the one
// in flight, whole or not at all.
void TestKilledWriter::killedWriterLosesNothing()
{
    TableFixture fixture;
    QRandomGenerator random(Seed);
    QStringList names; // what the file must hold, in table order
    int inFlight = 0;
    int inFlightLanded = 0;
    int journals = 0;
    int commits = 0;
    for (int round = 0; round < Kills; ++round) {
        const QByteArray context = QByteArray("after kill ") + QByteArray::number(round);
        const std::optional<QByteArray> output =
            killedWorkerOutput(fixture.path(), Seed + round, QStringLiteral("k%1").arg(round),
                               random.bounded(1, LongestRunMs));
        QVERIFY2(output, context);

        const WorkerLog log(*output);
        for (const QStringList& operation : log.done)
            applyOperation(names, operation);
        commits += static_cast<int>(log.done.size());
        QStringList withInFlight = names;
        if (!log.inFlight.isEmpty()) {
            ++inFlight;
            applyOperation(withInFlight, log.inFlight);
        }
        journals += QFile::exists(fixture.path() + QStringLiteral("-journal")) ? 1 : 0;

        // The next program opens the file through the store, which rolls back what the killed
        // one left half-done.
        QList<QStringList> records;
        const Raised failure = raised([&] { records = recordsThroughTable(fixture.path()); });
        QVERIFY2(failure.kind.isEmpty(), context + ": " + failure.message.toUtf8());
        QStringList found;
        for (const QStringList& record : records)
            found << record.at(0);
        if (found != names && found == withInFlight) {
            names = withInFlight;
            ++inFlightLanded;
        }
        QVERIFY2(found == names, context + ": " + found.join(' ').toUtf8() + " instead of " +
                                     names.join(' ').toUtf8());
        for (const QStringList& record : records)
            QCOMPARE(record, workloadRecord(record.at(0)));
        QCOMPARE(integrityCheck(fixture.path()), QStringLiteral("ok"));
        QCOMPARE(storedNames(fixture.path()), names);
    }
    qInfo("%d kills: %d commits reported, %d kills with a write in flight (%d of them had "
          "landed), %d left a journal to roll back; %lld records at the end",
          Kills, commits, inFlight, inFlightLanded, journals, static_cast<long long>(names.size()));
    QVERIFY2(inFlight > 0, "no kill met a write in flight");
    // A journal is left only by a kill inside a write transaction: the store makes it at the
    // transaction's first change and its commit deletes it. So at least this share of the
    // kills tested the rollback of a half-done write, not just a file at rest.
    QVERIFY2(journals >= Kills / 4,
             qPrintable(QStringLiteral("only %1 of %2 kills landed inside a write transaction")
                            .arg(journals)
                            .arg(Kills)));
}

// A program that has the file open while a writer dies inside its commit reads the file as the
// writer left it, rolled back, and still sees the next commit. The dying writer may already
// have moved the header's change counter on, and the next commit moves it to the same value.
void TestKilledWriter::watcherSeesCommitsAfterRollback()
{
    TableFixture fixture({"a"});
    auto watcher = openTable(fixture.path());
    const QString journal = fixture.path() + QStringLiteral("-journal");
    QRandomGenerator random(Seed);
    quint32 interim = 0;
    for (int round = 0;; ++round) {
        QVERIFY2(round < 200, "no kill came after the writer had written the file's header");
        QVERIFY(killedWorkerOutput(fixture.path(), Seed + round, QStringLiteral("w%1").arg(round),
                                   random.bounded(1, LongestRunMs)));
        if (!QFile::exists(journal))
            continue;
        interim = changeCounter(fixture.path());
        watcher->RecordCount(); // finds the file changed and rolls the journal back
        if (changeCounter(fixture.path()) != interim) {
            qInfo("kill %d left the header written and a journal to roll back", round + 1);
            break;
        }
    }
    auto writer = openTable(fixture.path());
    addRecord(*writer, recordFor("after"));
    QCOMPARE(changeCounter(fixture.path()), interim);
    QCOMPARE(watcher->RecordCount(), writer->RecordCount());
    QCOMPARE(listing(*watcher), storedNames(fixture.path()));
}

QTEST_GUILESS_MAIN(TestKilledWriter)
#include "tst_killed_writer.moc"
