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

// A title as fieldNamedBy compares it: "Тел. № 1:" and "тел1" are one.
QString titleKey(QStringView title)
{
    QString key;
    for (const QChar c : title) {
        if (!c.isSpace() && c != u'№' && c != u'.' && c != u'#')
            key += c == u'ё' || c == u'Ё' ? QChar(u'е') : c;
    }
    if (key.endsWith(u':'))
        key.chop(1);
    return key.toCaseFolded();
}

constexpr int kName = 0;
constexpr int kAdress = 1;
constexpr int kRek = 2;
constexpr int kTel1 = 3;
constexpr int kTel2 = 4;
constexpr int kPrim = 5;
constexpr int kAnyTelephone = -1; // the first of Tel1 and Tel2 left

// Titles offices give the columns, beside the fields' own names, titles and captions. Compared
// as titleKey makes them, so spaces, dots and case are free.
struct OfficeTitle
{
    const char16_t* title;
    int field; // or kAnyTelephone
};
constexpr std::array kOfficeTitles{
    OfficeTitle{u"Наименование", kName},
    OfficeTitle{u"Название", kName},
    OfficeTitle{u"Наименование организации", kName},
    OfficeTitle{u"Название организации", kName},
    OfficeTitle{u"Наименование фирмы", kName},
    OfficeTitle{u"Полное наименование", kName},
    OfficeTitle{u"Краткое наименование", kName},
    OfficeTitle{u"Организация", kName},
    OfficeTitle{u"Фирма", kName},
    OfficeTitle{u"Компания", kName},
    OfficeTitle{u"Контрагент", kName},
    OfficeTitle{u"Company", kName},
    OfficeTitle{u"Company name", kName},
    OfficeTitle{u"Organization", kName},
    OfficeTitle{u"Organisation", kName},
    OfficeTitle{u"Firm", kName},
    OfficeTitle{u"Address", kAdress},
    OfficeTitle{u"Адрес организации", kAdress},
    OfficeTitle{u"Юридический адрес", kAdress},
    OfficeTitle{u"Юр. адрес", kAdress},
    OfficeTitle{u"Фактический адрес", kAdress},
    OfficeTitle{u"Факт. адрес", kAdress},
    OfficeTitle{u"Почтовый адрес", kAdress},
    OfficeTitle{u"Местонахождение", kAdress},
    OfficeTitle{u"Банковские реквизиты", kRek},
    OfficeTitle{u"Requisites", kRek},
    OfficeTitle{u"Bank details", kRek},
    OfficeTitle{u"Тел. 1", kTel1},
    OfficeTitle{u"Phone 1", kTel1},
    OfficeTitle{u"Telephone 1", kTel1},
    OfficeTitle{u"Тел. 2", kTel2},
    OfficeTitle{u"Phone 2", kTel2},
    OfficeTitle{u"Telephone 2", kTel2},
    OfficeTitle{u"Телефон", kAnyTelephone},
    OfficeTitle{u"Телефоны", kAnyTelephone},
    OfficeTitle{u"Тел.", kAnyTelephone},
    OfficeTitle{u"Контактный телефон", kAnyTelephone},
    OfficeTitle{u"Рабочий телефон", kAnyTelephone},
    OfficeTitle{u"Моб.", kAnyTelephone},
    OfficeTitle{u"Мобильный", kAnyTelephone},
    OfficeTitle{u"Мобильный телефон", kAnyTelephone},
    OfficeTitle{u"Сотовый", kAnyTelephone},
    OfficeTitle{u"Сотовый телефон", kAnyTelephone},
    OfficeTitle{u"Факс", kAnyTelephone},
    OfficeTitle{u"Phone", kAnyTelephone},
    OfficeTitle{u"Telephone", kAnyTelephone},
    OfficeTitle{u"Tel", kAnyTelephone},
    OfficeTitle{u"Mobile", kAnyTelephone},
    OfficeTitle{u"Fax", kAnyTelephone},
    OfficeTitle{u"Примечание", kPrim},
    OfficeTitle{u"Примечание(я)", kPrim},
    OfficeTitle{u"Комментарий", kPrim},
    OfficeTitle{u"Комментарии", kPrim},
    OfficeTitle{u"Заметки", kPrim},
    OfficeTitle{u"Notes", kPrim},
    OfficeTitle{u"Note", kPrim},
    OfficeTitle{u"Comment", kPrim},
    OfficeTitle{u"Comments", kPrim},
    OfficeTitle{u"Remarks", kPrim},
};

