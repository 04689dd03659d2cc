#include "registry/exchange/Csv.h"

#include "registry/core/ToolText.h"
#include "store/RecordRules.h"

#include <algorithm>
#include <array>

namespace csv {

namespace {

constexpr QChar kQuote(u'"');
constexpr QChar kGuard(u'\'');

bool needsGuard(QStringView value)
{
    static constexpr std::array<char16_t, 7> kLeads{u'=', u'+', u'-', u'@', u'\t', u'\r', u'\''};
    return !value.isEmpty() &&
           std::find(kLeads.begin(), kLeads.end(), value.front().unicode()) != kLeads.end();
}

// Length of the line break at i (CR LF, LF or a lone CR), 0 when there is none.
qsizetype lineBreakAt(QStringView text, qsizetype i)
{
    if (i >= text.size()) {
        return 0;
    }
    if (text[i] == u'\n') {
        return 1;
    }
    if (text[i] == u'\r') {
        return i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
    }
    return 0;
}

} // namespace

void appendField(QString& out, QStringView value, QChar delimiter)
{
    const bool guarded = needsGuard(value);
    if (!guarded && !value.contains(delimiter) && !value.contains(kQuote) &&
        !value.contains(u'\r') && !value.contains(u'\n')) {
        out += value;
        return;
    }
    out += kQuote;
    if (guarded) {
        out += kGuard;
    }
    for (const QChar c : value) {
        if (c == kQuote) {
            out += kQuote;
        }
        out += c;
    }
    out += kQuote;
}

QString unguard(const QString& field)
{
    // Only the guard appendField puts there: any other leading apostrophe is the value's own.
    const bool guarded = field.startsWith(kGuard) && needsGuard(QStringView(field).sliced(1));
    return guarded ? field.mid(1) : field;
}

QString guardedForWorkbook(const QString& value)
{
    return unguard(value).size() == value.size() ? value : kGuard + value;
}

QChar detectDelimiter(QStringView text)
{
    qsizetype end = 0;
    while (end < text.size() && lineBreakAt(text, end) == 0) {
        ++end;
    }
    const QStringView header = text.first(end);
    QChar best(u';');
    qsizetype bestCount = 0;
    for (const QChar candidate : {QChar(u';'), QChar(u','), QChar(u'\t')}) {
        const qsizetype count = header.count(candidate);
        if (count > bestCount) {
            best = candidate;
            bestCount = count;
        }
    }
    return best;
}

std::vector<Record> parse(QStringView text, QChar delimiter)
{
    std::vector<Record> records;
    qint64 line = 1;
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size) {
        if (const qsizetype empty = lineBreakAt(text, i)) {
            i += empty;
            ++line;
            continue;
        }
        Record record{line, {}};
        for (;;) {
            QString field;
            if (text[i] == kQuote) {
                const qint64 opened = line;
                ++i;
                for (;;) {
                    if (i == size) {
                        throw ParseError(opened,
                                         ToolText::tr("the quoted field that begins here is "
                                                      "never closed"));
                    }
                    if (text[i] == kQuote) {
                        if (i + 1 < size && text[i + 1] == kQuote) {
                            field += kQuote;
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (const qsizetype lineBreak = lineBreakAt(text, i)) {
                        field += text.sliced(i, lineBreak);
                        i += lineBreak;
                        ++line;
                        continue;
                    }
                    field += text[i++];
                }
                if (i < size && text[i] != delimiter && lineBreakAt(text, i) == 0) {
                    throw ParseError(line, ToolText::tr("text follows the closing quote of a "
                                                        "field"));
                }
            } else {
                const qsizetype start = i;
                // A quote inside a field that does not begin with one is text, as spreadsheets
                // read it (37°36'37.8"N).
                while (i < size && text[i] != delimiter && lineBreakAt(text, i) == 0) {
                    ++i;
                }
                field = text.sliced(start, i - start).toString();
            }
            record.fields.append(std::move(field));
            if (i < size && text[i] == delimiter) {
                ++i;
                if (i == size || lineBreakAt(text, i) != 0) {
                    record.fields.append(QString()); // a delimiter at the end: one more, empty
                    break;
                }
                continue;
            }
            break;
        }
        records.push_back(std::move(record));
        if (const qsizetype lineBreak = lineBreakAt(text, i)) {
            i += lineBreak;
            ++line;
        }
    }
    return records;
}

void Reader::feed(QStringView piece)
{
    m_text.remove(0, m_start);
    m_scanned -= m_start;
    m_start = 0;
    m_text += piece;
}

std::optional<Record> Reader::next()
{
    while (m_ready.empty()) {
        // A record ends at the first line break outside quotes. A quote opens a quoted field
        // only where a field begins; inside one, a quote closes it, and a doubled quote closes
        // and opens it again.
        qsizetype end = -1;
        for (; m_scanned < m_text.size(); ++m_scanned) {
            const QChar c = m_text[m_scanned];
            if (m_state == Scan::Quoted) {
                if (c == kQuote)
                    m_state = Scan::Closed;
                continue;
            }
            if (c == kQuote) {
                m_state = m_state == Scan::FieldStart || m_state == Scan::Closed ? Scan::Quoted
                                                                                 : Scan::Unquoted;
            } else if (c == m_delimiter) {
                m_state = Scan::FieldStart;
            } else if (c == u'\n' || c == u'\r') {
                if (c == u'\r' && m_scanned + 1 == m_text.size() && !m_finished)
                    return std::nullopt; // an LF may follow in the next piece
                end = m_scanned + lineBreakAt(m_text, m_scanned);
                break;
            } else {
                m_state = Scan::Unquoted;
            }
        }
        if (end < 0) {
            // An open quote would otherwise hold the rest of the file.
            if (m_scanned - m_start > m_longestRecord) {
                throw ParseError(m_line, ToolText::tr("the record that begins here runs past %1 "
                                                      "characters, more than the table holds (a "
                                                      "quote never closed?)")
                                             .arg(m_longestRecord));
            }
            if (!m_finished || m_start == m_text.size())
                return std::nullopt;
            end = m_text.size();
        }
        const QStringView text = QStringView(m_text).sliced(m_start, end - m_start);
        const qint64 first = m_line;
        try {
            for (Record& record : parse(text, m_delimiter)) {
                record.line += first - 1;
                m_ready.push_back(std::move(record));
            }
        } catch (const ParseError& error) {
            throw ParseError(error.line() + first - 1, error.reason());
        }
        m_line += record::lineBreakCount(text);
        m_start = m_scanned = end;
        m_state = Scan::FieldStart;
    }
    Record record = std::move(m_ready.front());
    m_ready.pop_front();
    return record;
}

} // namespace csv
