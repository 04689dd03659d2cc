#pragma once

#include "store/Field.h"
#include "text/Characters.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>
#include <vector>

// The organization record's rules, the one home every face asks: the windows, the import and
// its preview, the exports and check. A field is addressed by its position, 0 to 5, in the
// table's order.
namespace record {

struct FieldRule
{
    const char* name;        // the field's, and its column's
    TFieldType kind;         // ftString (one line) or ftMemo
    int size;                // a string's most characters; a memo's most typed in its edit
    const char16_t* title;   // in Russian, for a spreadsheet's reader
    const char16_t* caption; // the main window's, misspelling included
    constexpr bool isMemo() const { return kind == TFieldType::ftMemo; }
};

inline constexpr int kFieldCount = 6;
// What a one-line field holds; a memo, kept whole, has no such limit.
inline constexpr int kLineCharacters = 50;
inline constexpr std::array<FieldRule, kFieldCount> kFields{{
    {"Name", TFieldType::ftString, kLineCharacters, u"Название фирмы", u"Назнание фирмы:"},
    {"Adress", TFieldType::ftString, kLineCharacters, u"Адрес", u"Адрес:"},
    {"Rek", TFieldType::ftMemo, 100, u"Реквизиты", u"Реквизиты:"},
    {"Tel1", TFieldType::ftString, kLineCharacters, u"Телефон 1", u"Телефон №1"},
    {"Tel2", TFieldType::ftString, kLineCharacters, u"Телефон 2", u"Телефон №2"},
    {"Prim", TFieldType::ftMemo, 100, u"Примечания", u"Примечания:"},
}};

inline bool isMemo(int position)
{
    return kFields[static_cast<std::size_t>(position)].isMemo();
}
QString fieldName(int position);
QString fieldTitle(int position);
// "Name, Adress, Rek, Tel1, Tel2, Prim".
QString fieldNameList();

// Characters as every limit counts them (see text/Characters.h).
inline qsizetype characterCount(QStringView text)
{
    return characters::count(text);
}
// What a write keeps of text in the field: a one-line field its first characters up to its
// size, never parting what reads as one character; a memo all of it.
QString keptText(int position, const QString& text);

// Line breaks: CR LF, a lone LF and a lone CR are one each.
qsizetype lineBreakCount(QStringView text);
// A memo's text as the table keeps it: every line break CR LF.
QString memoText(QStringView text);
// The text on one line: every line break (CR LF, LF or CR) one blank.
QString spacedText(QStringView text);

// What keeps a value out of a field.
struct ValueFault
{
    enum Kind
    {
        LineBreak, // in a one-line field
        TooLong,   // more characters than a one-line field holds
        BareLf,    // a memo's line break without its CR
        BareCr     // a memo's line break without its LF
    };
    Kind kind;
    qsizetype characters = 0; // TooLong: how many the value has
};
// The fault of a one-line field's value, by its line breaks and characters; none for a memo,
// whose line breaks are made CR LF as it is taken in.
std::optional<ValueFault> lineFault(int position, qsizetype lineBreaks, qsizetype characters);
// The fault of a value stored in the field, as the table keeps its values.
std::optional<ValueFault> storedFault(int position, QStringView value);

// The field a column's title names: its name, its Russian title or the main window's caption,
// or a title offices give such a column ("Наименование", "Организация", "Company", "Тел.",
// "Моб.", "Notes"...), ignoring case, blanks, dots, "№" and a trailing ":" ("ТЕЛЕФОН № 1" names
// Tel1). A telephone's title without a number names Tel1 here; among a header's titles it takes
// the first telephone field left (fieldsNamedBy).
std::optional<int> fieldNamedBy(QStringView title);

// The field each column of a row feeds, by column; nothing for a column not taken in.
using ColumnFields = std::vector<std::optional<int>>;
// The fields the titles name, by column. A field's own name, title or caption takes it first; a
// title offices give takes its field where no column named it so and no earlier such title took
// it (else it names nothing), a telephone's without a number the first of Tel1 and Tel2 left. A
// field named again by a later own name is named there too (fieldsFault tells), unless
// firstOnly leaves it to the first.
ColumnFields fieldsNamedBy(const QStringList& titles, bool firstOnly = false);
// How many fields the titles name, each counted once: a header names at least one.
int headerFieldCount(const QStringList& titles);

// What keeps fields from feeding a header's columns.
struct FieldsFault
{
    enum Kind
    {
        Width,     // another number of columns than the header's (amount)
        NoSuch,    // column goes to a position that is no field
        Twice,     // columns `first` and `column` (1-based) both feed field `position`
        NoneTaken, // no column feeds a field
        NoName     // no column feeds the firm's name, which every record has
    };
    Kind kind;
    qsizetype amount = 0;
    qsizetype first = 0;
    qsizetype column = 0;
    int position = -1;
};
std::optional<FieldsFault> fieldsFault(const ColumnFields& fields, qsizetype headerWidth);

// What keeps a row of values, headed as fields says, out of the table.
struct RowProblem
{
    enum Kind
    {
        Width,     // another number of values than the header's columns
        LineBreak, // in a value going to a one-line field
        TooLong,   // a value longer than its one-line field holds
        NoName     // the value going to the firm's name is empty or blank
    };
    Kind kind;
    qint64 line = 0;       // where it lies: a value's own line for a line break
    int position = -1;     // the field, but for Width
    qsizetype amount = 0;  // Width: the row's values; TooLong: the value's characters
    qsizetype column = -1; // Width: the first column beyond the header holding a value
};
// The problems of a row beginning on line, as wide as the header when fields are, its values
// as the table would take them; a value holding line breaks moves the next one's line when
// valuesSpanLines (a CSV record; a workbook's row is one line). A row of another width has
// that problem only; one whose name is blank has that one first.
QList<RowProblem> rowProblems(const QStringList& values, qint64 line, bool valuesSpanLines,
                              const ColumnFields& fields);

} // namespace record
