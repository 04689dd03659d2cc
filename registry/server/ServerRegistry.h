#pragma once

#include "store/ServerLink.h"

#include <QString>
#include <optional>

namespace SQLite {
class Database;
}

// A registry on a PostgreSQL server, as the registry's care meets it: through a table file
// that holds a link (store/ServerLink.h) in place of the organization table. Failures throw
// RegistryError naming the file and, for the server's, the server.
namespace registry {

// The link the table file `path` holds; nothing for an ordinary table file.
std::optional<ServerLink> serverLinkOf(const QString& path);

// Copies the server registry `link` names into `copy`, an empty file: the organization table
// as create makes it, every record with its id, and the rowid mark above every id the server
// has given. One committed state: read in one REPEATABLE READ transaction, a batch of records
// at a time. `path` is the link file, for messages.
void copyServerRegistry(const ServerLink& link, const QString& path, SQLite::Database& copy);

struct Moved
{
    qint64 records = 0;
    QString keptAs; // the backup of the file as it was
};

// Moves the registry of the table file `file` onto the PostgreSQL server `conninfo` names
// (libpq's connection string, no password): makes the schema there, copies every record with
// its id in one server transaction, compares the count and a checksum of every record, and
// only then puts the link in place of the table, in the file itself and in one commit, so
// copies of Lorven working on it go on with the server at their next action. The file is
// backed up first; while the move runs no other program commits to it. Refused, changing
// nothing, when the server already holds a registry there.
Moved moveToServer(const QString& file, const QString& conninfo);

// Moves the registry that the link file `file` names back into `file`: reads it in one
// transaction that no other client writes meanwhile, compares the count and checksum, puts
// the table file in place of the link and renames the server's table (to table_moved_<time>),
// so that other link files to it fail cleanly instead of going on without this one.
Moved moveToFile(const QString& file);

} // namespace registry
