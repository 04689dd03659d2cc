#include "registry/find/Find.h"

#include "base/StoredText.h"
#include "registry/core/Organization.h"
#include "registry/core/Progress.h"
#include "registry/core/Registry.h"
#include "registry/core/SearchableText.h"
#include "registry/core/TableSnapshot.h"
#include "registry/core/ToolText.h"
#include "registry/requisites/Requisites.h"
#include "registry/server/ServerRegistry.h"
#include "registry/telephone/Telephone.h"

#include <QScopeGuard>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>
#include <memory>
#include <sqlite3.h>

namespace registry {

namespace {

bool isTelephoneMark(QChar c)
{
    return c.isDigit() || c == u' ' || c == u'+' || c == u'(' || c == u')' || c == u'-' ||
           c == u'.';
}

struct Finalize
{
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

std::string_view columnText(sqlite3_stmt* statement, int column)
{
    // The text first, then its length, as SQLite requires.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string_view(
                      text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string_view();
}

} // namespace

void appendDigits(std::string& out, std::string_view utf8)
{
    for (const char c : utf8) {
        if (c >= '0' && c <= '9') {
            out += c;
        }
    }
}

OrganizationQuery::OrganizationQuery(const QStringList& words)
{
    for (const QString& word : words) {
        const bool telephone =
            std::all_of(word.begin(), word.end(), isTelephoneMark) &&
            std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
        const QByteArray utf8 = word.toUtf8();
        std::string digits;
        QString requisite;
        if (telephone) {
            // Its national number, which every way of writing it holds in a row; a part of a
            // number is looked for as it is typed.
            std::string typed;
            appendDigits(typed, utf8.toStdString());
            digits = nationalTelephoneNumber(utf8.toStdString()).value_or(typed);
            if (std::all_of(word.begin(), word.end(),
                            [](QChar c) { return c.isDigit() || c == u' ' || c == u'-'; }) &&
                typed.size() >= 9 && typed.size() <= 20) {
                requisite = QString::fromStdString(typed);
            }
        }
        std::string searchable;
        appendSearchable(searchable, utf8.toStdString());
        // A word in quotes or joined to its legal form may hold several; a telephone typed in
        // groups is one number, not its groups found anywhere in the record.
        const QStringList parts =
            telephone ? QStringList{QString::fromStdString(searchable).trimmed()}
                      : QString::fromStdString(searchable).split(u' ', Qt::SkipEmptyParts);
        for (const QString& part : parts) {
            auto searched = std::make_unique<Word>(Word{part.toStdString(), digits, requisite, {}});
            searched->textSearcher.emplace(searched->text.begin(), searched->text.end());
            m_words.push_back(std::move(searched));
        }
    }
    if (m_words.empty()) {
        throw RegistryError(ToolText::tr("nothing to find: legal forms (ООО, ЗАО, ОАО, ПАО, "
                                         "АО, ИП) and quotes are ignored"));
    }
}

bool OrganizationQuery::matches(std::string_view searchableRecord, std::string_view telephoneDigits,
                                std::string_view rek) const
{
    std::optional<QStringList> requisites; // the digits of rek's requisites, once needed
    const auto amongRequisites = [&](const QString& digits) {
        if (!requisites) {
            requisites.emplace();
            const QString text = QString::fromUtf8(rek.data(), static_cast<qsizetype>(rek.size()));
            for (const Requisite& requisite : readRequisites(text)) {
                QString only;
                for (const QChar c : requisite.value) {
                    if (c.isDigit()) {
                        only += c;
                    }
                }
                requisites->append(only);
            }
        }
        return requisites->contains(digits);
    };
    return std::all_of(m_words.begin(), m_words.end(), [&](const std::unique_ptr<Word>& word) {
        return std::search(searchableRecord.begin(), searchableRecord.end(), *word->textSearcher) !=
                   searchableRecord.end() ||
               (!word->digits.empty() &&
                telephoneDigits.find(word->digits) != std::string_view::npos) ||
               (!word->requisite.isEmpty() && !rek.empty() && amongRequisites(word->requisite));
    });
}

namespace {

// The columns find reads, the rowid first, in table order.
constexpr const char* kSelectRecords = "SELECT rowid, Name, Adress, Rek, Tel1, Tel2, Prim FROM "
                                       "\"table\" ORDER BY rowid";
constexpr const char* kSelectRecordsAfter = "SELECT rowid, Name, Adress, Rek, Tel1, Tel2, Prim "
                                            "FROM \"table\" WHERE rowid > ?1 ORDER BY rowid";
// Found records held back while the table file itself is read, at most; a search that finds
// more reads a snapshot instead, where each is given as it is found.
constexpr qint64 kFoundHeldBytes = 8 * 1024 * 1024;

using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

RegistryError readFailure(const QString& path, sqlite3* handle)
{
    return RegistryError(
        ToolText::tr("cannot read %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(handle))));
}

// Stepped by hand: SQLiteCpp's Column copies a shared pointer for every value it reads.
Statement prepared(sqlite3* handle, const char* sql, const QString& path)
{
    sqlite3_stmt* statement = nullptr;
    const int result = sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr);
    Statement owned(statement);
    if (result != SQLITE_OK) {
        throw readFailure(path, handle);
    }
    return owned;
}

bool isLock(int result)
{
    return (result & 0xff) == SQLITE_BUSY || (result & 0xff) == SQLITE_LOCKED;
}

// Weighs the records of a select (the rowid, then the six fields) against the query.
class RecordTest
{
public:
    explicit RecordTest(const OrganizationQuery& query) : m_query(query) {}

    bool holdsTheWords(sqlite3_stmt* row)
    {
        m_searchable.clear();
        for (int position = 0; position < kOrganizationFieldCount; ++position) {
            appendSearchable(m_searchable, columnText(row, 1 + position));
            m_searchable += '\n';
        }
        m_digits.clear();
        appendDigits(m_digits, columnText(row, 1 + 3));
        m_digits += '|';
        appendDigits(m_digits, columnText(row, 1 + 4));
        return m_query.matches(m_searchable, m_digits, columnText(row, 1 + 2));
    }

    static Organization organization(sqlite3_stmt* row)
    {
        Organization organization;
        for (int position = 0; position < kOrganizationFieldCount; ++position) {
            const std::string_view text = columnText(row, 1 + position);
            organization.*kOrganizationFields[position] =
                storedText(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
        }
        return organization;
    }

private:
    const OrganizationQuery& m_query;
    std::string m_searchable; // reused: no allocation per record
    std::string m_digits;
};

struct Found
{
    qint64 recordNumber;
    Organization organization;
};

// Reads the table file itself, without a copy, in short read transactions of about as many
// pages as a step of a snapshot's copy, so that a save waits no longer than it would for the
// copy. Each transaction first asks the engine whether anything was committed since the one
// before: when nothing was, every record read is of the one committed state the first
// transaction saw, as in a snapshot. Returns false when something was committed meanwhile, a
// lock held the reading up, or the records found outgrew kFoundHeldBytes (they are held until
// the end, when they are known to be of one state): then the caller reads a snapshot.
bool findInPlace(const QString& path, RecordTest& test, std::vector<Found>& found)
{
    const std::unique_ptr<SQLite::Database> db = openTableWaiting(path);
    sqlite3* handle = db->getHandle();
    const Statement first = prepared(handle, kSelectRecords, path);
    const Statement after = prepared(handle, kSelectRecordsAfter, path);
    const Statement version = prepared(handle, "PRAGMA data_version", path);
    const Statement page = prepared(handle, "PRAGMA page_size", path);
    if (sqlite3_step(page.get()) != SQLITE_ROW) {
        throw readFailure(path, handle);
    }
    const qint64 bytesPerTransaction = qint64{kPagesPerStep} * sqlite3_column_int(page.get(), 0);
    sqlite3_reset(page.get());

    std::optional<sqlite3_int64> seenVersion;
    sqlite3_int64 lastRowid = 0;
    qint64 recordNumber = 0;
    qint64 heldBytes = 0;
    for (;;) {
        SQLite::Transaction transaction(*db); // only read in; rolled back at the end
        int result = sqlite3_step(version.get());
        if (result != SQLITE_ROW) {
            if (isLock(result)) {
                return false;
            }
            throw readFailure(path, handle);
        }
        const sqlite3_int64 dataVersion = sqlite3_column_int64(version.get(), 0);
        sqlite3_reset(version.get());
        if (seenVersion && *seenVersion != dataVersion) {
            return false;
        }
        seenVersion = dataVersion;

        sqlite3_stmt* select = recordNumber == 0 ? first.get() : after.get();
        if (select == after.get()) {
            sqlite3_bind_int64(select, 1, lastRowid);
        }
        const auto resetSelect = qScopeGuard([select] { sqlite3_reset(select); });
        qint64 bytes = 0;
        while (bytes < bytesPerTransaction && (result = sqlite3_step(select)) == SQLITE_ROW) {
            ++recordNumber;
            lastRowid = sqlite3_column_int64(select, 0);
            for (int position = 0; position < kOrganizationFieldCount; ++position) {
                bytes += static_cast<qint64>(columnText(select, 1 + position).size());
            }
            if (test.holdsTheWords(select)) {
                found.push_back({recordNumber, RecordTest::organization(select)});
                for (int position = 0; position < kOrganizationFieldCount; ++position) {
                    heldBytes += static_cast<qint64>(columnText(select, 1 + position).size());
                }
                if (heldBytes > kFoundHeldBytes) {
                    return false;
                }
            }
        }
        if (result == SQLITE_DONE) {
            return true;
        }
        if (result != SQLITE_ROW) {
            if (isLock(result)) {
                return false;
            }
            throw readFailure(path, handle);
        }
    }
}

} // namespace

void findOrganizations(const QString& path, const QStringList& words,
                       const std::function<void(qint64, const Organization&)>& visit,
                       Progress* progress)
{
    const OrganizationQuery query(words);
    RecordTest test(query);
    // A window showing results as they come (it gives a progress) reads a snapshot, where each
    // record found is given at once; otherwise the file is read in place first, cheaper than
    // its copy, and what was found is given at the end.
    if (!progress) {
        std::vector<Found> found;
        bool foundInPlace = false;
        try {
            foundInPlace = findInPlace(path, test, found);
        } catch (const RegistryError&) {
            // A link to a server holds no table to read in place: its snapshot is read.
            if (!serverLinkOf(path))
                throw;
        }
        if (foundInPlace) {
            for (const Found& one : found) {
                visit(one.recordNumber, one.organization);
            }
            return;
        }
    }
    TableSnapshot snapshot(path);
    sqlite3* handle = snapshot.db().getHandle();
    const Statement select = prepared(handle, kSelectRecords, path);
    // The total only for a progress to tell: counting costs a pass over the table's pages.
    qint64 total = 0;
    if (progress) {
        total = snapshot.db().execAndGet("SELECT count(*) FROM \"table\"").getInt64();
        progress->advance(0, total);
    }
    qint64 recordNumber = 0;
    int result = SQLITE_OK;
    while ((result = sqlite3_step(select.get())) == SQLITE_ROW) {
        ++recordNumber;
        advance(progress, recordNumber, total);
        if (test.holdsTheWords(select.get())) {
            visit(recordNumber, RecordTest::organization(select.get()));
        }
    }
    if (result != SQLITE_DONE) {
        throw readFailure(path, handle);
    }
}

void printFound(QString& out, qint64 recordNumber, const Organization& organization, bool full)
{
    const QString number = QStringLiteral("Запись №") + QString::number(recordNumber);
    if (full) {
        out += number + u'\n';
        for (int position = 0; position < kOrganizationFieldCount; ++position) {
            printField(out, record::fieldName(position),
                       organization.*kOrganizationFields[position]);
        }
        out += u'\n';
        return;
    }
    QStringList telephones{organization.Tel1, organization.Tel2};
    telephones.removeAll(QString());
    out += number + QStringLiteral(": ") + organization.Name;
    if (!telephones.isEmpty()) {
        out += QStringLiteral("; тел.: ") + telephones.join(QStringLiteral(", "));
    }
    out += u'\n';
}

} // namespace registry
