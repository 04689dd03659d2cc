#pragma once

#include "store/Exception.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The table's failures as the user meets them: which kind a failure is, chosen by SQLite's
// result code (or the server's SQLSTATE) or by the store's own finding, never by the wording
// of a message; and how it is described. Under a Russian locale every failure says in Russian
// what happened and what to do next: the engine's own texts give way to the Russian, while the
// table's fixed English texts, and the engine's rarer failures, whose English tells what
// exactly failed, stay and get the Russian on a line of their own. Under any other locale (C
// and English included) the English stays alone.
enum class TableFailure
{
    Locked,            // another program holds the file
    RecordGone,        // the record was deleted by another program
    RecordChanged,     // the record was changed by another program since it was shown
    RecordNotRead,     // the record's values could not be read, so the user never saw them
    FileReplaced,      // the file was deleted, renamed or replaced under the program
    ReadOnly,          // the file cannot be written
    DiskFull,          // no room left for the write
    Damaged,           // the file is damaged or no database at all
    ServerUnreachable, // the server a link names cannot be reached, or refuses the login
    ServerNoPassword,  // the server asks a password, and the password file gives none
    ServerReadOnly,    // the server lets this user only read, or can only be read itself
    ServerFull,        // the server has run out of disk space or memory
    ServerLost,        // the connection to the server was lost during work
    ForeignWal,        // another program switched the file to WAL while others have it open
    NoFile,            // there is no table file in the folder
    NotAFile,          // a folder, a device or a pipe stands where the table file should be
    NoTable,           // the file holds no organization table (and no link to a server)
    CannotOpen,        // the file is there, but the engine cannot open it
    InputOutput,       // the disk or the network folder failed a read or a write
    NoMemory,          // the engine ran out of memory
    TooMuchWork,       // a statement was stopped after too many steps without a row
    TooBig,            // a value too large for the engine
    // The kinds whose English stays beside the Russian:
    Refused,     // a rule of the table's own schema refused the values (a constraint)
    EngineStart, // the engine could not start
    Engine,      // any other failure of the engine
    Server,      // any other failure of the server
    BadLink,     // the file's link to a server cannot be used
    // A password from the password file was sent and the login failed all the same: the
    // server's text says whether the password or what the link names was wrong.
    ServerLoginRefused,
};

// What a description may name: the table file (its folder and its name are said), for a
// failure of a field the field's name, and for a server's login libpq's password file.
struct FailureContext
{
    QString path;
    QString field;
    QString passwordFile;
};

// The table's own failures, whose English texts are fixed.
enum class TableRefusal
{
    Closed,         // an operation on a closed table
    NotEditing,     // a field written outside insert and edit mode
    Empty,          // a delete on a table without records
    ReadOnly,       // a change of a table that can only be read
    ServerReadOnly, // the same, of a registry on a server that lets this user only read
    FieldMissing,   // the table lacks a persistent field
    FieldKind,      // a column of the table has another kind than its field
};

// The kind of an engine failure from SQLite's extended result code; nothing for the rarer
// ones, which are Engine.
std::optional<TableFailure> failureOf(int extendedCode);

// The kind of a server's failure from its SQLSTATE; nothing for the rarer ones, which are
// Server.
std::optional<TableFailure> serverFailureOf(const QByteArray& sqlState);

// The description of a failure of kind `failure` whose English text is `english`: under a
// Russian locale the Russian in its place, or after it on a line of its own for the kinds whose
// English stays.
QString describeFailure(TableFailure failure, const QString& english,
                        const FailureContext& context = {});

// The description of a failure that the store finds itself, whichever engine holds the table:
// a record gone, changed or never read (for other kinds: their English name).
QString describeRecordFailure(TableFailure failure);

// The table's own failure: "%s: %s" from the component's name and the fixed English text,
// under a Russian locale followed by the Russian on a line of its own.
EDatabaseError tableError(const QString& component, const QString& text, TableRefusal refusal,
                          const FailureContext& context = {});
