#pragma once

#include "store/RecordRules.h"

#include <QString>
#include <array>

// One organization as the table stores it; the memo texts (Rek, Prim) join their lines with
// CR LF.
struct Organization
{
    QString Name;
    QString Adress;
    QString Rek;
    QString Tel1;
    QString Tel2;
    QString Prim;
};

// The fields by position, as the program addresses them (record::kFields has their rules).
inline constexpr int kOrganizationFieldCount = record::kFieldCount;
inline constexpr std::array<QString Organization::*, kOrganizationFieldCount> kOrganizationFields{
    &Organization::Name, &Organization::Adress, &Organization::Rek,
    &Organization::Tel1, &Organization::Tel2,   &Organization::Prim};

// How an export heads its columns: by the field names, or by the Russian titles.
enum class ColumnHeader
{
    Fields,
    Russian
};

inline QString columnHeader(int position, ColumnHeader header)
{
    return header == ColumnHeader::Russian ? record::fieldTitle(position)
                                           : record::fieldName(position);
}

// The organization table's name in the files the tool makes and reads.
inline const QString kTableName = QStringLiteral("table");
