#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

// A table file may hold, in place of the organization table, a link to a registry on a
// PostgreSQL server: the table `lorven_server` with one row, `conninfo`, libpq's connection
// string (host, port, dbname, user, and any other of libpq's parameters, such as several
// hosts or target_session_attrs). Never a password: libpq takes it from its own password
// file, or the server trusts a client certificate, the peer or Kerberos. An older program
// opening a link finds no organization table and fails as for any file without one.
struct ServerLink
{
    // libpq's keywords and values, as the connection string gave them.
    std::vector<std::pair<QString, QString>> parameters;

    // The server, port, database and user, for messages ("host=/run/pg dbname=office ...").
    QString display() const;
};

// Reads the link that the table file `path` holds; nothing when it holds none (it is an
// ordinary table file, or no table file at all). Throws EDBEngineError naming the file for
// a link that cannot be used: several rows, a connection string libpq does not read, or one
// that carries a password.
std::optional<ServerLink> readServerLink(const QString& path);

// The link of a connection string; throws EDBEngineError as readServerLink does.
ServerLink parseServerLink(const QString& conninfo);

// Makes a new table file at `path` holding a link with `conninfo`; an existing path is
// refused. Throws EDBEngineError.
void writeServerLink(const QString& path, const QString& conninfo);
