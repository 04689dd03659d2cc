#include "store/ServerTable.h"

#include "base/StoredText.h"
#include "store/ColumnCache.h"
#include "store/FailureText.h"
#include "store/Table.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

QString quoted(const QString& identifier)
{
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

// The kind a column's type gives (information_schema's data_type); columns of other types
// are not bound.
std::optional<TFieldType> columnKind(const QString& type)
{
    if (type == u"character varying" || type == u"character")
        return TFieldType::ftString;
    if (type == u"text")
        return TFieldType::ftMemo;
    if (type == u"integer" || type == u"bigint" || type == u"smallint")
        return TFieldType::ftInteger;
    if (type == u"real" || type == u"double precision" || type == u"numeric")
        return TFieldType::ftFloat;
    if (type == u"bytea")
        return TFieldType::ftBlob;
    return std::nullopt;
}

bool fits(TFieldType field, TFieldType column)
{
    return field == column || (field == TFieldType::ftMemo && column == TFieldType::ftBlob);
}

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

// The text of a stored value: an absent one reads as empty, as on a file.
QString valueOf(const PgResult& result, int row, int column)
{
    return storedText(QByteArrayView(result.utf8(row, column), result.length(row, column)));
}

// Whether a failure has taken the connection with it: the next action connects again.
bool connectionLost(const QByteArray& sqlState)
{
    return sqlState.isEmpty() || sqlState.startsWith("08") || sqlState.startsWith("57P");
}

std::pair<qint64, qint64> stampOf(const QString& path)
{
    const QFileInfo file(path);
    return {file.exists() ? file.size() : -1, file.lastModified().toMSecsSinceEpoch()};
}

} // namespace

std::unique_ptr<ServerTable> ServerTable::open(const ServerLink& link, const QString& linkPath,
                                               const QString& owner, const TFields& fields)
{
    std::unique_ptr<ServerTable> table(new ServerTable(link, linkPath));
    try {
        table->bind(owner, fields, QFileInfo(linkPath).completeBaseName());
    } catch (const PgError& error) {
        throw table->serverError(error);
    }
    return table;
}

void ServerTable::createSchema(PgConnection& connection, const QString& table)
{
    const QByteArray name = quoted(table).toUtf8();
    connection.exec("CREATE SEQUENCE lorven_ids AS bigint");
    // The key holds each record's name beside its id: a listing reads the names in id order
    // from the key alone, never the records themselves (a record is six fields, its name
    // a sixth of it).
    connection.exec("CREATE TABLE " + name +
                    " (id bigint DEFAULT nextval('lorven_ids'),"
                    " Name varchar(50), Adress varchar(50), Rek text,"
                    " Tel1 varchar(50), Tel2 varchar(50), Prim text,"
                    " PRIMARY KEY (id) INCLUDE (Name))");
    connection.exec("ALTER SEQUENCE lorven_ids OWNED BY " + name + ".id");
    // One row: the number of statements that have written to the table. Readers ask it once
    // per user action; every write, whoever makes it, raises it in its own transaction.
    connection.exec("CREATE TABLE lorven_changes (version bigint NOT NULL)");
    connection.exec("INSERT INTO lorven_changes VALUES (0)");
    connection.exec("CREATE FUNCTION lorven_changed() RETURNS trigger LANGUAGE plpgsql AS "
                    "$$ BEGIN UPDATE lorven_changes SET version = version + 1; "
                    "RETURN NULL; END $$");
    connection.exec("CREATE TRIGGER lorven_changed AFTER INSERT OR UPDATE OR DELETE OR "
                    "TRUNCATE ON " +
                    name + " FOR EACH STATEMENT EXECUTE FUNCTION lorven_changed()");
}

ServerTable::ServerTable(const ServerLink& link, const QString& linkPath)
    : m_context(QStringLiteral("\nServer: ") + link.display() + QStringLiteral("\nFile: ") +
                QDir::toNativeSeparators(linkPath)),
      m_linkPath(linkPath), m_linkStamp(stampOf(linkPath)), m_connection([&] {
          try {
              return PgConnection(link.parameters);
          } catch (const PgError& error) {
              const TableFailure failure =
                  error.login() == PgError::Login::PasswordMissing ? TableFailure::ServerNoPassword
                  : error.login() == PgError::Login::PasswordUsed ? TableFailure::ServerLoginRefused
                                                                  : TableFailure::ServerUnreachable;
              throw EDBEngineError(
                  describeFailure(failure, error.text(),
                                  {linkPath, QString(), passwordFilePath(link.parameters)}) +
                      QStringLiteral("\nServer: ") + link.display() + QStringLiteral("\nFile: ") +
                      QDir::toNativeSeparators(linkPath),
                  0);
          }
      }())
{}

