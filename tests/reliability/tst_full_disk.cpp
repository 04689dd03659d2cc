// A write that meets a full disk: the commit fails with the engine's error, the file keeps
// every earlier record, nothing stays pending, and once there is room the same command
// succeeds.
#include "ConnectionSpy.h"
#include "TableFixture.h"
#include "Workload.h"

#include <QFileInfo>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

namespace {

enum class Limit
{
    Pages,    // the connection may not grow the file by a page: SQLite's "full"
    FileSize, // the process may not write past the file's size: the system refuses the write
};

enum class Command
{
    Add,
    Save,
};

// Keeps the file from growing while it lives.
class NoRoom
{
public:
    NoRoom(Limit limit, sqlite3* connection, const QString& path)
        : m_limit(limit), m_connection(connection)
    {
        if (limit == Limit::Pages) {
            pageLimit(pageCount());
            return;
        }
        // Past the limit the system refuses the write (EFBIG) instead of ending the process.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limited = m_previous;
        limited.rlim_cur = static_cast<rlim_t>(QFileInfo(path).size());
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~NoRoom()
    {
        if (m_limit == Limit::Pages) {
            pageLimit(1073741823);
            return;
        }
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    NoRoom(const NoRoom&) = delete;
    NoRoom& operator=(const NoRoom&) = delete;

private:
    qint64 pageCount() const
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_connection, "PRAGMA page_count", -1, &statement, nullptr);
        const qint64 pages =
            sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return pages;
    }
    void pageLimit(qint64 pages)
    {
        const QByteArray pragma = "PRAGMA max_page_count = " + QByteArray::number(pages);
        QCOMPARE(sqlite3_exec(m_connection, pragma.constData(), nullptr, nullptr, nullptr),
                 SQLITE_OK);
    }

    Limit m_limit;
    sqlite3* m_connection;
    rlimit m_previous{};
    void (*m_previousHandler)(int) = SIG_DFL;
};

QStringList names(int count)
{
    QStringList result;
    for (int i = 0; i < count; ++i)
        result << QStringLiteral("организация %1").arg(i);
    return result;
}

// Far larger than any free space in the file's pages.
QStringList largeRecord()
{
    QStringList values = recordFor(QStringLiteral("ООО «Большая запись»"));
    values[2] = QString(20000, QChar(0x0440)); // 'р'
    return values;
}

// Position of the record a save overwrites.
constexpr int Saved = 10;

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void failedCommitKeepsEverything_data();
    void failedCommitKeepsEverything();
};

void TestFullDisk::failedCommitKeepsEverything_data()
{
    QTest::addColumn<Limit>("limit");
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::newRow("add, page limit")
        << Limit::Pages << Command::Add << "database or disk is full" << SQLITE_FULL;
    QTest::newRow("save, page limit")
        << Limit::Pages << Command::Save << "database or disk is full" << SQLITE_FULL;
    QTest::newRow("add, file size limit")
        << Limit::FileSize << Command::Add << "disk I/O error" << SQLITE_IOERR;
    QTest::newRow("save, file size limit")
        << Limit::FileSize << Command::Save << "disk I/O error" << SQLITE_IOERR;
}

void TestFullDisk::failedCommitKeepsEverything()
{
    QFETCH(Limit, limit);
    QFETCH(Command, command);
    QFETCH(QString, text);
    QFETCH(int, code);
    // Enough records that the journal of a small change fits under the file's own size.
    TableFixture fixture(names(400));
    const QList<QStringList> before = recordsThroughTable(fixture.path());
    const ConnectionSpy spy;
    auto table = openTable(fixture.path());
    sqlite3* connection = spy.last();
    QVERIFY(connection);

    const auto run = [&] {
        table->First();
        if (command == Command::Add) {
            addRecord(*table, largeRecord());
        } else {
            table->MoveBy(Saved);
            saveRecord(*table, largeRecord());
        }
    };
    {
        const NoRoom noRoom(limit, connection, fixture.path());
        try {
            run();
            QFAIL("the commit succeeded without room");
        } catch (const EDBEngineError& error) {
            QCOMPARE(error.message(), text + "\nFile: " + fixture.path());
            QCOMPARE(error.errorCode() & 0xff, code);
        }
        QCOMPARE(table->State(), TDataSetState::dsBrowse); // nothing pending
        QCOMPARE(table->RecordCount(), before.size());
        QCOMPARE(listing(*table), storedNames(fixture.path()));
    }
    QCOMPARE(integrityCheck(fixture.path()), QStringLiteral("ok"));
    QCOMPARE(recordsThroughTable(fixture.path()), before);

    run(); // room is back: the same command now succeeds
    QList<QStringList> after = before;
    if (command == Command::Add)
        after << largeRecord();
    else
        after[Saved] = largeRecord();
    QCOMPARE(currentRecord(*table), largeRecord());
    QCOMPARE(recordsThroughTable(fixture.path()), after);
    QCOMPARE(integrityCheck(fixture.path()), QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_full_disk.moc"
