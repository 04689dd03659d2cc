#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct Organization;

// Making and reading the organization table file the program works on, opened the program's
// own way (openTableFile). Failures throw RegistryError with a message fit for the user (file
// name and reason).
namespace registry {

class OutputFile;
class TableSnapshot;

// The organization table as create makes it. The program binds its fields to these columns by
// name and takes each field's kind and size from the declared type.
inline constexpr const char* kCreateTable =
    "CREATE TABLE \"table\" (id INTEGER PRIMARY KEY, Name VARCHAR(50), Adress VARCHAR(50), "
    "Rek TEXT, Tel1 VARCHAR(50), Tel2 VARCHAR(50), Prim TEXT)";

class RegistryError : public std::runtime_error
{
public:
    explicit RegistryError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Creates a new table file at path holding the empty organization table, then `count`
// generated organizations from `seed`, all in one transaction. `wrongRequisites` of them (at
// most `count`, spread evenly) carry an INN whose check digit is wrong, for trying check; the
// rest are the same as without them. Never overwrites: an existing path is refused. A failure
// leaves no file behind.
void create(const QString& path, int count, std::uint64_t seed, int wrongRequisites = 0);

// Writes every record in table (rowid) order to out, one block of six fields per record,
// memo lines one under another.
void print(const QString& path, OutputFile& out);

// Calls visit with every record in table (rowid) order, one at a time; an absent value reads
// as empty text, and every text passes whole (a NUL or a leading U+FEFF included). What visit
// throws passes through unchanged.
void readOrganizations(const QString& path, const std::function<void(const Organization&)>& visit);

enum class RecordOrder
{
    Table, // rowid order
    Name   // by name as find compares names (appendNameSortKey), ties in table order
};

// The records of a table file in a chosen order, read as many times as asked: every pass reads
// one private copy of the file (TableSnapshot), so all see the same records while another
// program's writes go on. Ordering by name holds the names' keys and rowids only; the records
// are read one at a time, as readOrganizations reads them.
class OrganizationPasses
{
public:
    OrganizationPasses(const QString& path, RecordOrder order);
    ~OrganizationPasses();
    OrganizationPasses(const OrganizationPasses&) = delete;
    OrganizationPasses& operator=(const OrganizationPasses&) = delete;

    // Visits the records of a pass in order, from the one at `from` (0 for the first) on.
    void read(const std::function<void(const Organization&)>& visit, qint64 from = 0);
    // How many records a pass reads: counted on the same copy, so a progress's total agrees
    // with what the pass goes through.
    qint64 count();

private:
    QString m_path;
    std::unique_ptr<TableSnapshot> m_snapshot;
    RecordOrder m_order;
    std::vector<std::int64_t> m_rowids; // in name order; empty for table order
};

// Appends one field as show prints it: "Name:" and the value, memo lines one under another.
void printField(QString& out, const QString& name, const QString& value);

// The file name as SQLite wants it.
std::string nativePath(const QString& path);

} // namespace registry
