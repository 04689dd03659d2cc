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
// The same columns titled in Russian, for a spreadsheet's reader.
inline constexpr std::array<const char16_t*, kOrganizationFieldCount> kOrganizationTitles{
    u"Название фирмы", u"Адрес", u"Реквизиты", u"Телефон 1", u"Телефон 2", u"Примечания"};

// How an export heads its columns: by the field names, or by the Russian titles.
enum class ColumnHeader
{
    Fields,
    Russian
};

inline QString columnHeader(int position, ColumnHeader header)
{
    return header == ColumnHeader::Russian ? QString::fromUtf16(kOrganizationTitles[position])
                                           : QString::fromLatin1(kOrganizationColumns[position]);
}

// String fields hold at most this many Unicode characters; memos (Rek, Prim) have no limit.
inline constexpr int kStringFieldLength = 50;
// The organization table's name in the files the tool makes and reads.
inline const QString kTableName = QStringLiteral("table");
inline constexpr bool isMemoField(int position)
{
    return position == 2 || position == 5;
}
