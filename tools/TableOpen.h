#pragma once

#include <QString>
#include <SQLiteCpp/Database.h>
#include <memory>

namespace tabletool {

// Opens an existing table file the way the program does (the store's openTableFile): a regular
// file only, never created, nothing the file's schema carries run, the engine's short busy
// wait, bounded work. Throws TableToolError naming the file. The safety-net commands (backup,
// restore, check, find) open every table file through this one function.
std::unique_ptr<SQLite::Database> openTable(const QString& path);

} // namespace tabletool
