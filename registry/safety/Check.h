#pragma once

#include <QString>
#include <QStringList>

namespace SQLite {
class Database;
}

// Checking a table file: what the program would say on opening it, the engine's integrity
// check, the columns against the format the program binds to, and the records the program
// would show oddly. Each finding is one line of text; none means all is well.
namespace tabletool {

// Everything, in that order. A file the engine cannot read as a table gives that one
// finding and no more.
QStringList check(const QString& path);

// What the program says when it cannot open the file at path, or nothing.
QStringList openingFindings(const QString& path);

// The engine's integrity check, one finding per problem it lists.
QStringList integrityFindings(SQLite::Database& db);

// The organization table against the columns the program binds to (kind and size).
QStringList formatFindings(SQLite::Database& db);

} // namespace tabletool
