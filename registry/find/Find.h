#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Organization;

namespace registry {
class Progress;
}

// Finding organizations by words anywhere in their record, as an office clerk remembers
// them: letter case (Cyrillic included), the legal form and quotes do not matter, and a
// telephone is compared by its digits only.
namespace registry {

// Appends the ASCII digits of UTF-8 text.
void appendDigits(std::string& out, std::string_view utf8);

class OrganizationQuery
{
public:
    // Throws RegistryError when no word is left once legal forms and quotes are dropped.
    explicit OrganizationQuery(const QStringList& words);

    // Whether the record holds every word: in any field as searchable text; for a word written
    // as a telephone (digits, spaces and + ( ) - .), as a telephone's number however either is
    // written (8, +7, 7 or no country code), or among its digits; for a word of a requisite's
    // digits (an INN, OGRN or account typed whole), among the requisites read from rek (the Rek
    // field's UTF-8 text), read only when the rest leaves the word unfound.
    bool matches(std::string_view searchableRecord, std::string_view telephoneDigits,
                 std::string_view rek) const;

private:
    // Each word is looked for with a searcher made once: UTF-8 Cyrillic shares its first
    // bytes, so a plain search would stop at nearly every character of a record.
    using Searcher = std::boyer_moore_horspool_searcher<std::string::const_iterator>;
    struct Word
    {
        std::string text;
        std::string digits; // empty unless the word is written as a telephone
        // The word's digits where they could be a requisite's, typed whole; otherwise empty.
        QString requisite;
        std::optional<Searcher> textSearcher;
    };
    std::vector<std::unique_ptr<Word>> m_words; // not moved: the searchers point into them
};

// Calls visit with the program's record number (1-based, in table order) and the record of
// every organization holding all the words, all of one committed state. With a progress, tells
// it the records read of all and visits each record as it is found (a cancelled search stops
// there, after what it has visited); without one, reads the file in place when no other
// program commits meanwhile, and visits what it found at the end.
void findOrganizations(const QString& path, const QStringList& words,
                       const std::function<void(qint64, const Organization&)>& visit,
                       Progress* progress = nullptr);

// Appends a found organization as find prints it: its record number, name and telephones on one
// line, or with `full` the whole record, as show prints it.
void printFound(QString& out, qint64 recordNumber, const Organization& organization, bool full);

} // namespace registry
