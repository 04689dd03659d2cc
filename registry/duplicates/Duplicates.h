#pragma once

#include "registry/core/Organization.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace SQLite {
class Database;
}

// Finding the records that are one firm, entered twice: by two clerks, or by an import of
// what was there already.
namespace registry {

class Progress;

enum class DuplicateReason
{
    Inn,            // the same INN, and the same KPP where both have one
    Telephone,      // the same telephone number, however each is written
    NameAndAddress, // the same name once legal forms, quotes, case and ё/е are set aside,
                    // at the same address (its punctuation, case and ё/е set aside too)
};

// Why some records of a group were put together.
struct DuplicateWhy
{
    DuplicateReason reason;
    QString inn;       // Inn: the INN
    QString kpp;       // Inn: the KPP all of them have, or empty where some have none
    QString telephone; // Telephone: the number in its international form
    std::vector<qint64> recordNumbers; // in table order
};

struct DuplicateRecord
{
    qint64 recordNumber; // the program's, in table order
    qint64 rowid;        // the record's own, for writing it
    Organization organization;
};

// Records joined by one reason or more, each with another record of the group.
struct DuplicateGroup
{
    std::vector<DuplicateRecord> records; // in table order
    std::vector<DuplicateWhy> why;
};

// Calls visit with every group of records that are one firm, in the order of their first
// records, all of one committed state (a private copy of the file). A record with no pair is
// never in a group. Holds a few numbers per record and the texts of the records that may
// have a pair, never the texts of them all. With a progress, tells it the records read of all
// in the first pass (a cancel stops there, before any group is visited).
void findDuplicates(const QString& path, const std::function<void(const DuplicateGroup&)>& visit,
                    Progress* progress = nullptr);

// A record of the registry that an organization about to be added is one firm with.
struct RegistryMatch
{
    DuplicateReason reason;
    qint64 recordNumber; // the program's, in table order
    qint64 rowid;
    QString inn;       // Inn: the INN both have
    QString telephone; // Telephone: the number in its international form
};

// The registry's records by the keys findDuplicates puts records together by, to tell of an
// organization about to be added whether the registry holds that firm already. Holds the keys
// and a few numbers per record, never the records' texts.
class RegistryMatches
{
public:
    // Reads every record of the organization table of db.
    explicit RegistryMatches(SQLite::Database& db);
    ~RegistryMatches();
    RegistryMatches(const RegistryMatches&) = delete;
    RegistryMatches& operator=(const RegistryMatches&) = delete;

    // The first record the organization is one firm with, its reasons asked in the order of
    // DuplicateReason; nothing when it is a firm of its own.
    std::optional<RegistryMatch> match(const Organization& organization) const;

    struct Keys;

private:
    std::unique_ptr<Keys> m_keys;
};

} // namespace registry