// The field a title names by the field's own name, title or caption.
std::optional<int> ownFieldNamedBy(const QString& key)
{
    for (int position = 0; position < kFieldCount; ++position) {
        const FieldRule& field = kFields[static_cast<std::size_t>(position)];
        if (key == titleKey(QString::fromLatin1(field.name)) ||
            key == titleKey(QString::fromUtf16(field.title)) ||
            key == titleKey(QString::fromUtf16(field.caption)))
            return position;
    }
    return std::nullopt;
}

// The field, or kAnyTelephone, an office's title names.
std::optional<int> officeFieldNamedBy(const QString& key)
{
    for (const OfficeTitle& office : kOfficeTitles) {
        if (key == titleKey(office.title))
            return office.field;
    }
    return std::nullopt;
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
    if (const std::optional<int> own = ownFieldNamedBy(key))
        return own;
    const std::optional<int> office = officeFieldNamedBy(key);
    return office == kAnyTelephone ? std::optional<int>(kTel1) : office;
}

ColumnFields fieldsNamedBy(const QStringList& titles, bool firstOnly)
{
    ColumnFields fields(static_cast<std::size_t>(titles.size()));
    std::vector<std::optional<int>> office(fields.size());
    std::array<bool, kFieldCount> taken{};
    // The fields' own names first, wherever they stand; then the offices' titles of one field;
    // then the telephones' without a number, into what is left.
    for (std::size_t column = 0; column < fields.size(); ++column) {
        const QString key = titleKey(titles[static_cast<qsizetype>(column)]);
        std::optional<int> position = ownFieldNamedBy(key);
        if (!position) {
            office[column] = officeFieldNamedBy(key);
            continue;
        }
        if (std::exchange(taken[static_cast<std::size_t>(*position)], true) && firstOnly)
            position.reset();
        fields[column] = position;
    }
    for (const bool anyTelephone : {false, true}) {
        for (std::size_t column = 0; column < fields.size(); ++column) {
            if (!office[column] || (*office[column] == kAnyTelephone) != anyTelephone)
                continue;
            const std::array<int, 2> choices{anyTelephone ? kTel1 : *office[column],
                                             anyTelephone ? kTel2 : *office[column]};
            for (const int position : choices) {
                if (!std::exchange(taken[static_cast<std::size_t>(position)], true)) {
                    fields[column] = position;
                    break;
                }
            }
        }
    }
    return fields;
}

int headerFieldCount(const QStringList& titles)
{
    std::array<bool, kFieldCount> named{};
    for (const std::optional<int>& field : fieldsNamedBy(titles, /*firstOnly=*/true)) {
        if (field)
            named[static_cast<std::size_t>(*field)] = true;
    }
    return static_cast<int>(std::count(named.begin(), named.end(), true));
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
    if (columnOf[kName] == 0)
        return FieldsFault{FieldsFault::NoName};
    return std::nullopt;
}

QList<RowProblem> rowProblems(const QStringList& values, qint64 line, bool valuesSpanLines,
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
    for (qsizetype column = 0; column < width; ++column) {
        if (fields[static_cast<std::size_t>(column)] == kName && values[column].trimmed().isEmpty())
            problems.append(RowProblem{RowProblem::NoName, line, kName});
    }
    qint64 valueLine = line;
    for (qsizetype column = 0; column < width; ++column) {
        const QString& value = values[column];
        const qsizetype lineBreaks = lineBreakCount(value);
        const qint64 at = std::exchange(valueLine, valueLine + (valuesSpanLines ? lineBreaks : 0));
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
