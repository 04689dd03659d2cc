#include "registry/duplicates/Merge.h"

#include "registry/core/Registry.h"
#include "registry/core/ToolText.h"
#include "registry/server/ServerRegistry.h"
#include "store/RowidMark.h"
#include "store/TableOpener.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>
#include <optional>

namespace registry {

namespace {

constexpr const char* kSelectRecord =
    "SELECT Name, Adress, Rek, Tel1, Tel2, Prim FROM \"table\" WHERE rowid = ?";
constexpr const char* kUpdateRecord = "UPDATE \"table\" SET Name = ?, Adress = ?, Rek = ?, "
                                      "Tel1 = ?, Tel2 = ?, Prim = ? WHERE rowid = ?";
constexpr const char* kDeleteRecord = "DELETE FROM \"table\" WHERE rowid = ?";

// The record as findDuplicates reads it: an absent value as empty text, every text whole.
std::optional<Organization> storedRecord(SQLite::Statement& select, qint64 rowid)
{
    select.reset();
    select.bind(1, static_cast<std::int64_t>(rowid));
    if (!select.executeStep()) {
        return std::nullopt;
    }
    Organization stored;
    for (int position = 0; position < kOrganizationFieldCount; ++position) {
        const SQLite::Column value = select.getColumn(position);
        stored.*kOrganizationFields[position] =
            QString::fromUtf8(value.getText(), static_cast<qsizetype>(value.getBytes()));
    }
    return stored;
}

bool sameRecord(const Organization& a, const Organization& b)
{
    return std::all_of(kOrganizationFields.begin(), kOrganizationFields.end(),
                       [&](QString Organization::*field) { return a.*field == b.*field; });
}

} // namespace

QString joinedMemo(const QStringList& memos)
{
    QStringList kept;
    for (const QString& memo : memos) {
        if (!memo.isEmpty() && !kept.contains(memo)) {
            kept << memo;
        }
    }
    return kept.join(QStringLiteral("\r\n"));
}

void mergeRecords(const QString& path, const DuplicateRecord& kept,
                  const std::vector<DuplicateRecord>& removed, const Organization& result)
{
    if (serverLinkOf(path)) {
        throw RegistryError(ToolText::tr("cannot merge records in %1: the registry is on a "
                                         "server. Nothing was changed.")
                                .arg(path));
    }
    try {
        SQLite::Database db = openTableFile(path, kTableName);
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement select(db, kSelectRecord);
        std::vector<const DuplicateRecord*> shown{&kept};
        for (const DuplicateRecord& record : removed) {
            shown.push_back(&record);
        }
        qint64 highest = 0;
        for (const DuplicateRecord* record : shown) {
            const std::optional<Organization> stored = storedRecord(select, record->rowid);
            if (!stored || !sameRecord(*stored, record->organization)) {
                throw RegistryError(ToolText::tr("cannot merge records in %1: record %2 was "
                                                 "changed or deleted since it was shown; find "
                                                 "the duplicates again. Nothing was changed.")
                                        .arg(path, QString::number(record->recordNumber)));
            }
            highest = std::max(highest, record->rowid);
        }
        RowidMark mark(db, QStringLiteral("\"table\""), highest);
        SQLite::Statement update(db, kUpdateRecord);
        for (int position = 0; position < kOrganizationFieldCount; ++position) {
            update.bind(position + 1, (result.*kOrganizationFields[position]).toStdString());
        }
        update.bind(kOrganizationFieldCount + 1, static_cast<std::int64_t>(kept.rowid));
        update.exec();
        SQLite::Statement remove(db, kDeleteRecord);
        for (const DuplicateRecord& record : removed) {
            remove.reset();
            remove.bind(1, static_cast<std::int64_t>(record.rowid));
            remove.exec();
        }
        mark.store();
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        throw RegistryError(ToolText::tr("cannot merge records in %1: %2. Nothing was changed.")
                                .arg(path, engineText(e)));
    }
}

} // namespace registry
