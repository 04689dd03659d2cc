#pragma once

#include "registry/core/Organization.h"
#include "registry/duplicates/Duplicates.h"

#include <QString>
#include <QStringList>
#include <vector>

// Merging the records that are one firm into the one a clerk keeps.
namespace registry {

// A memo made of several records' memos: each distinct, non-empty text once, in the order
// given, one under another (CR LF, as the table stores line breaks).
QString joinedMemo(const QStringList& memos);

// Writes `result` into `kept` and deletes `removed`, all in one IMMEDIATE transaction on the
// table file at path: first every one of them is read again and compared, field by field, with
// what was shown of it (the records as findDuplicates gave them); a record changed or deleted
// since refuses the whole merge and nothing is written. Deleting raises the file's rowid mark
// (store/RowidMark), so no rowid freed here is handed out again. A registry on a server is
// refused, changing nothing. Failures throw RegistryError naming the file.
void mergeRecords(const QString& path, const DuplicateRecord& kept,
                  const std::vector<DuplicateRecord>& removed, const Organization& result);

} // namespace registry
