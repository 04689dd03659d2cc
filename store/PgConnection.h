#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

// A failure of the server or of the connection to it: libpq's text, and the SQLSTATE the
// server gave (empty when the failure never reached the server, such as a refused
// connection).
class PgError : public std::runtime_error
{
public:
    // How a connection that was never made failed at the login: libpq gives no SQLSTATE there.
    enum class Login
    {
        NotTried,        // the failure came later, or before any login
        Failed,          // the server could not be reached, or refused the login
        PasswordMissing, // the server asks a password that nothing gave
        PasswordUsed,    // a password was given and the login still failed
    };

    PgError(const QString& text, QByteArray sqlState, Login login = Login::NotTried)
        : std::runtime_error(text.toStdString()), m_text(text), m_sqlState(std::move(sqlState)),
          m_login(login)
    {}
    const QString& text() const noexcept { return m_text; }
    const QByteArray& sqlState() const noexcept { return m_sqlState; }
    Login login() const noexcept { return m_login; }

private:
    QString m_text;
    QByteArray m_sqlState;
    Login m_login;
};

// The rows of one statement's result, in text form, or in binary form for a statement run
// with PgConnection::Binary. Owns its PGresult.
class PgResult
{
public:
    int rows() const;
    bool isNull(int row, int column) const;
    // The value's UTF-8, valid while this result lives.
    const char* utf8(int row, int column) const;
    int length(int row, int column) const;
    QString text(int row, int column) const;
    qint64 int64(int row, int column) const;
    // A bigint of a binary result (eight bytes, most significant first).
    qint64 binaryInt64(int row, int column) const;
    // How many rows an INSERT, UPDATE or DELETE affected.
    qint64 affected() const;

private:
    friend class PgConnection;
    struct Clear
    {
        void operator()(pg_result* result) const;
    };
    explicit PgResult(pg_result* result) : m_result(result) {}
    std::unique_ptr<pg_result, Clear> m_result;
};

// The password file libpq reads for a connection with `parameters`: their passfile, else
// $PGPASSFILE, else ~/.pgpass.
QString passwordFilePath(const std::vector<std::pair<QString, QString>>& parameters = {});

// One connection to a PostgreSQL server through libpq, in UTF-8, opened from libpq's own
// connection parameters. A link's parameters never hold a password: libpq finds it in its
// password file, or the server trusts a certificate, the peer or Kerberos; only a move that the
// user typed a password for passes it among the parameters of its one connection. Statements take
// their values only as parameters, never in their text. Not copyable; closes with it.
class PgConnection
{
public:
    // Connects, waiting at most the parameters' connect_timeout (10 s unless they say).
    // Throws PgError, telling its Login, when the server cannot be reached or refuses the
    // login.
    explicit PgConnection(const std::vector<std::pair<QString, QString>>& parameters);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // How the result's values come: as text, or each in its type's binary form (a bigint's
    // eight bytes, a text's UTF-8 as it stands), which the server sends without formatting
    // and the client reads without parsing.
    enum Format
    {
        Text = 0,
        Binary = 1,
    };

    // Runs one statement with text parameters (a missing one is NULL). Throws PgError.
    PgResult exec(const char* sql, const std::vector<std::optional<QByteArray>>& parameters = {},
                  Format format = Text);
    // Runs a COPY ... FROM STDIN statement, sending what `next` puts into its buffer until it
    // returns false. Throws PgError.
    void copyIn(const char* sql, const std::function<bool(QByteArray&)>& next);
    // Whether the connection is still usable (false once the server went away).
    bool alive() const;

private:
    struct Finish
    {
        void operator()(pg_conn* connection) const;
    };
    std::unique_ptr<pg_conn, Finish> m_connection;
};
