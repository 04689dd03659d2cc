#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The table's failures as the user meets them: which kind a failure is, chosen by SQLite's
// result code or by the store's own finding, never by the wording of a message; and how it is
// described. Under a Russian locale the description is Russian and says what to do next;
// under any other (C and English included) it stays the engine's text, or the store's own
// English one.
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
    ServerUnreachable, // the server a link names cannot be reached or refuses the login
    ServerLost,        // the connection to the server was lost during work
    ForeignWal,        // another program switched the file to WAL while others have it open
};

// The kind of an engine failure from SQLite's extended result code; nothing for the rarer
// ones, which keep the engine's own text.
std::optional<TableFailure> failureOf(int extendedCode);

// The kind of a server's failure from its SQLSTATE; nothing for the rarer ones.
std::optional<TableFailure> serverFailureOf(const QByteArray& sqlState);

// The description of a failure of kind `failure` whose English text is `english`.
QString describeFailure(TableFailure failure, const QString& english);
