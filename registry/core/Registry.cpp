#include "registry/core/Registry.h"

#include "base/StoredText.h"
#include "registry/core/OrganizationGenerator.h"
#include "registry/core/OutputFile.h"
#include "registry/core/SearchableText.h"
#include "registry/core/TableSnapshot.h"
#include "registry/core/ToolText.h"
#include "store/RowidMark.h"
#include "store/TableOpener.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>
#include <utility>

namespace registry {

namespace {

// Fills the empty file at path; the default rollback journal stays, as the program needs it.
void fill(const QString& path, int count, std::uint64_t seed, int wrongRequisites)
{
    SQLite::Database db = openTableFile(path, kTableName);
    SQLite::Transaction transaction(db);
    db.exec(kCreateTable);
    SQLite::Statement insert(db, "INSERT INTO \"table\" (Name, Adress, Rek, Tel1, Tel2, Prim) "
                                 "VALUES (?, ?, ?, ?, ?, ?)");
    OrganizationGenerator generator(seed);
    for (int i = 0; i < count; ++i) {
        Organization organization = generator.next();
        // The last record of each of `wrongRequisites` equal runs.
        if (static_cast<qint64>(i) * wrongRequisites / count !=
            static_cast<qint64>(i + 1) * wrongRequisites / count) {
            OrganizationGenerator::spoilInn(organization);
        }
        for (int position = 0; position < kOrganizationFieldCount; ++position) {
            insert.bind(position + 1, (organization.*kOrganizationFields[position]).toStdString());
        }
        insert.exec();
        insert.reset();
    }
    RowidMark(db, QStringLiteral("\"table\"")).store();
    transaction.commit();
}

} // namespace

void printField(QString& out, const QString& name, const QString& value)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QString label = (name + u':').leftJustified(8);
    const QString indent(label.size(), u' ');
    const QStringList lines = value.split(lineBreak);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& prefix = i == 0 ? label : indent;
        out += lines[i].isEmpty() ? prefix.trimmed() : prefix + lines[i];
        out += u'\n';
    }
}

namespace {

// A column's text whole, up to its stored length.
QString columnText(const SQLite::Column& column)
{
    const char* text = column.getText(); // before getBytes(), as SQLite requires
    return storedText(QByteArrayView(text, column.getBytes()));
}

RegistryError readError(const QString& path, const SQLite::Exception& e)
{
    return RegistryError(ToolText::tr("cannot read %1: %2").arg(path, engineText(e)));
}

constexpr const char* kSelectFields = "SELECT Name, Adress, Rek, Tel1, Tel2, Prim FROM \"table\"";

// The record a query of kSelectFields stands on.
void readRecord(SQLite::Statement& query, Organization& organization)
{
    for (int position = 0; position < kOrganizationFieldCount; ++position) {
        organization.*kOrganizationFields[position] = columnText(query.getColumn(position));
    }
}

} // namespace

std::string nativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

void create(const QString& path, int count, std::uint64_t seed, int wrongRequisites)
{
    if (wrongRequisites < 0 || wrongRequisites > count) {
        throw RegistryError(ToolText::tr("cannot plant %1 wrong requisites among %2 organizations")
                                .arg(wrongRequisites)
                                .arg(count));
    }
    // Creating the file exclusively makes the refusal race-free; SQLite takes the empty file
    // as an empty database.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        const QString reason =
            QFileInfo::exists(path)
                ? ToolText::tr("the file already exists (it is never overwritten)")
                : file.errorString();
        throw RegistryError(ToolText::tr("cannot create %1: %2").arg(path, reason));
    }
    file.close();
    try {
        fill(path, count, seed, wrongRequisites);
    } catch (const std::exception& e) {
        QFile::remove(path);
        throw RegistryError(
            ToolText::tr("cannot create %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
}

void print(const QString& path, OutputFile& out)
{
    TableSnapshot snapshot(path);
    try {
        SQLite::Statement query(snapshot.db(), "SELECT rowid, Name, Adress, Rek, Tel1, Tel2, Prim "
                                               "FROM \"table\" ORDER BY rowid");
        QString block;
        qint64 position = 0;
        while (query.executeStep()) {
            block.clear();
            if (position++ > 0) {
                block += u'\n';
            }
            block += ToolText::tr("Record %1 (rowid %2)\n")
                         .arg(position)
                         .arg(query.getColumn(0).getInt64());
            for (int column = 1; column < query.getColumnCount(); ++column) {
                printField(block, QString::fromUtf8(query.getColumnName(column)),
                           columnText(query.getColumn(column)));
            }
            out.write(block.toUtf8());
        }
        if (position == 0) {
            out.write(ToolText::tr("The table has no records.\n").toUtf8());
        }
    } catch (const SQLite::Exception& e) {
        throw readError(path, e);
    }
}

void readOrganizations(const QString& path, const std::function<void(const Organization&)>& visit)
{
    OrganizationPasses(path, RecordOrder::Table).read(visit);
}

OrganizationPasses::OrganizationPasses(const QString& path, RecordOrder order)
    : m_path(path), m_order(order)
{
    try {
        m_snapshot = std::make_unique<TableSnapshot>(path);
        if (order != RecordOrder::Name) {
            return;
        }
        // The keys are sorted here rather than by the engine, whose sorter would have to hold
        // them in its capped heap and produce no row for a long time on a large table.
        std::vector<std::pair<std::string, std::int64_t>> keys;
        SQLite::Statement query(m_snapshot->db(),
                                "SELECT rowid, Name FROM \"table\" ORDER BY rowid");
        while (query.executeStep()) {
            const SQLite::Column name = query.getColumn(1);
            const char* text = name.getText(); // before getBytes(), as SQLite requires
            std::string key;
            appendNameSortKey(key,
                              std::string_view(text, static_cast<std::size_t>(name.getBytes())));
            keys.emplace_back(std::move(key), query.getColumn(0).getInt64());
        }
        std::sort(keys.begin(), keys.end());
        m_rowids.reserve(keys.size());
        for (const auto& [key, rowid] : keys) {
            m_rowids.push_back(rowid);
        }
    } catch (const SQLite::Exception& e) {
        throw readError(path, e);
    }
}

OrganizationPasses::~OrganizationPasses() = default;

qint64 OrganizationPasses::count()
{
    if (m_order == RecordOrder::Name) {
        return static_cast<qint64>(m_rowids.size());
    }
    try {
        return m_snapshot->db().execAndGet("SELECT count(*) FROM \"table\"").getInt64();
    } catch (const SQLite::Exception& e) {
        throw readError(m_path, e);
    }
}

void OrganizationPasses::read(const std::function<void(const Organization&)>& visit, qint64 from)
{
    try {
        Organization organization;
        if (m_order == RecordOrder::Table) {
            SQLite::Statement query(m_snapshot->db(), std::string(kSelectFields) +
                                                          " ORDER BY rowid LIMIT -1 OFFSET ?");
            query.bind(1, static_cast<std::int64_t>(std::max<qint64>(from, 0)));
            while (query.executeStep()) {
                readRecord(query, organization);
                visit(organization);
            }
            return;
        }
        SQLite::Statement query(m_snapshot->db(), std::string(kSelectFields) + " WHERE rowid = ?");
        for (auto rowid = m_rowids.begin() + std::clamp<qint64>(from, 0, std::ssize(m_rowids));
             rowid != m_rowids.end(); ++rowid) {
            query.bind(1, *rowid);
            if (query.executeStep()) {
                readRecord(query, organization);
                visit(organization);
            }
            query.reset();
        }
    } catch (const SQLite::Exception& e) {
        throw readError(m_path, e);
    }
}

} // namespace registry