ServerTable::~ServerTable() = default;

bool ServerTable::replaced(qint64)
{
    return stampOf(m_linkPath) != m_linkStamp;
}

void ServerTable::bind(const QString& owner, const TFields& fields, const QString& tableName)
{
    // Lorven's waits: a lock held elsewhere fails after about 2 s, never a hang; and no
    // statement runs without bound.
    m_connection.exec("SET lock_timeout = '2s'");
    m_connection.exec("SET statement_timeout = '60s'");
    m_connection.exec("SET default_transaction_isolation = 'read committed'");
    const QString table = quoted(tableName);
    const PgResult columns = m_connection.exec(
        "SELECT column_name, data_type FROM information_schema.columns "
        "WHERE table_schema = current_schema() AND table_name = $1 ORDER BY ordinal_position",
        {tableName.toUtf8()});
    if (columns.rows() == 0) {
        throw PgError(QStringLiteral("relation %1 does not exist").arg(table),
                      QByteArrayLiteral("42P01"));
    }
    QStringList bound;
    for (int i = 0; i < fields.Count(); ++i) {
        const TField& field = fields[i];
        int found = -1;
        for (int row = 0; row < columns.rows() && found < 0; ++row) {
            if (columnKind(columns.text(row, 1)) &&
                columns.text(row, 0).compare(field.FieldName(), Qt::CaseInsensitive) == 0)
                found = row;
        }
        const FailureContext context{QString(), field.FieldName(), QString()};
        if (found < 0) {
            throw tableError(owner, QStringLiteral("Field '%1' not found").arg(field.FieldName()),
                             TableRefusal::FieldMissing, context);
        }
        const TFieldType kind = *columnKind(columns.text(found, 1));
        if (!fits(field.DataType(), kind)) {
            throw tableError(
                owner,
                QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                    .arg(field.FieldName(), fieldTypeName(field.DataType()), fieldTypeName(kind)),
                TableRefusal::FieldKind, context);
        }
        bound << quoted(columns.text(found, 0));
    }
    m_columnCount = static_cast<int>(bound.size());

    const QString columnList =
        bound.isEmpty() ? QString() : QStringLiteral(", ") + bound.join(", ");
    QStringList parameters, assignments;
    for (int i = 0; i < m_columnCount; ++i) {
        parameters << QStringLiteral(", $%1").arg(i + 2);
        assignments << QStringLiteral("%1 = $%2").arg(bound[i]).arg(i + 2);
    }
    m_selectIds =
        QStringLiteral("SELECT id FROM %1 WHERE id >= $1 ORDER BY id LIMIT $2").arg(table).toUtf8();
    for (const QString& column : bound) {
        // The value as text, so that its binary form is the text form's UTF-8 whatever the
        // column's type.
        m_selectRange.push_back(
            QStringLiteral("SELECT id, %1::text FROM %2 WHERE id BETWEEN $1 AND $2 ORDER BY id")
                .arg(column, table)
                .toUtf8());
        m_selectValue.push_back(
            QStringLiteral("SELECT %1 FROM %2 WHERE id = $1").arg(column, table).toUtf8());
    }
    m_selectRow =
        QStringLiteral("SELECT id%1 FROM %2 WHERE id = $1").arg(columnList, table).toUtf8();
    m_insert = QStringLiteral("INSERT INTO %1 (id%2) VALUES ($1%3) RETURNING id%2")
                   .arg(table, columnList, parameters.join(QString()))
                   .toUtf8();
    m_update =
        QStringLiteral("UPDATE %1 SET %2 WHERE id = $1")
            .arg(table, assignments.isEmpty() ? QStringLiteral("id = id") : assignments.join(", "))
            .toUtf8();
    m_delete = QStringLiteral("DELETE FROM %1 WHERE id = $1").arg(table).toUtf8();
    // Above every id the sequence gave, every id stored (psql may have given one itself) and
    // every id this program has seen.
    m_nextId =
        QStringLiteral("SELECT setval('lorven_ids', GREATEST(nextval('lorven_ids'), $1::bigint "
                       "+ 1, (SELECT COALESCE(max(id), 0) + 1 FROM %1)))")
            .arg(table)
            .toUtf8();
    m_raiseIds = "SELECT setval('lorven_ids', $1::bigint) "
                 "WHERE $1::bigint > (SELECT last_value FROM lorven_ids)";
    m_lockRow = m_selectRow + " FOR UPDATE";

    const PgResult rights =
        m_connection.exec("SELECT has_table_privilege(to_regclass($1), 'INSERT, UPDATE, DELETE') "
                          "AND NOT pg_is_in_recovery()",
                          {table.toUtf8()});
    m_readOnly = rights.text(0, 0) != u"t";
    m_expected = m_connection.exec("SELECT version FROM lorven_changes").int64(0, 0);
}

