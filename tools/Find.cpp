#include "Find.h"

#include "Organization.h"
#include "TableOpen.h"
#include "TableTool.h"

#include <QTextStream>
#include <SQLiteCpp/Statement.h>
#include <array>

namespace tabletool {

namespace {

// Compared after case folding.
constexpr std::array<QStringView, 6> kLegalForms{u"ооо", u"зао", u"оао", u"пао", u"ао", u"ип"};

bool isQuote(QChar c)
{
    return c == u'«' || c == u'»' || c == u'"' || c == u'„' || c == u'“' || c == u'”';
}

bool isTelephoneMark(QChar c)
{
    return c.isDigit() || c == u' ' || c == u'+' || c == u'(' || c == u')' || c == u'-' ||
           c == u'.';
}

// Drops the word that ends the text at `start`, when it is a legal form.
void dropLegalForm(QString& text, qsizetype start)
{
    const QStringView word = QStringView(text).sliced(start);
    if (word.size() <= 3 &&
        std::find(kLegalForms.begin(), kLegalForms.end(), word) != kLegalForms.end()) {
        text.truncate(start);
    }
}

} // namespace

QString searchableText(const QString& text)
{
    const QString folded = text.toCaseFolded();
    QString result;
    result.reserve(folded.size());
    qsizetype wordStart = 0; // where the word being copied began in result
    for (const QChar c : folded) {
        if (c.isLetterOrNumber()) {
            result += c;
            continue;
        }
        dropLegalForm(result, wordStart);
        result += isQuote(c) ? QChar(u' ') : c;
        wordStart = result.size();
    }
    dropLegalForm(result, wordStart);
    return result;
}

QByteArray telephoneDigits(QByteArrayView first, QByteArrayView second)
{
    QByteArray digits;
    for (const QByteArrayView telephone : {first, second}) {
        for (const char c : telephone) {
            if (c >= '0' && c <= '9') {
                digits += c;
            }
        }
        digits += '|';
    }
    return digits;
}

OrganizationQuery::OrganizationQuery(const QStringList& words)
{
    for (const QString& word : words) {
        const bool telephone =
            std::all_of(word.begin(), word.end(), isTelephoneMark) &&
            std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
        const QByteArray digits =
            telephone ? telephoneDigits(word.toUtf8(), {}).chopped(2) : QByteArray();
        // A word in quotes or joined to its legal form may hold several.
        for (const QString& part : searchableText(word).split(u' ', Qt::SkipEmptyParts)) {
            m_words.append({part, digits});
        }
    }
    if (m_words.isEmpty()) {
        throw TableToolError(QStringLiteral("nothing to find: legal forms (ООО, ЗАО, ОАО, ПАО, "
                                            "АО, ИП) and quotes are ignored"));
    }
}

bool OrganizationQuery::matches(const QString& searchableRecord,
                                const QByteArray& telephoneDigits) const
{
    return std::all_of(m_words.begin(), m_words.end(), [&](const Word& word) {
        return (!word.text.isEmpty() && searchableRecord.contains(word.text)) ||
               (!word.digits.isEmpty() && telephoneDigits.contains(word.digits));
    });
}

void findOrganizations(const QString& path, const QStringList& words,
                       const std::function<void(qint64, const Organization&)>& visit)
{
    const OrganizationQuery query(words);
    const std::unique_ptr<SQLite::Database> db = openTableFile(path, OpenFor::Reading);
    try {
        SQLite::Statement select(*db, "SELECT Name, Adress, Rek, Tel1, Tel2, Prim "
                                      "FROM \"table\" ORDER BY rowid");
        qint64 recordNumber = 0;
        // The fields' UTF-8, one to a line, decoded and folded at once; field i runs from
        // starts[i] to starts[i + 1] - 1.
        QByteArray record;
        std::array<qsizetype, kOrganizationFieldCount + 1> starts{};
        const auto field = [&](int position) {
            return QByteArrayView(record).sliced(starts[position],
                                                 starts[position + 1] - 1 - starts[position]);
        };
        while (select.executeStep()) {
            ++recordNumber;
            record.clear();
            for (int position = 0; position < kOrganizationFieldCount; ++position) {
                const SQLite::Column column = select.getColumn(position);
                const char* text = column.getText(); // before getBytes(), as SQLite requires
                record.append(text, column.getBytes()).append('\n');
                starts[position + 1] = record.size();
            }
            if (!query.matches(searchableText(QString::fromUtf8(record)),
                               telephoneDigits(field(3), field(4)))) {
                continue;
            }
            Organization organization;
            for (int position = 0; position < kOrganizationFieldCount; ++position) {
                organization.*kOrganizationFields[position] = QString::fromUtf8(field(position));
            }
            visit(recordNumber, organization);
        }
    } catch (const SQLite::Exception& e) {
        throw TableToolError(
            QStringLiteral("cannot read %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
}

void printFound(QTextStream& out, qint64 recordNumber, const Organization& organization, bool full)
{
    if (full) {
        out << "Запись №" << recordNumber << '\n';
        for (int position = 0; position < kOrganizationFieldCount; ++position) {
            printField(out, QString::fromLatin1(kOrganizationColumns[position]),
                       organization.*kOrganizationFields[position]);
        }
        out << '\n';
        return;
    }
    QStringList telephones{organization.Tel1, organization.Tel2};
    telephones.removeAll(QString());
    out << "Запись №" << recordNumber << ": " << organization.Name;
    if (!telephones.isEmpty()) {
        out << "; тел.: " << telephones.join(QStringLiteral(", "));
    }
    out << '\n';
}

} // namespace tabletool
