#include "store/PgConnection.h"

#include <QDir>
#include <QtEndian>
#include <charconv>
#include <libpq-fe.h>

namespace {

QString connectionText(const PGconn* connection)
{
    return QString::fromUtf8(PQerrorMessage(connection)).trimmed();
}

} // namespace

QString passwordFilePath(const std::vector<std::pair<QString, QString>>& parameters)
{
    for (const auto& [key, value] : parameters) {
        if (key == u"passfile" && !value.isEmpty())
            return value;
    }
    const QString given = qEnvironmentVariable("PGPASSFILE");
    return given.isEmpty() ? QDir::home().filePath(QStringLiteral(".pgpass")) : given;
}

void PgResult::Clear::operator()(pg_result* result) const
{
    PQclear(result);
}

int PgResult::rows() const
{
    return PQntuples(m_result.get());
}

bool PgResult::isNull(int row, int column) const
{
    return PQgetisnull(m_result.get(), row, column) == 1;
}

const char* PgResult::utf8(int row, int column) const
{
    return PQgetvalue(m_result.get(), row, column);
}

int PgResult::length(int row, int column) const
{
    return PQgetlength(m_result.get(), row, column);
}

QString PgResult::text(int row, int column) const
{
    return QString::fromUtf8(utf8(row, column), length(row, column));
}

qint64 PgResult::int64(int row, int column) const
{
    const char* begin = utf8(row, column);
    qint64 value = 0;
    std::from_chars(begin, begin + length(row, column), value);
    return value;
}

qint64 PgResult::binaryInt64(int row, int column) const
{
    if (length(row, column) != sizeof(qint64))
        return 0;
    return qFromBigEndian<qint64>(utf8(row, column));
}

qint64 PgResult::affected() const
{
    const char* count = PQcmdTuples(m_result.get());
    qint64 value = 0;
    std::from_chars(count, count + qstrlen(count), value);
    return value;
}

void PgConnection::Finish::operator()(pg_conn* connection) const
{
    PQfinish(connection);
}

PgConnection::PgConnection(const std::vector<std::pair<QString, QString>>& parameters)
{
    std::vector<QByteArray> keys, values;
    bool timeoutGiven = false;
    for (const auto& [key, value] : parameters) {
        keys.push_back(key.toUtf8());
        values.push_back(value.toUtf8());
        timeoutGiven = timeoutGiven || key == u"connect_timeout";
    }
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    if (!timeoutGiven) {
        keys.push_back("connect_timeout");
        values.push_back("10");
    }
    std::vector<const char*> keyPointers, valuePointers;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keyPointers.push_back(keys[i].constData());
        valuePointers.push_back(values[i].constData());
    }
    keyPointers.push_back(nullptr);
    valuePointers.push_back(nullptr);
    m_connection.reset(PQconnectdbParams(keyPointers.data(), valuePointers.data(), 0));
    if (!m_connection)
        throw PgError(QStringLiteral("out of memory"), {});
    if (PQstatus(m_connection.get()) != CONNECTION_OK) {
        const PgError::Login login =
            PQconnectionNeedsPassword(m_connection.get())  ? PgError::Login::PasswordMissing
            : PQconnectionUsedPassword(m_connection.get()) ? PgError::Login::PasswordUsed
                                                           : PgError::Login::Failed;
        throw PgError(connectionText(m_connection.get()), {}, login);
    }
}

PgConnection::~PgConnection() = default;

bool PgConnection::alive() const
{
    return PQstatus(m_connection.get()) == CONNECTION_OK;
}

PgResult PgConnection::exec(const char* sql,
                            const std::vector<std::optional<QByteArray>>& parameters, Format format)
{
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const std::optional<QByteArray>& parameter : parameters)
        values.push_back(parameter ? parameter->constData() : nullptr);
    PgResult result(PQexecParams(m_connection.get(), sql, static_cast<int>(values.size()), nullptr,
                                 values.data(), nullptr, nullptr, format));
    const ExecStatusType status =
        result.m_result ? PQresultStatus(result.m_result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return result;
    const char* state =
        result.m_result ? PQresultErrorField(result.m_result.get(), PG_DIAG_SQLSTATE) : nullptr;
    const QString text = result.m_result
                             ? QString::fromUtf8(PQresultErrorMessage(result.m_result.get()))
                             : connectionText(m_connection.get());
    throw PgError(text.trimmed().isEmpty() ? connectionText(m_connection.get()) : text.trimmed(),
                  state ? QByteArray(state) : QByteArray());
}

void PgConnection::copyIn(const char* sql, const std::function<bool(QByteArray&)>& next)
{
    PgResult started(PQexec(m_connection.get(), sql));
    if (!started.m_result || PQresultStatus(started.m_result.get()) != PGRES_COPY_IN) {
        const char* state = started.m_result
                                ? PQresultErrorField(started.m_result.get(), PG_DIAG_SQLSTATE)
                                : nullptr;
        throw PgError(connectionText(m_connection.get()), state ? QByteArray(state) : QByteArray());
    }
    QByteArray buffer;
    bool sent = true;
    while (sent && next(buffer)) {
        sent = PQputCopyData(m_connection.get(), buffer.constData(),
                             static_cast<int>(buffer.size())) == 1;
        buffer.clear();
    }
    if (PQputCopyEnd(m_connection.get(), sent ? nullptr : "not sent") != 1)
        throw PgError(connectionText(m_connection.get()), {});
    // The COPY's own result, then the end of results.
    std::optional<PgError> failure;
    while (pg_result* result = PQgetResult(m_connection.get())) {
        PgResult owned(result);
        if (PQresultStatus(result) != PGRES_COMMAND_OK && !failure) {
            const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
            failure.emplace(QString::fromUtf8(PQresultErrorMessage(result)).trimmed(),
                            state ? QByteArray(state) : QByteArray());
        }
    }
    if (failure)
        throw *failure;
}