EDBEngineError ServerTable::contextError(const QString& text) const
{
    return EDBEngineError(text + m_context, 0);
}

EDBEngineError ServerTable::serverError(const PgError& error)
{
    if (connectionLost(error.sqlState()) || !m_connection.alive()) {
        m_stale = true;
        return contextError(describeFailure(TableFailure::ServerLost, error.text()));
    }
    const std::optional<TableFailure> failure = serverFailureOf(error.sqlState());
    const QString english = error.text() + QStringLiteral(" (SQLSTATE ") +
                            QString::fromLatin1(error.sqlState()) + QLatin1Char(')');
    return contextError(describeFailure(failure.value_or(TableFailure::Server), english));
}

template <typename Work> auto ServerTable::guarded(Work&& work)
{
    try {
        return work();
    } catch (const PgError& error) {
        throw serverError(error);
    }
}

template <typename Work> auto ServerTable::inWriteTransaction(Work&& work)
{
    return guarded([&] {
        m_connection.exec("BEGIN");
        try {
            // The counter first, locked for the transaction: writers take it in one order,
            // and whether anyone else committed since this connection last looked is known.
            const qint64 before =
                m_connection.exec("SELECT version FROM lorven_changes FOR UPDATE").int64(0, 0);
            auto result = work();
            const qint64 after =
                m_connection.exec("SELECT version FROM lorven_changes").int64(0, 0);
            m_connection.exec("COMMIT");
            if (before == m_expected)
                m_expected = after; // our own commit: not a change made elsewhere
            return result;
        } catch (...) {
            if (m_connection.alive()) {
                try {
                    m_connection.exec("ROLLBACK");
                } catch (const PgError&) {
                    m_stale = true;
                }
            }
            throw;
        }
    });
}

qint64 ServerTable::dataVersion()
{
    return guarded([&] {
        const qint64 version = m_connection.exec("SELECT version FROM lorven_changes").int64(0, 0);
        if (version != m_expected) {
            m_expected = version;
            ++m_reported;
        }
        return m_reported;
    });
}

qint64 ServerTable::rowidMark()
{
    return guarded([&] { return sequenceMark(m_connection); });
}

qint64 ServerTable::sequenceMark(PgConnection& connection)
{
    return connection
        .exec("SELECT CASE WHEN is_called THEN last_value ELSE last_value - 1 END FROM lorven_ids")
        .int64(0, 0);
}

bool ServerTable::keepRowidMark(qint64 seen)
{
    // A sequence takes no lock that another client's transaction holds.
    guarded([&] { return m_connection.exec(m_raiseIds.constData(), {number(seen)}).rows(); });
    return true;
}

std::vector<qint64> ServerTable::loadRowids(qint64 from, qsizetype limit)
{
    return guarded([&] {
        const PgResult ids = m_connection.exec(
            m_selectIds.constData(),
            {number(from), limit < 0 ? std::nullopt : std::optional<QByteArray>(number(limit))},
            PgConnection::Binary);
        std::vector<qint64> rowids;
        rowids.reserve(static_cast<std::size_t>(ids.rows()));
        for (int row = 0; row < ids.rows(); ++row)
            rowids.push_back(ids.binaryInt64(row, 0));
        return rowids;
    });
}

