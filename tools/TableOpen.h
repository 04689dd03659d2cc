#pragma once

#include <QString>
#include <SQLiteCpp/Database.h>
#include <memory>

namespace tabletool {

enum class OpenFor
{
    Reading,
    Writing
};

// Opens an existing table file the way the program does: a regular file only, never
// created, with SQLite's settings for files from outside (defensive mode, trusted schema
// off, triggers off) and the engine's short busy wait. Throws TableToolError naming the file.
// The new commands (backup, restore, check, find) open every table file through this one
// function.
std::unique_ptr<SQLite::Database> openTableFile(const QString& path, OpenFor purpose);

} // namespace tabletool
