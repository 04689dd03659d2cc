#pragma once

#include "registry/core/Registry.h"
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

// Why a move failed on the server's side, for a face that says what to do about it.
enum class MoveTrouble
{
    Other,           // the message says it all
    Unreachable,     // the server is down or not where the link says, or refused the login
    PasswordMissing, // the server asks a password and none was given or found
    PasswordRefused, // a password was given and the login failed all the same
    RegistryThere,   // the database holds a registry already
    NotAllowed,      // the user may not create or change the tables there
    Locked,          // another client holds the registry's table
    Lost,            // the connection was lost during the move
    DiskFull,        // the server has no room left
};

// A move's failure that reached the server: its message as RegistryError's, and its trouble.
class ServerMoveError : public RegistryError
{
public:
    ServerMoveError(const QString& message, MoveTrouble trouble)
        : RegistryError(message), m_trouble(trouble)
    {}
    MoveTrouble trouble() const noexcept { return m_trouble; }

private:
    MoveTrouble m_trouble;
};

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
// nothing, when the server already holds a registry there. `password`, when given, serves the
// move's one connection and is written nowhere, the link least of all. Failures of the server
// throw ServerMoveError.
Moved moveToServer(const QString& file, const QString& conninfo, const QString& password = {});

// Moves the registry that the link file `file` names back into `file`: reads it in one
// transaction that no other client writes meanwhile, compares the count and checksum, puts
// the table file in place of the link and renames the server's table (to table_moved_<time>),
// so that other link files to it fail cleanly instead of going on without this one. `password`
// as for moveToServer.
Moved moveToFile(const QString& file, const QString& password = {});

} // namespace registry
