#pragma once

#include <QString>
#include <QTemporaryDir>

// A PostgreSQL server of the suite's own: a cluster made in a temporary folder and reached
// through a Unix socket in that folder only (no TCP), run as "nobody" when the suite runs as
// root (the server refuses root), stopped and removed with this object. Needs Debian's
// postgresql (scripts/bootstrap installs it).
//
// Every client is trusted, unless a password is given: then the cluster's one user (the
// connection strings' "user") logs in with it only (scram-sha-256), through the socket too, as
// on an office's server; the fixture's own psql gives it, a program under test must find it.
class PgServer
{
public:
    explicit PgServer(const QString& password = {});
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // Empty when the server runs; else why it does not.
    const QString& failure() const { return m_failure; }

    // A new empty database of its own for one case; returns libpq's connection string for it.
    QString freshDatabase();
    // Runs `sql` in the database of `conninfo` through psql, as another client would; returns
    // what psql printed (unaligned, tuples only), or the error text prefixed with "ERROR".
    QString psql(const QString& conninfo, const QString& sql) const;

    // Stops the server (fast shutdown: clients are disconnected) and starts it again.
    bool stop();
    bool start();

private:
    bool run(const QString& program, const QStringList& arguments, QString* output = nullptr) const;

    QTemporaryDir m_folder;
    QString m_bin; // the server's programs
    QString m_failure;
    QString m_password;
    int m_databases = 0;
};
