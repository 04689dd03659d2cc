#pragma once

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

// The fields by position, as the program addresses them, with their column names.
inline constexpr int kOrganizationFieldCount = 6;
inline constexpr std::array<QString Organization::*, kOrganizationFieldCount> kOrganizationFields{
    &Organization::Name, &Organization::Adress, &Organization::Rek,
    &Organization::Tel1, &Organization::Tel2,   &Organization::Prim};
inline constexpr std::array<const char*, kOrganizationFieldCount> kOrganizationColumns{
    "Name", "Adress", "Rek", "Tel1", "Tel2", "Prim"};

// String fields hold at most this many Unicode characters; memos (Rek, Prim) have no limit.
inline constexpr int kStringFieldLength = 50;
// The organization table's name in the files the tool makes and reads.
inline const QString kTableName = QStringLiteral("table");
inline constexpr bool isMemoField(int position)
{
    return position == 2 || position == 5;
}
