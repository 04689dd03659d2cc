#pragma once

#include "store/RecordRules.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace SQLite {
class Database;
}

// Checking a table file: what the program would say on opening it, the engine's integrity
// check, the columns against the format the program binds to, the records the program
// would show oddly, and the requisites whose values break their registers' rules. Each finding is
// one line of text; none means all is well.
namespace registry {

class Progress;

// What a finding is about, so that a face can say what to do about it.
enum class FindingKind
{
    Opening,    // the program would not open the file
    Unreadable, // the engine cannot read the file as a table, or stopped reading it
    Integrity,  // the engine's integrity check found damage
    Format,     // a column is missing or of another kind or size than the program binds to
    Record,     // a record the program would show oddly
    Requisite,  // a record's requisite whose value breaks its register's rule
    Server,     // the registry's schema on a server lacks what the program relies on there
};

struct Finding
{
    FindingKind kind;
    QString text;
    qint64 recordNumber = 0; // the program's record number, for a Record or Requisite finding
    // For a Record or Requisite finding: the firm's name as stored, so that a face can say which
    // firm it is; for a Record finding also the field at fault and how; for a Requisite one what
    // is wrong with it.
    QString name{};
    int field = -1;
    std::optional<record::ValueFault> fault{};
    QString detail{};
};

// Everything, in that order, each finding with its kind. A file the engine cannot read as a
// table gives that one finding and no more. Advances progress per record read (it reads
// nothing but a private copy, so a cancel leaves nothing to undo).
QList<Finding> checkFindings(const QString& path, Progress* progress = nullptr);

// The texts of checkFindings: everything, in that order. A file the engine cannot read as a table
// gives that one finding and no more.
QStringList check(const QString& path);

// What the program says when it cannot open the file at path, or nothing.
QStringList openingFindings(const QString& path);

// The engine's integrity check, one finding per problem it lists.
QStringList integrityFindings(SQLite::Database& db);

// The organization table against the columns the program binds to (kind and size).
QStringList formatFindings(SQLite::Database& db);

// A column of the organization table that the program does not bind to, whose default fills
// every record the program or an import adds with more than kLargestDefaultBytes: a few such
// records would grow the file without bound.
struct GrowingDefault
{
    QString column;
    QString expression; // the default as the table declares it
};
inline constexpr int kLargestDefaultBytes = 4096;
QList<GrowingDefault> growingDefaults(SQLite::Database& db);

// Each growing default as a finding.
QStringList growingDefaultFindings(SQLite::Database& db);

// Every wrong requisite of every record, in table order, each named with its record number, the
// firm and what is wrong; a right value is never named.
QList<Finding> requisiteFindings(SQLite::Database& db);

} // namespace registry
