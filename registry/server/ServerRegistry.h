#pragma once

#include "registry/core/Registry.h"
#include "store/ServerLink.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace SQLite {
class Database;
}

class PgConnection;
class PgError;
struct Organization;

// A registry on a PostgreSQL server, as the registry's care meets it: through a table file
// that holds a link (store/ServerLink.h) in place of the organization table. Failures throw
// RegistryError naming the file and, for the server's, the server.
namespace registry {

// The link the table file `path` holds; nothing for an ordinary table file.
std::optional<ServerLink> serverLinkOf(const QString& path);

// As serverLinkOf, but nothing also when the file cannot be read now (missing, no database,
// locked by a writer, a link that cannot be used): for the commands that go on to open it as
// a table file, whose own opening then says why, or waits out the lock.
std::optional<ServerLink> serverLinkIfReadable(const QString& path);

// The text of a server's failure for a message: libpq's or the server's own, and for a login
// refused for want of a password, or for the password libpq's password file gave, what to do.
QString serverErrorText(const ServerLink& link, const PgError& error);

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

// How many organizations the server registry `link` names holds. `path` is the link file.
qint64 serverRecordCount(const ServerLink& link, const QString& path);

// Organizations added to the server registry `link` names, all in one server transaction:
// nothing is seen by other clients before commit(), and nothing stays when this goes without
// it. Writers take the change counter first, as the program does, so a running copy's save
// waits for the commit (about 2 s at most, then it fails) and learns of the records at its
// next action: the counter's trigger raises it. Each new record takes an id from the
// sequence, above every id the table holds. Failures throw PgError.
class ServerAppend
{
public:
    explicit ServerAppend(const ServerLink& link);
    ~ServerAppend();
    ServerAppend(const ServerAppend&) = delete;
    ServerAppend& operator=(const ServerAppend&) = delete;

    // Every record the registry holds, as this transaction finds it, into `copy`, an empty
    // file, as copyServerRegistry makes one.
    void copyHeld(SQLite::Database& copy);
    void add(const Organization& organization);
    void commit();

private:
    void flush();

    std::unique_ptr<PgConnection> m_server;
    QByteArray m_lines; // records not sent yet, in COPY's text format
    int m_waiting = 0;
    bool m_committed = false;
};

// Replaces every record of the server registry `link` names by the records of `records` (an
// ordinary table file) with their ids, in one server transaction that no other client writes
// meanwhile: the records as they were go first, with the sequence's mark, into `kept`, an empty
// file, as copyServerRegistry makes one; the count and a checksum of every record are compared
// with `records` before the commit. The sequence ends at or above `mark`, every id it gave and
// every id of either. `path` is the link file, for messages. Failures throw RegistryError.
void replaceServerRegistry(const ServerLink& link, const QString& path, SQLite::Database& records,
                           qint64 mark, SQLite::Database& kept);

// What the server can tell of the registry `link` names that a copy of its records does not:
// each column's type and length against the ones the program binds to, the change counter and
// the trigger that raises it, and the sequence of ids and where it stands. One finding a line;
// none when all is in place. A server that cannot be asked throws RegistryError.
QStringList serverFindings(const ServerLink& link, const QString& path);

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
// nothing, when the server already holds a registry there; what a registry moved back from
// there left (its sequence, counter and trigger function) is renamed out of the way. `password`,
// when given, serves the move's one connection and is written nowhere, the link least of all.
// Failures of the server throw ServerMoveError.
Moved moveToServer(const QString& file, const QString& conninfo, const QString& password = {});

// Moves the registry that the link file `file` names back into `file`: reads it in one
// transaction that no other client writes meanwhile, compares the count and checksum, puts
// the table file in place of the link and renames the server's table (to table_moved_<time>),
// so that other link files to it fail cleanly instead of going on without this one. `password`
// as for moveToServer.
Moved moveToFile(const QString& file, const QString& password = {});

} // namespace registry
