#pragma once

#include <optional>
#include <string>
#include <string_view>

// Telephone numbers compared as the numbers they are, however they are written: 8, +7, 7 or no
// country code, with or without blanks, brackets and dashes. The telephone library
// (libphonenumber) reads them, with Russia's rules where no country is written; what the user
// typed stays as it is in the file.
namespace registry {

// The national significant number of a text written as a telephone ("8 (499) 650-31-84" and
// "+7 499 6503184" both give "4996503184"); nothing when the text is no possible number (a
// part of one, say). Every way of writing a number holds these digits in a row.
std::optional<std::string> nationalTelephoneNumber(std::string_view text);

// The number in its international form ("+74996503184"), the same for every way of writing
// one number; nothing when the text is no possible number. An extension ("доб. 12") is not
// part of it.
std::optional<std::string> internationalTelephoneNumber(std::string_view text);

} // namespace registry
