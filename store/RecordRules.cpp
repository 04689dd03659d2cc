#include "store/RecordRules.h"

#include <QStringList>
#include <algorithm>
#include <utility>

namespace record {

namespace {

// The length of the line break at i in text: 2 for CR LF, 1 for a lone CR or LF, else 0.
qsizetype lineBreakAt(QStringView text, qsizetype i)
{
    if (text[i] == u'\r')
        return i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
    return text[i] == u'\n' ? 1 : 0;
}

// A title as fieldNamedBy compares it.
QString titleKey(QStringView title)
{
    QString key;
    for (const QChar c : title) {
        if (!c.isSpace() && c != u'№')
            key += c;
    }
    if (key.endsWith(u':'))
        key.chop(1);
    return key.toCaseFolded();
}

} // namespace

QString fieldName(int position)
{
    return QString::fromLatin1(kFields[static_cast<std::size_t>(position)].name);
}

QString fieldTitle(int position)
{
    return QString::fromUtf16(kFields[static_cast<std::size_t>(position)].title);
}

QString fieldNameList()
{
    QStringList names;
    for (int position = 0; position < kFieldCount; ++position)
        names << fieldName(position);
    return names.join(QStringLiteral(", "));
}

QString keptText(int position, const QString& text)
{
    return isMemo(position) ? text : characters::cut(text, kFields[position].size);
}

qsizetype lineBreakCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype lineBreak = lineBreakAt(text, i);
        count += lineBreak > 0 ? 1 : 0;
        i += std::max<qsizetype>(lineBreak, 1);
    }
    return count;
}

QString memoText(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (const qsizetype lineBreak = lineBreakAt(text, i)) {
            result += QLatin1String("\r\n");
            i += lineBreak;
        } else {
            result += text[i++];
        }
    }
    return result;
}

QString spacedText(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (const qsizetype lineBreak = lineBreakAt(text, i)) {
            result += u' ';
            i += lineBreak;
        } else {
            result += text[i++];
        }
    }
    return result;
}

std::optional<ValueFault> lineFault(int position, qsizetype lineBreaks, qsizetype characters)
{
    if (isMemo(position))
        return std::nullopt;
    if (lineBreaks > 0)
        return ValueFault{ValueFault::LineBreak};
    if (characters > kFields[static_cast<std::size_t>(position)].size)
        return ValueFault{ValueFault::TooLong, characters};
    return std::nullopt;
}

std::optional<ValueFault> storedFault(int position, QStringView value)
{
    if (!isMemo(position))
        return lineFault(position, lineBreakCount(value), characterCount(value));
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (lineBreakAt(value, i) == 2)
            ++i;
        else if (value[i] == u'\n')
            return ValueFault{ValueFault::BareLf};
        else if (value[i] == u'\r')
            return ValueFault{ValueFault::BareCr};
    }
    return std::nullopt;
}

std::optional<int> fieldNamedBy(QStringView title)
{
    const QString key = titleKey(title);
    for (int position = 0; position < kFieldCount; ++position) {
        const FieldRule& field = kFields[static_cast<std::size_t>(position)];
        if (key == titleKey(QString::fromLatin1(field.name)) ||
            key == titleKey(QString::fromUtf16(field.title)) ||
            key == titleKey(QString::fromUtf16(field.caption)))
            return position;
    }
    return std::nullopt;
}

ColumnFields fieldsNamedBy(const QStringList& titles, bool firstOnly)
{
    ColumnFields fields;
    std::array<bool, kFieldCount> taken{};
    for (const QString& title : titles) {
        std::optional<int> position = fieldNamedBy(title);
        if (position && std::exchange(taken[static_cast<std::size_t>(*position)], true) &&
            firstOnly)
            position.reset();
        fields.push_back(position);
    }
    return fields;
}

std::optional<FieldsFault> fieldsFault(const ColumnFields& fields, qsizetype headerWidth)
{
    if (static_cast<qsizetype>(fields.size()) != headerWidth)
        return FieldsFault{FieldsFault::Width, static_cast<qsizetype>(fields.size())};
    std::array<qsizetype, kFieldCount> columnOf{};
    bool anyTaken = false;
    for (std::size_t column = 0; column < fields.size(); ++column) {
        if (!fields[column])
            continue;
        const int position = *fields[column];
        const auto number = static_cast<qsizetype>(column + 1);
        if (position < 0 || position >= kFieldCount)
            return FieldsFault{FieldsFault::NoSuch, 0, 0, number};
        qsizetype& first = columnOf[static_cast<std::size_t>(position)];
        if (first != 0)
            return FieldsFault{FieldsFault::Twice, 0, first, number, position};
        first = number;
        anyTaken = true;
    }
    if (!anyTaken)
        return FieldsFault{FieldsFault::NoneTaken};
    return std::nullopt;
}

QList<RowProblem> rowProblems(const QStringList& values, int line, bool valuesSpanLines,
                              const ColumnFields& fields)
{
    const auto width = static_cast<qsizetype>(fields.size());
    if (values.size() != width) {
        qsizetype beyond = -1;
        for (qsizetype column = width; column < values.size() && beyond < 0; ++column) {
            if (!values[column].isEmpty())
                beyond = column;
        }
        return {RowProblem{RowProblem::Width, line, -1, values.size(), beyond}};
    }
    QList<RowProblem> problems;
    int valueLine = line;
    for (qsizetype column = 0; column < width; ++column) {
        const QString& value = values[column];
        const qsizetype lineBreaks = lineBreakCount(value);
        const int at = std::exchange(
            valueLine, valueLine + (valuesSpanLines ? static_cast<int>(lineBreaks) : 0));
        const std::optional<int> position = fields[static_cast<std::size_t>(column)];
        if (!position || isMemo(*position))
            continue;
        if (const std::optional<ValueFault> fault =
                lineFault(*position, lineBreaks, characterCount(value))) {
            problems.append(
                fault->kind == ValueFault::LineBreak
                    ? RowProblem{RowProblem::LineBreak, at, *position}
                    : RowProblem{RowProblem::TooLong, line, *position, fault->characters, column});
        }
    }
    return problems;
}

} // namespace record
