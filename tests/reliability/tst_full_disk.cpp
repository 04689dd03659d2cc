// A write that meets a full disk: the commit fails with the engine's error, the file keeps
// every earlier record, nothing stays pending, and once there is room the same command
// succeeds. First on a real small file system filled up, where the journal or the table
// cannot be written; then under limits that stand in for one where no file system can be
// mounted.
#include "registry/core/Registry.h"
#include "registry/safety/Backup.h"
#include "tests/reliability/ConnectionSpy.h"
#include "tests/reliability/Workload.h"
#include "tests/support/TableFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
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

// The command's write, through the windows' sequence: the large record added, or saved over
// the record at position Saved.
void write(TTable& table, Command command)
{
    table.First();
    if (command == Command::Add) {
        addRecord(table, largeRecord());
    } else {
        table.MoveBy(Saved);
        saveRecord(table, largeRecord());
    }
}

// What the file holds once the command's write succeeded on records.
QList<QStringList> written(QList<QStringList> records, Command command)
{
    if (command == Command::Add)
        records << largeRecord();
    else
        records[Saved] = largeRecord();
    return records;
}

constexpr qint64 FileSystemPage = 4096;

// A small tmpfs mounted over a fresh directory in a mount namespace of this process's own, so
// no other process sees it and it goes with the process. Needs the right to mount (root, or a
// user namespace); reason() says why there is none.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(qint64 bytes)
    {
        if (!m_dir.isValid()) {
            m_reason = QStringLiteral("no temporary directory");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("lorven-test", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                  options.constData()) != 0) {
            m_reason = QStringLiteral("cannot mount a tmpfs in a private mount namespace: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return m_mounted; }
    QString reason() const { return m_reason; }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Fills the file system but for room bytes, with one file.
    void fill(qint64 room)
    {
        QFile filler(filePath("filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(64 * 1024, 'x');
        while (filler.write(block) == block.size()) {
        }
        filler.close();
        // A write that met the end may have left part of its block; the size is what is held.
        const qint64 size = QFileInfo(filler.fileName()).size() / FileSystemPage * FileSystemPage;
        QVERIFY(size > room);
        QVERIFY(QFile::resize(filler.fileName(), size - room));
    }
    void makeRoom() { QVERIFY(QFile::remove(filePath("filler"))); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_reason;
};

// Runs command's write on a copy of the table file at path with plain SQL and returns how
// large the journal was when the commit began and how much the table file grew.
struct WriteSize
{
    qint64 journal = 0;
    qint64 growth = 0;
};

WriteSize measureWrite(const QString& path, Command command)
{
    const QString copy = path + ".measure";
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        return {};
    WriteSize size;
    const qint64 before = QFileInfo(copy).size();
    {
        SQLite::Database db(copy.toStdString(), SQLite::OPEN_READWRITE);
        struct Hook
        {
            QString journal;
            qint64* size;
        } hook{copy + "-journal", &size.journal};
        sqlite3_commit_hook(
            db.getHandle(),
            [](void* context) {
                auto* h = static_cast<Hook*>(context);
                *h->size = QFileInfo(h->journal).size();
                return 0;
            },
            &hook);
        const QStringList values = largeRecord();
        SQLite::Statement write(
            db, command == Command::Add
                    ? R"(INSERT INTO "table" (Name, Adress, Rek, Tel1, Tel2, Prim) )"
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"
                    : R"(UPDATE "table" SET Name = ?1, Adress = ?2, Rek = ?3, Tel1 = ?4, )"
                      "Tel2 = ?5, Prim = ?6 WHERE rowid = (SELECT rowid FROM \"table\" "
                      "ORDER BY rowid LIMIT 1 OFFSET 10)");
        for (int i = 0; i < values.size(); ++i)
            write.bind(i + 1, values[i].toStdString());
        write.exec();
    }
    size.growth = QFileInfo(copy).size() - before;
    QFile::remove(copy);
    return size;
}

qint64 pagesFor(qint64 bytes)
{
    return (bytes + FileSystemPage - 1) / FileSystemPage;
}

enum class Fails
{
    Journal,
    Table,
};

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void realDiskFillsUp_data();
    void realDiskFillsUp();
    void failedCommitKeepsEverything_data();
    void failedCommitKeepsEverything();
    void restoreOnAFullDiskSaysWhyAndLeavesTheFile_data();
    void restoreOnAFullDiskSaysWhyAndLeavesTheFile();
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

    {
        const NoRoom noRoom(limit, connection, fixture.path());
        try {
            write(*table, command);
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

    write(*table, command); // room is back: the same command now succeeds
    QCOMPARE(currentRecord(*table), largeRecord());
    QCOMPARE(recordsThroughTable(fixture.path()), written(before, command));
    QCOMPARE(integrityCheck(fixture.path()), QStringLiteral("ok"));
}

void TestFullDisk::realDiskFillsUp_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<Fails>("fails");
    QTest::newRow("add, the journal cannot be written") << Command::Add << Fails::Journal;
    QTest::newRow("save, the journal cannot be written") << Command::Save << Fails::Journal;
    QTest::newRow("add, the journal is written, the table cannot be")
        << Command::Add << Fails::Table;
    QTest::newRow("save, the journal is written, the table cannot be")
        << Command::Save << Fails::Table;
}

void TestFullDisk::realDiskFillsUp()
{
    QFETCH(Command, command);
    QFETCH(Fails, fails);
    SmallFileSystem disk(4 * 1024 * 1024);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.reason()));
    const QString path = disk.filePath("table.db");
    createTableFile(path, names(400));
    const QList<QStringList> before = recordsThroughTable(path);

    // The room left decides which write fails: none for the journal; for the table, the
    // journal's pages and a few more, far less than the table grows by.
    const WriteSize size = measureWrite(path, command);
    QVERIFY(size.journal > 0);
    const qint64 room = fails == Fails::Journal ? 0 : (pagesFor(size.journal) + 3) * FileSystemPage;
    if (fails == Fails::Table) {
        QVERIFY2(pagesFor(size.journal) * FileSystemPage + size.growth > room,
                 qPrintable(QStringLiteral("the journal takes %1 bytes and the table grows by %2")
                                .arg(size.journal)
                                .arg(size.growth)));
    }

    qInfo("the journal takes %lld bytes, the table grows by %lld; %lld bytes of room", size.journal,
          size.growth, room);

    auto table = openTable(path);
    disk.fill(room);
    try {
        write(*table, command);
        QFAIL("the commit succeeded on a full disk");
    } catch (const EDBEngineError& error) {
        QCOMPARE(error.message(), "database or disk is full\nFile: " + path);
        QCOMPARE(error.errorCode() & 0xff, SQLITE_FULL);
    }
    QCOMPARE(table->State(), TDataSetState::dsBrowse); // nothing pending
    QCOMPARE(table->RecordCount(), before.size());
    QCOMPARE(listing(*table), storedNames(path));
    QVERIFY(!QFile::exists(path + "-journal")); // rolled back at once
    QCOMPARE(integrityCheck(path), QStringLiteral("ok"));
    QCOMPARE(recordsThroughTable(path), before);

    disk.makeRoom();
    write(*table, command); // room is back: the same command now succeeds
    QCOMPARE(recordsThroughTable(path), written(before, command));
    QCOMPARE(integrityCheck(path), QStringLiteral("ok"));
}

void TestFullDisk::restoreOnAFullDiskSaysWhyAndLeavesTheFile_data()
{
    QTest::addColumn<bool>("fileThere"); // else a lost registry is restored in its place
    QTest::addColumn<QString>("said");   // the message begins so
    QTest::newRow("onto the registry: its copy cannot be kept") << true << "cannot keep ";
    QTest::newRow("onto a lost registry: the copy cannot be made") << false << "cannot restore ";
}

// A restore that meets a full disk says so in the system's words, and leaves the registry as it
// was: the file there unchanged, or no file where there was none (an empty one would open as an
// empty registry).
void TestFullDisk::restoreOnAFullDiskSaysWhyAndLeavesTheFile()
{
    QFETCH(bool, fileThere);
    QFETCH(QString, said);
    SmallFileSystem disk(4 * 1024 * 1024);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.reason()));
    // The backup lies elsewhere and is larger than the room left.
    const QTemporaryDir elsewhere;
    const QString backup = elsewhere.filePath("table-2026-01-01_00-00-00.db");
    createTableFile(backup, names(2000));
    const QString path = disk.filePath("table.db");
    if (fileThere)
        createTableFile(path, names(1000));
    const QByteArray before = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    disk.fill(16 * 1024);

    try {
        registry::restore(backup, path);
        QFAIL("the restore succeeded on a full disk");
    } catch (const registry::RegistryError& error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(message.startsWith(said), qPrintable(message));
        QVERIFY2(message.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
                 qPrintable(message));
    }
    QCOMPARE(QFileInfo::exists(path), fileThere);
    if (fileThere) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
    QCOMPARE(QDir(disk.filePath("backups")).entryList(QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_full_disk.moc"
