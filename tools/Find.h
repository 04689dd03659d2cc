#pragma once

#include <QString>
#include <QStringList>
#include <functional>

struct Organization;
class QTextStream;

// Finding organizations by words anywhere in their record, as an office clerk remembers
// them: letter case (Cyrillic included), the legal form and quotes do not matter, and a
// telephone is compared by its digits only.
namespace tabletool {

// The text as searching compares it: case-folded, quotes turned into spaces and the legal
// forms (ООО, ЗАО, ОАО, ПАО, АО, ИП) dropped where they stand as words.
QString searchableText(const QString& text);

class OrganizationQuery
{
public:
    // Throws TableToolError when no word is left once legal forms and quotes are dropped.
    explicit OrganizationQuery(const QStringList& words);

    // Whether the record holds every word: in any field as searchable text, or, for a word
    // written as a telephone (digits, spaces and + ( ) - .), among a telephone's digits.
    bool matches(const QString& searchableRecord, const QByteArray& telephoneDigits) const;

private:
    struct Word
    {
        QString text;
        QByteArray digits; // empty unless the word is written as a telephone
    };
    QList<Word> m_words;
};

// The digits of two telephones written in UTF-8, in order, with a separator between them.
QByteArray telephoneDigits(QByteArrayView first, QByteArrayView second);

// Calls visit with the program's record number (1-based, in table order) and the record of
// every organization holding all the words, reading the file once.
void findOrganizations(const QString& path, const QStringList& words,
                       const std::function<void(qint64, const Organization&)>& visit);

// Prints a found organization: its record number, name and telephones on one line, or with
// `full` the whole record, as show prints it.
void printFound(QTextStream& out, qint64 recordNumber, const Organization& organization, bool full);

} // namespace tabletool
