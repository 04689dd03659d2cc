#include "store/TableFile.h"

#include "base/StoredText.h"
#include "store/FailureText.h"
#include "store/RowidMark.h"
#include "store/StatementReset.h"
#include "store/Table.h"
#include "store/TableOpener.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>
#include <cstdint>

namespace {

QString quoted(const QString& identifier)
{
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

// The kind a column's declared type gives; columns of other types are not bound.
std::optional<TFieldType> columnKind(const QString& declaredType)
{
    const QString type = declaredType.simplified().toUpper();
    const qsizetype parenthesis = type.indexOf(QLatin1Char('('));
    const QString name = (parenthesis < 0 ? type : type.left(parenthesis)).trimmed();
    for (const char* character : {"CHAR", "VARCHAR", "NVARCHAR", "CHARACTER", "NCHAR"}) {
        if (name == QLatin1String(character))
            return TFieldType::ftString;
    }
    if (name == QLatin1String("TEXT") || name == QLatin1String("CLOB") ||
        name == QLatin1String("MEMO"))
        return TFieldType::ftMemo;
    if (name == QLatin1String("INTEGER"))
        return TFieldType::ftInteger;
    if (name == QLatin1String("REAL") || name == QLatin1String("FLOAT") ||
        name == QLatin1String("DOUBLE"))
        return TFieldType::ftFloat;
    if (name == QLatin1String("BLOB"))
        return TFieldType::ftBlob;
    return std::nullopt;
}

bool fits(TFieldType field, TFieldType column)
{
    return field == column || (field == TFieldType::ftMemo && column == TFieldType::ftBlob);
}

// The bound columns of the current result row, from column `first` on.
Row readValues(const SQLite::Statement& statement, int first, int count)
{
    Row row;
    row.reserve(count);
    for (int i = 0; i < count; ++i) {
        const SQLite::Column column = statement.getColumn(first + i);
        const char* text = column.getText(); // before getBytes(), as SQLite requires
        row.append(storedText(QByteArrayView(text, column.getBytes())));
    }
    return row;
}

void bindValues(SQLite::Statement& statement, const Row& values)
{
    for (int i = 0; i < values.size(); ++i)
        statement.bind(i + 1, values[i].toStdString());
}

// The description, then the file it concerns.
EDBEngineError fileError(const QString& text, const QString& path, int code)
{
    return EDBEngineError(text + QStringLiteral("\nFile: ") + QDir::toNativeSeparators(path), code);
}

// A refusal of the opener's own carries no extended code.
int extendedCode(const SQLite::Exception& error)
{
    return error.getExtendedErrorCode() >= 0 ? error.getExtendedErrorCode() : error.getErrorCode();
}

EDBEngineError engineError(const SQLite::Exception& error, const QString& path)
{
    const int code = extendedCode(error);
    TableFailure failure = failureOf(code).value_or(TableFailure::Engine);
    // The engine cannot open a file that is not there: it says so for any file it cannot open.
    if (failure == TableFailure::CannotOpen && !QFileInfo::exists(path))
        failure = TableFailure::NoFile;
    return fileError(describeFailure(failure, engineText(error), {path, QString(), QString()}),
                     path, code);
}

// Whether a failure concerns the file itself rather than one statement or a lock: after it
// the connection may hold a broken state of the file (a schema read from a truncated file, a
// damaged page, a file that has gone), which a new connection would not.
bool fileFailure(int code)
{
    switch (code & 0xff) {
    case SQLITE_ERROR: // the table, or the whole schema, no longer found
    case SQLITE_SCHEMA:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
        return true;
    default:
        return code == SQLITE_READONLY_DBMOVED;
    }
}

} // namespace

std::unique_ptr<TableFile> TableFile::open(const QString& path, const QString& owner,
                                           const TFields& fields)
{
    const int started = sqlite3_initialize();
    if (started != SQLITE_OK) {
        throw EDBEngineError(describeFailure(TableFailure::EngineStart,
                                             QString::asprintf("An error occurred while "
                                                               "attempting to initialize the "
                                                               "database engine (error $%.4x)",
                                                               started)),
                             started);
    }
    try {
        return std::unique_ptr<TableFile>(new TableFile(path, owner, fields));
    } catch (const SQLite::Exception& error) {
        throw engineError(error, path);
    }
}

TableFile::TableFile(const QString& path, const QString& owner, const TFields& fields)
    : m_path(path), m_db(openTableFile(path, QFileInfo(path).completeBaseName())),
      m_table(quoted(QFileInfo(path).completeBaseName()))
{
    sqlite3* handle = m_db.getHandle();
    m_readOnly = sqlite3_db_readonly(handle, "main") == 1;

    const QString tableName = QFileInfo(path).completeBaseName();
    const QString& table = m_table;
    // The opener has read the schema, so a file that is no database or is damaged failed there;
    // a file without the table (or with a link to a server in its place) fails here.
    {
        SQLite::Statement kind(
            m_db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
        kind.bind(1, tableName.toStdString());
        if (!kind.executeStep()) {
            throw SQLite::Exception(
                QStringLiteral("no such table: %1").arg(tableName).toStdString(), NoTableCode);
        }
    }
    m_selectRowids.emplace(
        m_db, QStringLiteral("SELECT rowid FROM %1 WHERE rowid >= ?1 ORDER BY rowid LIMIT ?2")
                  .arg(table)
                  .toStdString());

    struct Column
    {
        QString name;
        std::optional<TFieldType> kind;
    };
    std::vector<Column> columns;
    {
        SQLite::Statement info(m_db, "SELECT name, type FROM pragma_table_info(?1)");
        info.bind(1, tableName.toStdString());
        while (info.executeStep()) {
            columns.push_back({QString::fromUtf8(info.getColumn(0).getText()),
                               columnKind(QString::fromUtf8(info.getColumn(1).getText()))});
        }
    }
    QStringList bound;
    for (int i = 0; i < fields.Count(); ++i) {
        const TField& field = fields[i];
        const auto column = std::find_if(columns.begin(), columns.end(), [&](const Column& c) {
            return c.kind && c.name.compare(field.FieldName(), Qt::CaseInsensitive) == 0;
        });
        const FailureContext context{path, field.FieldName(), QString()};
        if (column == columns.end()) {
            throw tableError(owner, QStringLiteral("Field '%1' not found").arg(field.FieldName()),
                             TableRefusal::FieldMissing, context);
        }
        if (!fits(field.DataType(), *column->kind)) {
            throw tableError(
                owner,
                QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                    .arg(field.FieldName(), fieldTypeName(field.DataType()),
                         fieldTypeName(*column->kind)),
                TableRefusal::FieldKind, context);
        }
        bound << quoted(column->name);
    }
    m_columnCount = static_cast<int>(bound.size());

    QStringList parameters;
    QStringList assignments;
    for (int i = 0; i < m_columnCount; ++i) {
        parameters << QStringLiteral(", ?%1").arg(i + 1);
        assignments << QStringLiteral("%1 = ?%2").arg(bound[i]).arg(i + 1);
    }
    // ", a, b" after the rowid, or nothing.
    const auto following = [](const QStringList& names) {
        return names.isEmpty() ? QString() : QStringLiteral(", ") + names.join(", ");
    };
    const QString columnList = following(bound);
    const auto prepare = [&](std::optional<SQLite::Statement>& statement, const QString& sql) {
        statement.emplace(m_db, sql.toStdString());
    };
    const auto prepareRaw = [&](std::vector<std::unique_ptr<sqlite3_stmt, Finalize>>& into,
                                const QString& sql) {
        const std::string text = sql.toStdString();
        sqlite3_stmt* statement = nullptr;
        const int prepared = sqlite3_prepare_v2(handle, text.c_str(), -1, &statement, nullptr);
        into.emplace_back(statement);
        if (prepared != SQLITE_OK)
            throw SQLite::Exception(handle, prepared);
    };
    for (const QString& column : bound) {
        prepareRaw(m_selectRange,
                   QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid >= ?1 ORDER BY rowid")
                       .arg(column, table));
        prepareRaw(m_selectListed,
                   QStringLiteral("SELECT %1 FROM %2 WHERE rowid >= ?1 ORDER BY rowid LIMIT ?2")
                       .arg(column, table));
    }
    prepare(m_selectRow,
            QStringLiteral("SELECT rowid%1 FROM %2 WHERE rowid = ?1").arg(columnList, table));
    for (const QString& column : bound) {
        m_selectValue.push_back(std::make_unique<SQLite::Statement>(
            m_db,
            QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1").arg(column, table).toStdString()));
    }
    // The rowid is chosen by RowidMark: a rowid freed by a delete is never given to another
    // record, since another program may still show the deleted one.
    prepare(m_insert, QStringLiteral("INSERT INTO %1 (rowid%2) VALUES (?%4%3)")
                          .arg(table, columnList, parameters.join(QString()))
                          .arg(m_columnCount + 1));
    prepare(m_update, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                          .arg(table, assignments.join(", "))
                          .arg(m_columnCount + 1));
    prepare(m_delete, QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(table));
    // The version first: a commit made in between then shows as a new version, not as a copy.
    m_stampVersion = dataVersion();
    m_stamp = stamp();
}

TableFile::~TableFile()
{
    // Another program may have switched the file to a write-ahead log while this connection had
    // it open; the last connection to close can switch it back.
    leaveForeignWal(m_db);
}

EDBEngineError TableFile::recordGone() const
{
    return fileError(describeRecordFailure(TableFailure::RecordGone), m_path, 0);
}

EDBEngineError TableFile::recordChanged() const
{
    return fileError(describeRecordFailure(TableFailure::RecordChanged), m_path, 0);
}

EDBEngineError TableFile::recordNotRead() const
{
    return fileError(describeRecordFailure(TableFailure::RecordNotRead), m_path, 0);
}

EDBEngineError TableFile::fileReplaced() const
{
    return fileError(describeFailure(TableFailure::FileReplaced,
                                     QStringLiteral("the table file was deleted, renamed or "
                                                    "replaced by another program; open the base "
                                                    "again")),
                     m_path, SQLITE_READONLY_DBMOVED);
}

template <typename Work> auto TableFile::guarded(Work&& work)
{
    try {
        return work();
    } catch (const SQLite::Exception& error) {
        if (fileFailure(extendedCode(error)))
            m_stale = true;
        throw engineError(error, m_path);
    }
}

template <typename Work> auto TableFile::inWriteTransaction(Work&& work)
{
    return guarded([&] {
        // Rolls back in its destructor unless committed, whatever the failure was.
        SQLite::Transaction transaction(m_db, SQLite::TransactionBehavior::IMMEDIATE);
        // Another file may have taken this one's place while the lock was waited for (a
        // registry moved onto a server, a backup put back by a rename): nothing is written
        // into the one that left.
        if (moved())
            throw fileReplaced();
        auto result = work();
        transaction.commit();
        m_stamp = stamp(); // our own commit: no copy over the file
        return result;
    });
}

std::vector<qint64> TableFile::loadRowids(qint64 from, qsizetype limit)
{
    return guarded([&] {
        std::vector<qint64> rowids;
        const StatementReset reset(*m_selectRowids);
        m_selectRowids->bind(1, static_cast<std::int64_t>(from));
        m_selectRowids->bind(2, static_cast<std::int64_t>(limit)); // negative: no limit
        while (m_selectRowids->executeStep())
            rowids.push_back(m_selectRowids->getColumn(0).getInt64());
        return rowids;
    });
}

void TableFile::readRange(std::span<const qint64> rowids, qint64 listedVersion, int column,
                          ColumnCache& values)
{
    values.clear();
    if (rowids.empty())
        return;
    guarded([&] {
        try {
            if (!readListedRange(rowids, listedVersion, column, values))
                readKeyedRange(rowids.front(), rowids.back(), column, values);
        } catch (...) {
            values.clear();
            throw;
        }
    });
}

// The values alone, named by the listing; false, with `values` emptied, when the file no
// longer holds what was listed. One statement is one read transaction: a data version taken
// inside it is the version of everything it reads.
bool TableFile::readListedRange(std::span<const qint64> rowids, qint64 listedVersion, int column,
                                ColumnCache& values)
{
    if (listedVersion < 0)
        return false;
    sqlite3_stmt* statement = m_selectListed[static_cast<std::size_t>(column)].get();
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> reset(statement, sqlite3_reset);
    sqlite3_bind_int64(statement, 1, rowids.front());
    // Bounded by the count, not by the last rowid, which the engine would read for each record.
    sqlite3_bind_int64(statement, 2, static_cast<sqlite3_int64>(rowids.size()));
    int stepped = sqlite3_step(statement);
    if (stepped == SQLITE_ROW && readDataVersion() != listedVersion)
        return false;
    std::size_t read = 0;
    for (; stepped == SQLITE_ROW; stepped = sqlite3_step(statement)) {
        // The text first, then its length, as SQLite requires.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        values.append(rowids[read++], QByteArrayView(text, sqlite3_column_bytes(statement, 0)));
    }
    if (stepped != SQLITE_DONE)
        throw SQLite::Exception(m_db.getHandle(), stepped);
    if (read != rowids.size()) { // records gone, and the version missed it: a file copied over
        values.clear();
        return false;
    }
    return true;
}

// Each value with its rowid, from `first` to `last`.
void TableFile::readKeyedRange(qint64 first, qint64 last, int column, ColumnCache& values)
{
    sqlite3_stmt* statement = m_selectRange[static_cast<std::size_t>(column)].get();
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> reset(statement, sqlite3_reset);
    sqlite3_bind_int64(statement, 1, first);
    // The loop, not the statement, ends the range: so the engine reads each rowid once.
    int stepped = SQLITE_ROW;
    while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
        const qint64 rowid = sqlite3_column_int64(statement, 0);
        if (rowid > last) {
            stepped = SQLITE_DONE;
            break;
        }
        // The text first, then its length, as SQLite requires.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        values.append(rowid, QByteArrayView(text, sqlite3_column_bytes(statement, 1)));
    }
    if (stepped != SQLITE_DONE)
        throw SQLite::Exception(m_db.getHandle(), stepped);
}

std::optional<Row> TableFile::readRow(qint64 rowid)
{
    return guarded([&]() -> std::optional<Row> {
        const StatementReset reset(*m_selectRow);
        m_selectRow->bind(1, static_cast<std::int64_t>(rowid));
        if (!m_selectRow->executeStep())
            return std::nullopt;
        return readValues(*m_selectRow, 1, m_columnCount);
    });
}

std::optional<QString> TableFile::readValue(qint64 rowid, int column)
{
    return guarded([&]() -> std::optional<QString> {
        SQLite::Statement& select = *m_selectValue[static_cast<std::size_t>(column)];
        const StatementReset reset(select);
        select.bind(1, static_cast<std::int64_t>(rowid));
        if (!select.executeStep())
            return std::nullopt;
        return readValues(select, 0, 1).constFirst();
    });
}

StoredRecord TableFile::insert(const Row& values, qint64 seen)
{
    return inWriteTransaction([&] {
        RowidMark mark(m_db, m_table, seen);
        const qint64 rowid = mark.take();
        const StatementReset reset(*m_insert);
        bindValues(*m_insert, values);
        m_insert->bind(m_columnCount + 1, static_cast<std::int64_t>(rowid));
        m_insert->exec();
        mark.store();
        return StoredRecord{rowid, readRow(rowid).value_or(values)};
    });
}

Row TableFile::update(qint64 rowid, const Row& values, const ReadValues& read)
{
    return inWriteTransaction([&] {
        requireUnchanged(readRow(rowid), read);
        const StatementReset reset(*m_update);
        bindValues(*m_update, values);
        m_update->bind(m_columnCount + 1, static_cast<std::int64_t>(rowid));
        m_update->exec();
        return readRow(rowid).value_or(values);
    });
}

qint64 TableFile::rowidMark()
{
    return guarded(
        [&] { return static_cast<qint64>(m_db.execAndGet("PRAGMA user_version").getInt64()); });
}

bool TableFile::keepRowidMark(qint64 seen)
{
    if (m_readOnly)
        return true;
    sqlite3* handle = m_db.getHandle();
    sqlite3_busy_timeout(handle, 0);
    const auto wait = qScopeGuard([&] { sqlite3_busy_timeout(handle, TableBusyTimeoutMs); });
    // Not through guarded(): a write the user did not ask for fails nothing and leaves the
    // connection as fit as it was (a folder that takes no journal is no unfit connection).
    try {
        SQLite::Transaction transaction(m_db, SQLite::TransactionBehavior::IMMEDIATE);
        RowidMark(m_db, m_table, seen).store();
        transaction.commit();
        m_stamp = stamp(); // our own commit: no copy over the file
    } catch (const SQLite::Exception& error) {
        const int code = extendedCode(error) & 0xff;
        return code != SQLITE_BUSY && code != SQLITE_LOCKED;
    }
    return true;
}

void TableFile::remove(qint64 rowid, const ReadValues& read, bool wholeRead)
{
    inWriteTransaction([&] {
        RowidMark mark(m_db, m_table, rowid);
        const std::optional<Row> stored = readRow(rowid);
        if (stored) {
            if (wholeRead && std::find(read.begin(), read.end(), std::nullopt) != read.end())
                throw recordNotRead();
            requireUnchanged(stored, read);
            const StatementReset reset(*m_delete);
            m_delete->bind(1, static_cast<std::int64_t>(rowid));
            m_delete->exec();
        }
        mark.store();
        return 0;
    });
}

// Inside a write transaction: the record is there and every field the program read of it
// still reads the same, compared as the program reads them (so texts the engine stores
// differently from how they were written compare equal).
void TableFile::requireUnchanged(const std::optional<Row>& stored, const ReadValues& read) const
{
    if (!stored)
        throw recordGone();
    for (std::size_t i = 0; i < read.size() && i < static_cast<std::size_t>(stored->size()); ++i) {
        if (read[i] && *read[i] != stored->at(static_cast<qsizetype>(i)))
            throw recordChanged();
    }
}

std::pair<qint64, qint64> TableFile::stamp() const
{
    const QFileInfo file(m_path);
    return {file.size(), file.lastModified().toMSecsSinceEpoch()};
}

bool TableFile::moved() const
{
    int moved = 0;
    const int asked =
        sqlite3_file_control(m_db.getHandle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved);
    return asked == SQLITE_OK && moved;
}

bool TableFile::replaced(qint64 version)
{
    if (moved())
        return true;
    const std::pair<qint64, qint64> now = stamp();
    // In WAL mode (another program switched the file while this connection had it open) a
    // checkpoint writes the file without a commit: not a copy.
    const bool copiedOver = now != m_stamp && version == m_stampVersion &&
                            !QFileInfo::exists(m_path + QStringLiteral("-wal"));
    m_stamp = now;
    m_stampVersion = version;
    return copiedOver;
}

qint64 TableFile::dataVersion()
{
    return guarded([&] { return readDataVersion(); });
}

// Inside a statement's read transaction, the version that transaction reads.
qint64 TableFile::readDataVersion()
{
    if (!m_dataVersion)
        m_dataVersion.emplace(m_db, "PRAGMA data_version");
    const StatementReset reset(*m_dataVersion);
    if (!m_dataVersion->executeStep())
        throw SQLite::Exception(m_db.getHandle(), m_db.getErrorCode());
    return static_cast<qint64>(m_dataVersion->getColumn(0).getInt64());
}
