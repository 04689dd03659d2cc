#pragma once

#include <string>
#include <string_view>

// Text as the registry compares it when it searches and orders names.
namespace registry {

// Appends UTF-8 text as searching compares it: case-folded, ё read as е, quotes turned into
// spaces and the legal forms (ООО, ЗАО, ОАО, ПАО, АО, ИП) dropped where they stand as words.
// Works on the bytes as they come from the file, without decoding into QString, since find
// reads every record.
void appendSearchable(std::string& out, std::string_view utf8);

// Appends the key by which a name is ordered: the name as searching compares it
// (appendSearchable), its blanks trimmed and collapsed and ё read as е, so that keys compared
// byte by byte put Cyrillic names in alphabetical order, whatever their legal form and quotes.
void appendNameSortKey(std::string& out, std::string_view utf8);

} // namespace registry
