// A program killed in the middle of its writes: nothing it reported done is lost, nothing
// half-written remains, and the next program opens the file as if nothing had happened.
#include "TableFixture.h"
#include "Workload.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

namespace {

constexpr int Kills = 40;
constexpr quint32 Seed = 20240611;
// The longest the worker runs before it is killed; its first commits take a few milliseconds.
constexpr int LongestRunMs = 150;

} // namespace

class TestKilledWriter : public QObject
{
    Q_OBJECT

private slots:
    void killedWriterLosesNothing();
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
        QProcess worker;
        worker.start(QStringLiteral(RELIABILITY_WORKER),
                     {"crash", fixture.path(), QString::number(Seed + round),
                      QStringLiteral("k%1").arg(round)});
        QByteArray output;
        while (!output.startsWith("ready\n")) {
            QVERIFY2(worker.waitForReadyRead(30000), context + worker.readAllStandardError());
            output += worker.readAllStandardOutput();
        }
        QThread::msleep(random.bounded(1, LongestRunMs));
        worker.kill();
        QVERIFY(worker.waitForFinished(30000));
        output += worker.readAllStandardOutput();
        QVERIFY2(worker.exitStatus() == QProcess::CrashExit, context + output.right(300));

        const WorkerLog log(output);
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
}

QTEST_GUILESS_MAIN(TestKilledWriter)
#include "tst_killed_writer.moc"
