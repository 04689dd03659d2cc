#include "registry/duplicates/Duplicates.h"

#include "registry/core/Progress.h"
#include "registry/core/Registry.h"
#include "registry/core/SearchableText.h"
#include "registry/core/TableSnapshot.h"
#include "registry/core/ToolText.h"
#include "registry/requisites/Requisites.h"
#include "registry/telephone/Telephone.h"

#include <QRegularExpression>
#include <QStringList>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <numeric>
#include <unordered_map>

namespace registry {

namespace {

constexpr const char* kSelectRecords =
    "SELECT Name, Adress, Rek, Tel1, Tel2, Prim, rowid FROM \"table\" ORDER BY rowid";

std::string_view columnText(const SQLite::Statement& query, int column)
{
    const SQLite::Column value = query.getColumn(column);
    const char* text = value.getText();
    return std::string_view(text, static_cast<std::size_t>(value.getBytes()));
}

QString columnString(const SQLite::Statement& query, int column)
{
    const std::string_view text = columnText(query, column);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The words of a text as searching folds them (case, ё/е, quotes and short legal forms), its
// punctuation set aside, joined by one blank.
QString foldedWords(std::string_view utf8)
{
    std::string folded;
    appendSearchable(folded, utf8);
    QString words;
    bool blank = false;
    for (const QChar c : QString::fromStdString(folded)) {
        if (c.isLetterOrNumber()) {
            if (blank && !words.isEmpty()) {
                words += u' ';
            }
            words += c;
            blank = false;
        } else {
            blank = true;
        }
    }
    return words;
}

// The legal forms written out, as foldedWords gives them.
const QStringList& writtenLegalForms()
{
    static const QStringList forms{
        QStringLiteral("общество с ограниченной ответственностью"),
        QStringLiteral("непубличное акционерное общество"),
        QStringLiteral("публичное акционерное общество"),
        QStringLiteral("закрытое акционерное общество"),
        QStringLiteral("открытое акционерное общество"),
        QStringLiteral("акционерное общество"),
        QStringLiteral("индивидуальный предприниматель"),
    };
    return forms;
}

// The name and address by which two records are one firm; empty where either is missing.
QString nameAndAddressKey(std::string_view name, std::string_view address)
{
    QString named = u' ' + foldedWords(name) + u' ';
    for (const QString& form : writtenLegalForms()) {
        named.replace(u' ' + form + u' ', QStringLiteral(" "));
    }
    named = named.trimmed();
    const QString at = foldedWords(address);
    if (named.isEmpty() || at.isEmpty()) {
        return {};
    }
    return named + u'\n' + at;
}

// The telephones of a field: one number, or several parted by commas or semicolons.
QStringList telephonesOf(std::string_view field)
{
    static const QRegularExpression parting(QStringLiteral("[,;]"));
    QStringList numbers;
    for (const QString& part : QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()))
                                   .split(parting, Qt::SkipEmptyParts)) {
        if (!part.trimmed().isEmpty()) {
            numbers << part.trimmed();
        }
    }
    return numbers;
}

// A telephone's last seven digits before any extension: every way of writing one number
// ends so, so only numbers sharing them need the telephone library's reading.
std::optional<std::uint64_t> telephoneTail(const QString& telephone)
{
    std::uint64_t tail = 0;
    int digits = 0;
    for (const QChar c : telephone) {
        if (c.isDigit()) {
            tail = (tail * 10 + static_cast<std::uint64_t>(c.digitValue())) % 10000000;
            ++digits;
        } else if (c.isLetter() && digits > 0) {
            break; // "доб. 12", "ext. 12"
        }
    }
    if (digits < 7) {
        return std::nullopt;
    }
    return tail;
}

struct Inn
{
    QString inn;
    QString kpp;
};

// The record's own INN (the first one of 10 or 12 digits) and KPP (the first one).
std::optional<Inn> innOf(std::string_view rek)
{
    if (rek.empty()) {
        return std::nullopt;
    }
    std::optional<Inn> found;
    QString kpp;
    for (const Requisite& requisite :
         readRequisites(QString::fromUtf8(rek.data(), static_cast<qsizetype>(rek.size())))) {
        if (requisite.kind == RequisiteKind::Inn && !found &&
            requisite.fault != RequisiteFault::Form) {
            found = Inn{requisite.value, {}};
        } else if (requisite.kind == RequisiteKind::Kpp && kpp.isEmpty()) {
            kpp = requisite.value;
        }
    }
    if (found) {
        found->kpp = kpp;
    }
    return found;
}

enum class KeyKind : std::uint8_t
{
    Inn,
    Telephone,
    NameAndAddress
};

// A record's key, hashed: what the first pass holds per record.
struct HashedKey
{
    std::uint64_t hash;
    std::uint32_t record; // 0-based, in table order
    KeyKind kind;
};

std::uint64_t hashOf(const QString& text)
{
    return static_cast<std::uint64_t>(qHash(text, 0x5eed));
}

// The first pass: every record's keys hashed, and the records some other record shares a
// hash with, which alone may have a pair.
std::vector<bool> candidates(SQLite::Database& db, Progress* progress)
{
    qint64 total = 0;
    if (progress) {
        total = db.execAndGet("SELECT count(*) FROM \"table\"").getInt64();
        progress->advance(0, total);
    }
    std::vector<HashedKey> keys;
    SQLite::Statement query(db, kSelectRecords);
    std::uint32_t record = 0;
    while (query.executeStep()) {
        advance(progress, record, total);
        if (const std::optional<Inn> inn = innOf(columnText(query, 2))) {
            keys.push_back({hashOf(inn->inn), record, KeyKind::Inn});
        }
        for (int field : {3, 4}) {
            for (const QString& telephone : telephonesOf(columnText(query, field))) {
                if (const std::optional<std::uint64_t> tail = telephoneTail(telephone)) {
                    keys.push_back({*tail, record, KeyKind::Telephone});
                }
            }
        }
        const QString named = nameAndAddressKey(columnText(query, 0), columnText(query, 1));
        if (!named.isEmpty()) {
            keys.push_back({hashOf(named), record, KeyKind::NameAndAddress});
        }
        ++record;
    }
    std::sort(keys.begin(), keys.end(), [](const HashedKey& a, const HashedKey& b) {
        return std::tie(a.kind, a.hash, a.record) < std::tie(b.kind, b.hash, b.record);
    });
    std::vector<bool> marked(record, false);
    for (std::size_t first = 0; first < keys.size();) {
        std::size_t end = first + 1;
        while (end < keys.size() && keys[end].kind == keys[first].kind &&
               keys[end].hash == keys[first].hash) {
            ++end;
        }
        if (keys[end - 1].record != keys[first].record) {
            for (std::size_t i = first; i < end; ++i) {
                marked[keys[i].record] = true;
            }
        }
        first = end;
    }
    return marked;
}

// A record that may have a pair, read whole in the second pass.
struct Candidate
{
    DuplicateRecord record;
    std::optional<Inn> inn;
    std::vector<std::string> telephones; // international forms
    QString named;
};

class Components
{
public:
    explicit Components(std::size_t count) : m_parent(count)
    {
        std::iota(m_parent.begin(), m_parent.end(), std::size_t{0});
    }
    std::size_t root(std::size_t at)
    {
        while (m_parent[at] != at) {
            at = m_parent[at] = m_parent[m_parent[at]];
        }
        return at;
    }
    void join(std::size_t a, std::size_t b) { m_parent[root(a)] = root(b); }

private:
    std::vector<std::size_t> m_parent;
};

// The candidates (indices into them) sharing each key, in table order, once each.
template <typename Key> using Buckets = std::map<Key, std::vector<std::size_t>>;

template <typename Key> void put(Buckets<Key>& buckets, const Key& key, std::size_t candidate)
{
    std::vector<std::size_t>& bucket = buckets[key];
    if (bucket.empty() || bucket.back() != candidate) {
        bucket.push_back(candidate);
    }
}

} // namespace

