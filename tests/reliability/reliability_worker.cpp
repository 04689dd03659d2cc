// Runs the windows' write sequences on a table file for the reliability suites, writing one
// tab-separated line per event to standard output and flushing it before going on, so that
// a line that reached the reader tells what had happened even if the worker is then killed:
//   ready                       the table is open
//   begin|done add NAME         an add, before it starts and after its commit returned
//   begin|done save OLD NEW     a save of the record OLD as NEW
//   begin|done delete NAME      a delete
//   lock MS                     the operation begun last was refused, after MS milliseconds,
//                               with the engine's "database is locked" for this file
//   report OPERATIONS LOCKS MS  at the end: operations run, lock failures, and the longest
//                               any single table call took
//   error KIND MESSAGE          any other failure; the worker then ends with status 1
//
// reliability_worker crash FILE SEED PREFIX
//     adds, saves and deletes any record, one operation after another, until it is killed
// reliability_worker share FILE SEED PREFIX OPERATIONS
//     runs OPERATIONS adds, saves and deletes on its own records while other workers do the
//     same on the same file, pausing up to 2 ms between operations as a user would (and so
//     leaving other programs a moment to take the file); a lock failure abandons the
//     operation
//
// New records are named PREFIX-N; the values of a record follow from its name.
#include "tests/reliability/Workload.h"
#include "tests/support/TableFixture.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

void say(const QStringList& fields)
{
    std::fputs(qPrintable(fields.join(QLatin1Char('\t')) + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The engine's refusal because another program holds the file, told as such.
bool isLockFailure(const EDBEngineError& error, const QString& path)
{
    return (error.errorCode() & 0xff) == SQLITE_BUSY &&
           error.message() == QStringLiteral("database is locked\nFile: ") + path;
}

// Runs one table call, keeping the longest time any call took.
struct CallClock
{
    qint64& longest;
    template <typename Call> decltype(auto) operator()(Call&& call) const
    {
        QElapsedTimer timer;
        timer.start();
        struct Keep
        {
            qint64& longest;
            QElapsedTimer& timer;
            ~Keep() { longest = std::max(longest, timer.elapsed()); }
        } keep{longest, timer};
        return call();
    }
};

class Worker
{
public:
    Worker(TTable& table, quint32 seed, QString prefix)
        : m_table(table), m_random(seed), m_prefix(std::move(prefix))
    {}

    // Runs one operation: an add, or a save or delete of a record this worker may change.
    void step()
    {
        const int choice = static_cast<int>(m_random.bounded(100));
        if (m_names.isEmpty() || choice < 45) {
            const QString name = newName();
            operation({"add", name}, [&] { addRecord(m_table, workloadRecord(name), clock()); });
            m_names << name;
            return;
        }
        const auto index = static_cast<qsizetype>(m_random.bounded(m_names.size()));
        const QString old = m_names[index];
        if (choice < 75) {
            const QString name = newName();
            operation({"save", old, name}, [&] {
                reach(old);
                saveRecord(m_table, workloadRecord(name), clock());
            });
            m_names[index] = name;
        } else {
            operation({"delete", old}, [&] {
                reach(old);
                clock()([&] { m_table.Delete(); });
            });
            m_names.removeAt(index);
        }
    }

    QStringList m_names; // the records this worker may save or delete
    qint64 m_longestCall = 0;

private:
    CallClock clock() { return CallClock{m_longestCall}; }

    QString newName() { return QStringLiteral("%1-%2").arg(m_prefix).arg(++m_made); }

    // Another worker may delete a record between the count and the read of its name, which
    // then fails; the next count no longer lists it. The record found is then read whole, as
    // the windows' select shows it before a save or delete.
    void reach(const QString& name)
    {
        for (int attempt = 1;; ++attempt) {
            try {
                if (!moveToName(m_table, name, clock()))
                    throw EDatabaseError(QStringLiteral("record %1 is gone").arg(name));
                clock()([&] { return currentRecord(m_table); });
                return;
            } catch (const EDBEngineError& error) {
                if (attempt == 100 || !error.message().startsWith(QStringLiteral(
                                          "record not found: it was deleted by another program")))
                    throw;
            }
        }
    }

    template <typename Work> void operation(const QStringList& what, Work&& work)
    {
        say(QStringList{"begin"} + what);
        work();
        say(QStringList{"done"} + what);
    }

    TTable& m_table;
    QRandomGenerator m_random;
    QString m_prefix;
    int m_made = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    const QStringList args = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    const bool share = args.value(0) == QLatin1String("share");
    if (args.size() != (share ? 5 : 4) || (!share && args[0] != QLatin1String("crash"))) {
        std::fputs("usage: reliability_worker crash FILE SEED PREFIX\n"
                   "       reliability_worker share FILE SEED PREFIX OPERATIONS\n",
                   stderr);
        return 2;
    }
    try {
        auto table = openTable(args[1]);
        Worker worker(*table, args[2].toUInt(), args[3]);
        say({"ready"});
        if (!share) {
            worker.m_names = listing(*table);
            for (;;)
                worker.step();
        }
        const int operations = args[4].toInt();
        QRandomGenerator random(args[2].toUInt() + 1);
        int locks = 0;
        for (int done = 0; done < operations; ++done) {
            QElapsedTimer timer;
            timer.start();
            QThread::msleep(random.bounded(3));
            try {
                worker.step();
            } catch (const EDBEngineError& error) {
                if (!isLockFailure(error, args[1]))
                    throw;
                ++locks;
                say({"lock", QString::number(timer.elapsed())});
            }
        }
        say({"report", QString::number(operations), QString::number(locks),
             QString::number(worker.m_longestCall)});
    } catch (const Exception& error) {
        say({"error", QString::fromLatin1(error.kindName()),
             QString(error.message()).replace(QLatin1Char('\n'), QLatin1String("\\n"))});
        return 1;
    }
    return 0;
}
