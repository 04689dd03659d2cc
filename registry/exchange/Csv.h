#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <deque>
#include <optional>
#include <stdexcept>
#include <vector>

// Comma-separated values as RFC 4180 has them, with any one-character delimiter: a field that
// holds the delimiter, a quote or a line break is quoted and its quotes doubled.
//
// Spreadsheets take a cell that begins with = + - @ (or a tab or carriage return, which some
// skip first) as a formula. Such a value is written with one "'" in front, which makes a
// spreadsheet show it as text; a value that itself begins with "'" gets one too, so reading
// back strips exactly one leading "'" from every value that has one and gives the value again.
namespace csv {

// A malformed record: line is the 1-based line of the text where the fault lies.
class ParseError : public std::runtime_error
{
public:
    ParseError(qint64 line, const QString& reason)
        : std::runtime_error(reason.toStdString()), m_line(line), m_reason(reason)
    {}
    qint64 line() const { return m_line; }
    const QString& reason() const { return m_reason; }

private:
    qint64 m_line;
    QString m_reason;
};

struct Record
{
    qint64 line = 0; // where the record begins, 1-based
    QStringList fields;
};

// Appends value as one field: guarded against formulas, quoted where it must be.
void appendField(QString& out, QStringView value, QChar delimiter);

// The value a field written by appendField was made from: a leading ' is taken off only where
// appendField puts one, before a character that would start a formula or another '.
QString unguard(const QString& field);

// value as a workbook's text cell holds it, so that import, which takes the guard off every
// value wherever it comes from, gives value back: a ' in front only where value itself begins
// with what unguard takes for the guard. A text cell is never a formula: nothing else needs one.
QString guardedForWorkbook(const QString& value);

// The delimiter of a text whose first line is a header: the most frequent of ';', ',' and tab
// in that line, ';' when it has none.
QChar detectDelimiter(QStringView text);

// Splits text into records at CR LF, LF or a lone CR outside quotes; empty lines are skipped.
// Quoted fields keep their line breaks exactly; a quote inside a field that does not begin with
// one is text. Throws ParseError for a quoted field that never closes or text after a closing
// quote.
std::vector<Record> parse(QStringView text, QChar delimiter);

// Reads the records of a text given in pieces, one at a time, as parse() reads the whole: it
// holds no more than the text of the record being read and the rest of the last piece. A
// record longer than longestRecord characters (an open quote that never closes, most likely)
// throws ParseError at its first line as soon as it is seen, so memory stays bounded. Lines are
// counted from firstLine, in 64 bits: a file may hold more than 2^31 of them.
class Reader
{
public:
    explicit Reader(QChar delimiter, qsizetype longestRecord = kLongestRecord, qint64 firstLine = 1)
        : m_delimiter(delimiter), m_longestRecord(longestRecord), m_line(firstLine)
    {}
    // The default bound: far more than a record of the table holds.
    static constexpr qsizetype kLongestRecord = 16 * 1024 * 1024;
    void feed(QStringView piece);
    // No more text comes.
    void finish() { m_finished = true; }
    // The next record, or nothing when it needs more text (after finish(): at the end).
    std::optional<Record> next();

private:
    enum class Scan
    {
        FieldStart, // a field begins at m_scanned
        Unquoted,
        Quoted,
        Closed // after a quote inside a quoted field: it closed, or a second one follows
    };

    QChar m_delimiter;
    qsizetype m_longestRecord;
    QString m_text;
    qsizetype m_start = 0;           // where the next record's text begins
    qsizetype m_scanned = 0;         // how far its end was looked for
    Scan m_state = Scan::FieldStart; // at m_scanned
    qint64 m_line;                   // at m_start
    bool m_finished = false;
    std::deque<Record> m_ready;
};

} // namespace csv