namespace {

void groupDuplicates(TableSnapshot& snapshot,
                     const std::function<void(const DuplicateGroup&)>& visit, Progress* progress);

} // namespace

void findDuplicates(const QString& path, const std::function<void(const DuplicateGroup&)>& visit,
                    Progress* progress)
{
    TableSnapshot snapshot(path);
    try {
        groupDuplicates(snapshot, visit, progress);
    } catch (const SQLite::Exception& e) {
        // A table of other columns than the program's, say.
        throw RegistryError(
            ToolText::tr("cannot read %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
}

namespace {

void groupDuplicates(TableSnapshot& snapshot,
                     const std::function<void(const DuplicateGroup&)>& visit, Progress* progress)
{
    const std::vector<bool> marked = candidates(snapshot.db(), progress);

    std::vector<Candidate> found;
    {
        SQLite::Statement query(snapshot.db(), kSelectRecords);
        std::size_t record = 0;
        while (query.executeStep()) {
            if (marked[record++]) {
                Candidate candidate;
                candidate.record.recordNumber = static_cast<qint64>(record);
                candidate.record.rowid = query.getColumn(kOrganizationFieldCount).getInt64();
                for (int position = 0; position < kOrganizationFieldCount; ++position) {
                    candidate.record.organization.*kOrganizationFields[position] =
                        columnString(query, position);
                }
                candidate.inn = innOf(columnText(query, 2));
                for (int field : {3, 4}) {
                    for (const QString& telephone : telephonesOf(columnText(query, field))) {
                        if (!telephoneTail(telephone)) {
                            continue;
                        }
                        if (std::optional<std::string> number =
                                internationalTelephoneNumber(telephone.toStdString())) {
                            candidate.telephones.push_back(std::move(*number));
                        }
                    }
                }
                candidate.named = nameAndAddressKey(columnText(query, 0), columnText(query, 1));
                found.push_back(std::move(candidate));
            }
        }
    }

    Buckets<QString> byInn;
    Buckets<std::string> byTelephone;
    Buckets<QString> byName;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (found[i].inn) {
            put(byInn, found[i].inn->inn, i);
        }
        for (const std::string& telephone : found[i].telephones) {
            put(byTelephone, telephone, i);
        }
        if (!found[i].named.isEmpty()) {
            put(byName, found[i].named, i);
        }
    }

    // Each reason with the candidates it joins.
    std::vector<std::pair<DuplicateWhy, std::vector<std::size_t>>> reasons;
    const auto numbers = [&](const std::vector<std::size_t>& members) {
        std::vector<qint64> recordNumbers;
        for (std::size_t member : members) {
            recordNumbers.push_back(found[member].record.recordNumber);
        }
        return recordNumbers;
    };
    for (const auto& [inn, members] : byInn) {
        if (members.size() < 2) {
            continue;
        }
        // Two branches of one firm share its INN and differ in KPP: they are not one record.
        Components branches(members.size());
        for (std::size_t a = 0; a < members.size(); ++a) {
            for (std::size_t b = a + 1; b < members.size(); ++b) {
                const QString& kppA = found[members[a]].inn->kpp;
                const QString& kppB = found[members[b]].inn->kpp;
                if (kppA.isEmpty() || kppB.isEmpty() || kppA == kppB) {
                    branches.join(a, b);
                }
            }
        }
        std::map<std::size_t, std::vector<std::size_t>> components;
        for (std::size_t a = 0; a < members.size(); ++a) {
            components[branches.root(a)].push_back(members[a]);
        }
        for (const auto& [root, component] : components) {
            if (component.size() < 2) {
                continue;
            }
            QString kpp = found[component.front()].inn->kpp;
            for (std::size_t member : component) {
                if (found[member].inn->kpp != kpp) {
                    kpp.clear();
                }
            }
            reasons.push_back(
                {DuplicateWhy{DuplicateReason::Inn, inn, kpp, {}, numbers(component)}, component});
        }
    }
    for (const auto& [telephone, members] : byTelephone) {
        if (members.size() >= 2) {
            reasons.push_back({DuplicateWhy{DuplicateReason::Telephone,
                                            {},
                                            {},
                                            QString::fromStdString(telephone),
                                            numbers(members)},
                               members});
        }
    }
    for (const auto& [named, members] : byName) {
        if (members.size() >= 2) {
            reasons.push_back(
                {DuplicateWhy{DuplicateReason::NameAndAddress, {}, {}, {}, numbers(members)},
                 members});
        }
    }

    Components firms(found.size());
    for (const auto& [why, members] : reasons) {
        for (std::size_t member : members) {
            firms.join(members.front(), member);
        }
    }
    std::map<std::size_t, DuplicateGroup> groups;         // by their first record's candidate index
    std::unordered_map<std::size_t, std::size_t> firstOf; // a firm's root to its first member
    for (std::size_t i = 0; i < found.size(); ++i) {
        firstOf.try_emplace(firms.root(i), i);
    }
    for (const auto& [why, members] : reasons) {
        groups[firstOf.at(firms.root(members.front()))].why.push_back(why);
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        const auto group = groups.find(firstOf.at(firms.root(i)));
        if (group != groups.end()) {
            group->second.records.push_back(std::move(found[i].record));
        }
    }
    for (auto& [first, group] : groups) {
        std::stable_sort(
            group.why.begin(), group.why.end(), [](const DuplicateWhy& a, const DuplicateWhy& b) {
                return std::tie(a.recordNumbers, a.reason) < std::tie(b.recordNumbers, b.reason);
            });
        visit(group);
    }
}

} // namespace

struct RegistryMatches::Keys
{
    struct InnOf
    {
        std::uint32_t record;
        QString kpp;
    };
    struct TelephoneOf
    {
        std::uint32_t record;
        std::string written;
        // Read by the telephone library when a row's number first shares its tail.
        mutable std::optional<std::optional<std::string>> international;
    };
    std::unordered_map<QString, std::vector<InnOf>> byInn;
    std::unordered_map<std::uint64_t, std::vector<TelephoneOf>> byTelephoneTail;
    std::unordered_map<QString, std::uint32_t> byName; // the first record with the key
    std::vector<qint64> rowids;                        // by record, in table order
};

RegistryMatches::RegistryMatches(SQLite::Database& db) : m_keys(std::make_unique<Keys>())
{
    SQLite::Statement query(db, kSelectRecords);
    std::uint32_t record = 0;
    while (query.executeStep()) {
        m_keys->rowids.push_back(query.getColumn(kOrganizationFieldCount).getInt64());
        if (const std::optional<Inn> inn = innOf(columnText(query, 2))) {
            m_keys->byInn[inn->inn].push_back({record, inn->kpp});
        }
        for (int field : {3, 4}) {
            for (const QString& telephone : telephonesOf(columnText(query, field))) {
                if (const std::optional<std::uint64_t> tail = telephoneTail(telephone)) {
                    m_keys->byTelephoneTail[*tail].push_back(
                        {record, telephone.toStdString(), std::nullopt});
                }
            }
        }
        const QString named = nameAndAddressKey(columnText(query, 0), columnText(query, 1));
        if (!named.isEmpty()) {
            m_keys->byName.try_emplace(named, record);
        }
        ++record;
    }
}

RegistryMatches::~RegistryMatches() = default;

std::optional<RegistryMatch> RegistryMatches::match(const Organization& organization) const
{
    const auto matched = [this](DuplicateReason reason, std::uint32_t record) {
        return RegistryMatch{
            reason, static_cast<qint64>(record) + 1, m_keys->rowids[record], {}, {}};
    };
    const std::string rek = organization.Rek.toStdString();
    if (const std::optional<Inn> inn = innOf(rek)) {
        if (const auto found = m_keys->byInn.find(inn->inn); found != m_keys->byInn.end()) {
            // Two branches of one firm share its INN and differ in KPP.
            for (const Keys::InnOf& other : found->second) {
                if (inn->kpp.isEmpty() || other.kpp.isEmpty() || inn->kpp == other.kpp) {
                    RegistryMatch match = matched(DuplicateReason::Inn, other.record);
                    match.inn = inn->inn;
                    return match;
                }
            }
        }
    }
    for (const QString* field : {&organization.Tel1, &organization.Tel2}) {
        const std::string written = field->toStdString();
        for (const QString& telephone : telephonesOf(written)) {
            const std::optional<std::uint64_t> tail = telephoneTail(telephone);
            if (!tail) {
                continue;
            }
            const auto found = m_keys->byTelephoneTail.find(*tail);
            if (found == m_keys->byTelephoneTail.end()) {
                continue;
            }
            const std::optional<std::string> number =
                internationalTelephoneNumber(telephone.toStdString());
            if (!number) {
                continue;
            }
            for (const Keys::TelephoneOf& other : found->second) {
                if (!other.international) {
                    other.international = internationalTelephoneNumber(other.written);
                }
                if (*other.international == number) {
                    RegistryMatch match = matched(DuplicateReason::Telephone, other.record);
                    match.telephone = QString::fromStdString(*number);
                    return match;
                }
            }
        }
    }
    const QString named =
        nameAndAddressKey(organization.Name.toStdString(), organization.Adress.toStdString());
    if (!named.isEmpty()) {
        if (const auto found = m_keys->byName.find(named); found != m_keys->byName.end()) {
            return matched(DuplicateReason::NameAndAddress, found->second);
        }
    }
    return std::nullopt;
}

} // namespace registry
