// Several programs writing the same file at once, while yet another takes it for itself now
// and then: each operation either does what it reports or is refused with the engine's lock
// error within the engine's wait; none hangs, and the file stays whole.
#include "tests/reliability/Workload.h"
#include "tests/support/TableFixture.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int Workers = 3;
constexpr int Operations = 300;
// The engine waits about this long for a lock before it refuses.
constexpr qint64 BusyTimeoutMs = 2000;
// No single table call may wait much longer than the engine's wait.
constexpr qint64 LongestCallMs = 2 * BusyTimeoutMs;
constexpr int OverallTimeoutMs = 240000;
// Meanwhile another program takes the file for itself, for longer than the engine waits.
constexpr int Holds = 3;
constexpr unsigned long HoldMs = 2500;

} // namespace

class TestSharedWriters : public QObject
{
    Q_OBJECT

private slots:
    void concurrentWritersKeepEveryCommit();
};

void TestSharedWriters::concurrentWritersKeepEveryCommit()
{
    TableFixture fixture;
    std::vector<std::unique_ptr<QProcess>> workers;
    const QDeadlineTimer deadline(OverallTimeoutMs);
    std::vector<QByteArray> outputs(Workers);
    for (int i = 0; i < Workers; ++i) {
        auto& worker = workers.emplace_back(std::make_unique<QProcess>());
        worker->start(QStringLiteral(RELIABILITY_WORKER),
                      {"share", fixture.path(), QString::number(i + 1),
                       QStringLiteral("p%1").arg(i), QString::number(Operations)});
        // Each opened before the next starts and before anyone takes the file: an opening that
        // meets a lock fails as well, and on a loaded machine one worker's opening can outlast
        // the engine's wait of another's.
        QByteArray& output = outputs[static_cast<std::size_t>(i)];
        while (!output.startsWith("ready\n")) {
            QVERIFY2(worker->waitForReadyRead(30000),
                     worker->readAllStandardError() + " (exit code " +
                         QByteArray::number(worker->exitCode()) + ")");
            output += worker->readAllStandardOutput();
        }
    }
    for (int hold = 0; hold < Holds; ++hold) {
        QThread::msleep(300);
        SQLite::Database holder(fixture.path().toStdString(), SQLite::OPEN_READWRITE,
                                OverallTimeoutMs);
        holder.exec("BEGIN EXCLUSIVE");
        QThread::msleep(HoldMs);
        holder.exec("ROLLBACK");
    }
    for (auto& worker : workers) {
        if (!worker->waitForFinished(
                static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) {
            for (auto& straggler : workers)
                straggler->kill();
            QFAIL("a worker did not finish in time");
        }
    }

    QStringList expected;
    qint64 longestCall = 0;
    qint64 longestRefusal = 0;
    int refused = 0;
    for (int i = 0; i < Workers; ++i) {
        QProcess& worker = *workers[static_cast<std::size_t>(i)];
        const QByteArray output =
            outputs[static_cast<std::size_t>(i)] + worker.readAllStandardOutput();
        QVERIFY2(worker.exitStatus() == QProcess::NormalExit && worker.exitCode() == 0,
                 output.right(500) + worker.readAllStandardError());
        const WorkerLog log(output);
        QStringList names;
        for (const QStringList& operation : log.done)
            applyOperation(names, operation);
        expected << names;
        QVERIFY(log.inFlight.isEmpty());
        int locks = 0;
        for (const QStringList& line : log.others) {
            if (line.at(0) == QLatin1String("lock")) {
                ++locks;
                longestRefusal = std::max(longestRefusal, line.at(1).toLongLong());
            }
        }
        const QStringList report = log.others.last();
        QCOMPARE(report, QStringList({"report", QString::number(Operations), QString::number(locks),
                                      report.value(3)}));
        longestCall = std::max(longestCall, report.at(3).toLongLong());
        refused += locks;
        qInfo("worker %d: %lld operations done, %d refused by a lock, longest table call %s ms", i,
              static_cast<long long>(log.done.size()), locks, qPrintable(report.at(3)));
    }
    qInfo("%d refused in all; longest table call %lld ms, longest refused operation %lld ms",
          refused, longestCall, longestRefusal);
    QVERIFY2(refused > 0, "no operation met the other program's lock");
    QVERIFY2(longestCall < LongestCallMs, QByteArray::number(longestCall));

    QCOMPARE(integrityCheck(fixture.path()), QStringLiteral("ok"));
    const QList<QStringList> records = recordsThroughTable(fixture.path());
    QStringList found;
    for (const QStringList& record : records) {
        found << record.at(0);
        QCOMPARE(record, workloadRecord(record.at(0)));
    }
    found.sort();
    expected.sort();
    QCOMPARE(found, expected); // every record exactly once, every save in place
}

QTEST_GUILESS_MAIN(TestSharedWriters)
#include "tst_shared_writers.moc"