void ServerTable::readRange(std::span<const qint64> rowids, qint64, int column, ColumnCache& values)
{
    values.clear();
    if (rowids.empty())
        return;
    const qint64 first = rowids.front();
    const qint64 last = rowids.back();
    guarded([&] {
        const PgResult range =
            m_connection.exec(m_selectRange[static_cast<std::size_t>(column)].constData(),
                              {number(first), number(last)}, PgConnection::Binary);
        for (int row = 0; row < range.rows(); ++row)
            values.append(range.binaryInt64(row, 0),
                          QByteArrayView(range.utf8(row, 1), range.length(row, 1)));
        return 0;
    });
}

std::optional<Row> ServerTable::rowOf(const PgResult& result, int row, int first) const
{
    if (row >= result.rows())
        return std::nullopt;
    Row values;
    values.reserve(m_columnCount);
    for (int i = 0; i < m_columnCount; ++i)
        values.append(valueOf(result, row, first + i));
    return values;
}

std::optional<Row> ServerTable::readRow(qint64 rowid)
{
    return guarded(
        [&] { return rowOf(m_connection.exec(m_selectRow.constData(), {number(rowid)}), 0, 1); });
}

std::optional<QString> ServerTable::readValue(qint64 rowid, int column)
{
    return guarded([&]() -> std::optional<QString> {
        const PgResult value = m_connection.exec(
            m_selectValue[static_cast<std::size_t>(column)].constData(), {number(rowid)});
        if (value.rows() == 0)
            return std::nullopt;
        return valueOf(value, 0, 0);
    });
}

StoredRecord ServerTable::insert(const Row& values, qint64 seen)
{
    return inWriteTransaction([&] {
        const qint64 rowid = m_connection.exec(m_nextId.constData(), {number(seen)}).int64(0, 0);
        std::vector<std::optional<QByteArray>> parameters{number(rowid)};
        for (const QString& value : values)
            parameters.emplace_back(value.toUtf8());
        const PgResult stored = m_connection.exec(m_insert.constData(), parameters);
        return StoredRecord{rowid, rowOf(stored, 0, 1).value_or(values)};
    });
}

// Inside a write transaction, the record locked: it is there and every field the program
// read of it still reads the same.
void ServerTable::requireUnchanged(const std::optional<Row>& stored, const ReadValues& read) const
{
    if (!stored)
        throw recordGone();
    for (std::size_t i = 0; i < read.size() && i < static_cast<std::size_t>(stored->size()); ++i) {
        if (read[i] && *read[i] != stored->at(static_cast<qsizetype>(i)))
            throw recordChanged();
    }
}

Row ServerTable::update(qint64 rowid, const Row& values, const ReadValues& read)
{
    return inWriteTransaction([&] {
        requireUnchanged(rowOf(m_connection.exec(m_lockRow.constData(), {number(rowid)}), 0, 1),
                         read);
        std::vector<std::optional<QByteArray>> parameters{number(rowid)};
        for (const QString& value : values)
            parameters.emplace_back(value.toUtf8());
        m_connection.exec(m_update.constData(), parameters);
        return readRow(rowid).value_or(values);
    });
}

void ServerTable::remove(qint64 rowid, const ReadValues& read, bool wholeRead)
{
    inWriteTransaction([&] {
        const std::optional<Row> stored =
            rowOf(m_connection.exec(m_lockRow.constData(), {number(rowid)}), 0, 1);
        if (stored) {
            if (wholeRead && std::find(read.begin(), read.end(), std::nullopt) != read.end())
                throw recordNotRead();
            requireUnchanged(stored, read);
            m_connection.exec(m_delete.constData(), {number(rowid)});
        }
        m_connection.exec(m_raiseIds.constData(), {number(rowid)});
        return 0;
    });
}

EDBEngineError ServerTable::recordGone() const
{
    return contextError(describeRecordFailure(TableFailure::RecordGone));
}

EDBEngineError ServerTable::recordChanged() const
{
    return contextError(describeRecordFailure(TableFailure::RecordChanged));
}

EDBEngineError ServerTable::recordNotRead() const
{
    return contextError(describeRecordFailure(TableFailure::RecordNotRead));
}

EDBEngineError ServerTable::fileReplaced() const
{
    return contextError(describeFailure(TableFailure::ServerLost,
                                        QStringLiteral("the connection to the server was lost")));
}
