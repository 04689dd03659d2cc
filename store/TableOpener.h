#pragma once

#include <QString>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

// The one way the program and lorven-table open a table file. The file comes from outside, so
// the connection trusts nothing it carries:
// - only a regular file opens (a symlink is resolved, then the same rule): a pipe, a device or
//   a folder is refused before the engine touches it;
// - defensive mode, untrusted schema and no triggers: no code the file's schema carries runs,
//   and no write can damage the file; views are off, and a view in place of the table is
//   refused at once;
// - bounded work: a statement that runs long without producing a row (about 10^8 steps of the
//   engine) is interrupted, and temporary storage stays in SQLite's capped heap, never on
//   disk;
// - the engine's busy wait (about 2 s): a lock held elsewhere fails as "database is locked";
// - the rollback journal: a file left in WAL mode is switched back when it can be written and
//   no other program has it open in that mode; while one has, the file is refused with
//   ForeignWalCode (a busy kind: nothing may be done to it) and a text that says so;
// - commits are on disk when they return (synchronous FULL).
// Opens for reading and writing, never creating the file; the engine falls back to reading
// only when the file cannot be written. The schema is read before returning, so a file that is
// no database, is damaged or is locked fails here. Failures throw SQLite::Exception with the
// engine's text, or one as short for what the engine never sees.
// `tableName` is the organization table's.
inline constexpr int TableBusyTimeoutMs = 2000;
// The code of the refusal of a file that another program switched to a write-ahead log (WAL)
// while other connections have it open in that mode: it can go back to the rollback journal
// only once they have closed it, so waiting a few seconds does not help. An extended code of
// SQLITE_BUSY of the opener's own.
inline constexpr int ForeignWalCode = SQLITE_BUSY | (0x40 << 8);
// The codes of the opener's refusals of a folder, a device or a pipe in the table file's place,
// and of a file whose organization table is missing or is a view: extended codes of
// SQLITE_CANTOPEN and SQLITE_ERROR of the opener's own, so that the kind is told by the code.
inline constexpr int NotAFileCode = SQLITE_CANTOPEN | (0x40 << 8);
inline constexpr int NoTableCode = SQLITE_ERROR | (0x40 << 8);
SQLite::Database openTableFile(const QString& path, const QString& tableName);

// Switches a file that is in WAL mode back to the rollback journal when no other connection
// has it open in that mode, without waiting; does nothing otherwise, and never fails. The last
// of the programs that had it open so leaves the file as the program needs it.
void leaveForeignWal(SQLite::Database& db) noexcept;

// The text of an engine failure for a message; an interrupted statement says why.
QString engineText(const SQLite::Exception& error);
