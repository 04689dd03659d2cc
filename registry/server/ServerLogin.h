#pragma once

#include <QString>

// What a user types to reach a registry on a PostgreSQL server, made into libpq's connection
// string, and the password kept, when the user agrees, where libpq looks for it.
namespace registry {

struct ServerAddress
{
    QString host; // a name, an address or a socket's folder; empty: libpq's default socket
    QString port; // empty: libpq's default
    QString database;
    QString user;
};

// libpq's connection string for `address`: host, port, dbname and user, the empty ones left
// out, every value quoted as libpq reads it back.
QString conninfoOf(const ServerAddress& address);

// The password file libpq reads: $PGPASSFILE, else ~/.pgpass.
QString passwordFilePath();

// Keeps `password` for `address` in libpq's password file, made if missing: the line for that
// host, port, database and user put first (libpq takes the first line that matches, so a
// wildcard line further down no longer hides it), any older one for them dropped, every other
// line kept as it was. ':' and '\' in the fields escaped as the file's format wants. The file
// is written whole beside itself and renamed into place, readable and writable by its owner
// only (libpq ignores a password file others may read). Throws RegistryError.
void rememberPassword(const ServerAddress& address, const QString& password);

} // namespace registry
