#include "registry/safety/Check.h"

#include "base/StoredText.h"
#include "registry/core/Organization.h"
#include "registry/core/Progress.h"
#include "registry/core/Registry.h"
#include "registry/core/TableSnapshot.h"
#include "registry/core/ToolText.h"
#include "registry/requisites/Requisites.h"
#include "registry/server/ServerRegistry.h"
#include "store/Exception.h"
#include "store/RecordRules.h"
#include "store/TableOpener.h"
#include "store/Unit2.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <filesystem>
#include <sqlite3.h>

namespace registry {

namespace {

const QString kProgramTableFile = QStringLiteral("table.db");

// What the program says when it cannot open the file, or nothing. The program opens only
// "table.db" in its working directory and reads the SQL table named after it, so a file of
// another name (a backup, say) is shown to it under that name through a link in a folder of
// our own.
} // namespace

QStringList openingFindings(const QString& path)
{
    const QFileInfo file(path);
    QString folder = file.absolutePath();
    QTemporaryDir linkFolder;
    if (file.fileName() != kProgramTableFile) {
        std::error_code failed;
        std::filesystem::create_symlink(
            QFile::encodeName(file.absoluteFilePath()).toStdString(),
            QFile::encodeName(linkFolder.filePath(kProgramTableFile)).toStdString(), failed);
        if (!linkFolder.isValid() || failed) {
            return {ToolText::tr("cannot try the file as the program opens it: %1")
                        .arg(QString::fromStdString(failed.message()))};
        }
        folder = linkFolder.path();
    }
    QString said;
    {
        const QString previous = QDir::currentPath();
        const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });
        QDir::setCurrent(folder);
        try {
            const TDataModule2 module;
        } catch (const Exception& failure) {
            said =
                QString::fromLatin1(failure.kindName()) + QStringLiteral(": ") + failure.message();
        } catch (const std::exception& failure) {
            said = ToolText::tr("Exception: %1").arg(QString::fromUtf8(failure.what()));
        }
    }
    if (said.isEmpty()) {
        return {};
    }
    said.replace(QDir::toNativeSeparators(QDir(folder).filePath(kProgramTableFile)),
                 QDir::toNativeSeparators(file.absoluteFilePath()));
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return {ToolText::tr("Lorven would not open it: %1")
                .arg(said.split(lineBreak, Qt::SkipEmptyParts).join(QStringLiteral(" / ")))};
}

namespace {

QString text(const SQLite::Statement& query, int column)
{
    return QString::fromUtf8(query.getColumn(column).getText());
}

struct ColumnKind
{
    QString word; // CHAR, TEXT, ... in upper case
    int size = 0; // the (n) of a string type, 0 without one
};

ColumnKind columnKind(const QString& declared)
{
    static const QRegularExpression form(QStringLiteral(R"(^\s*(\w+)\s*(?:\(\s*(\d+)\s*\))?\s*$)"));
    const QRegularExpressionMatch match = form.match(declared.toUpper());
    return match.hasMatch() ? ColumnKind{match.captured(1), match.captured(2).toInt()}
                            : ColumnKind{declared.toUpper(), 0};
}

bool isStringWord(const QString& word)
{
    return QStringList{"CHAR", "VARCHAR", "NVARCHAR", "CHARACTER", "NCHAR"}.contains(word);
}

bool isMemoWord(const QString& word)
{
    return QStringList{"TEXT", "CLOB", "MEMO", "BLOB"}.contains(word);
}

// Of a firm's name, what a finding keeps: enough for any face to show, however long the name.
constexpr qsizetype kNameKept = 1000;

// What a finding says of a stored value the record's rules do not take.
QString faultText(const record::ValueFault& fault, int position)
{
    const QString column = record::fieldName(position);
    switch (fault.kind) {
    case record::ValueFault::LineBreak:
        return ToolText::tr("%1 holds a line break; only Rek and Prim may").arg(column);
    case record::ValueFault::TooLong:
        return ToolText::tr("%1 is longer than %2 characters")
            .arg(column)
            .arg(record::kFields[static_cast<std::size_t>(position)].size);
    case record::ValueFault::BareLf:
        return ToolText::tr("%1 has a line break without CR (bare LF)").arg(column);
    case record::ValueFault::BareCr:
        break;
    }
    return ToolText::tr("%1 has a line break without LF (bare CR)").arg(column);
}

// The stored values the record's rules do not take (a save would change them), in table
// order; positions are the program's record numbers.
QList<Finding> recordFindings(SQLite::Database& db, Progress* progress)
{
    qint64 total = 0;
    if (progress) {
        total = db.execAndGet("SELECT count(*) FROM \"table\"").getInt64();
        advance(progress, 0, total);
    }
    SQLite::Statement query(db, QStringLiteral("SELECT rowid, %1 FROM \"table\" ORDER BY rowid")
                                    .arg(record::fieldNameList())
                                    .toStdString());
    QList<Finding> findings;
    qint64 recordNumber = 0;
    while (query.executeStep()) {
        ++recordNumber;
        advance(progress, recordNumber, total);
        for (int position = 0; position < kOrganizationFieldCount; ++position) {
            const SQLite::Column column = query.getColumn(position + 1);
            const char* value = column.getText(); // before getBytes(), as SQLite requires
            if (const std::optional<record::ValueFault> fault = record::storedFault(
                    position, storedText(QByteArrayView(value, column.getBytes())))) {
                findings << Finding{FindingKind::Record,
                                    QStringLiteral("Запись №%1 (rowid %2): %3")
                                        .arg(recordNumber)
                                        .arg(query.getColumn(0).getInt64())
                                        .arg(faultText(*fault, position)),
                                    recordNumber,
                                    text(query, 1).left(kNameKept),
                                    position,
                                    fault,
                                    {}};
            }
        }
    }
    return findings;
}

} // namespace

QStringList integrityFindings(SQLite::Database& db)
{
    QStringList findings;
    SQLite::Statement query(db, "PRAGMA integrity_check");
    while (query.executeStep()) {
        const QString line = text(query, 0);
        if (line != u"ok") {
            findings << ToolText::tr("integrity check: %1").arg(line);
        }
    }
    return findings;
}

QStringList formatFindings(SQLite::Database& db)
{
    // The engine takes a table's name whatever its letters' case, and so do the program and
    // every command; a trigger's name lives apart.
    SQLite::Statement kind(db, "SELECT type FROM sqlite_schema WHERE name = 'table' COLLATE "
                               "NOCASE AND type <> 'trigger'");
    if (!kind.executeStep()) {
        return {ToolText::tr("no organization table: the file has no table named \"table\"")};
    }
    if (text(kind, 0) != u"table") {
        return {ToolText::tr("\"table\" is a %1, not a table").arg(text(kind, 0))};
    }
    QMap<QString, QString> declared; // by the column's name in upper case
    SQLite::Statement info(db, "SELECT name, type FROM pragma_table_info('table')");
    while (info.executeStep()) {
        declared.insert(text(info, 0).toUpper(), text(info, 1));
    }
    QStringList findings;
    for (int position = 0; position < kOrganizationFieldCount; ++position) {
        const QString column = record::fieldName(position);
        const QString wanted = record::isMemo(position)
                                   ? QStringLiteral("TEXT")
                                   : QStringLiteral("VARCHAR(%1)").arg(record::kLineCharacters);
        const auto found = declared.constFind(column.toUpper());
        if (found == declared.constEnd()) {
            findings << ToolText::tr("column %1 is missing (Lorven wants %2)").arg(column, wanted);
            continue;
        }
        const ColumnKind kindOf = columnKind(*found);
        const bool fits = record::isMemo(position)
                              ? isMemoWord(kindOf.word)
                              : isStringWord(kindOf.word) && kindOf.size == record::kLineCharacters;
        if (!fits) {
            findings << ToolText::tr("column %1 is declared %2 (Lorven wants %3)")
                            .arg(column, found->isEmpty() ? ToolText::tr("without a type") : *found,
                                 wanted);
        }
    }
    return findings;
}

QList<Finding> requisiteFindings(SQLite::Database& db)
{
    // A name is said as the list shows it, cut where a finding's line would grow unreadable.
    constexpr qsizetype kNameShown = 60;
    SQLite::Statement query(db, "SELECT Name, Rek FROM \"table\" ORDER BY rowid");
    QList<Finding> findings;
    qint64 recordNumber = 0;
    while (query.executeStep()) {
        ++recordNumber;
        const SQLite::Column rek = query.getColumn(1);
        if (rek.getBytes() == 0) {
            continue;
        }
        const QString written =
            QString::fromUtf8(static_cast<const char*>(rek.getBlob()), rek.getBytes());
        for (const Requisite& requisite : readRequisites(written)) {
            if (requisite.fault == RequisiteFault::None) {
                continue;
            }
            const QString stored = text(query, 0).left(kNameKept);
            QString name = stored;
            if (name.size() > kNameShown) {
                name = name.left(kNameShown) + u'…';
            }
            const QString wrong = requisiteFaultText(requisite);
            findings << Finding{FindingKind::Requisite,
                                QStringLiteral("Запись №%1, %2: %3")
                                    .arg(QString::number(recordNumber), name, wrong),
                                recordNumber,
                                stored,
                                -1,
                                std::nullopt,
                                wrong};
        }
    }
    return findings;
}

QList<GrowingDefault> growingDefaults(SQLite::Database& db)
{
    QList<GrowingDefault> found;
    SQLite::Statement columns(
        db, "SELECT name, dflt_value FROM pragma_table_info('table') WHERE dflt_value IS NOT NULL");
    sqlite3* handle = db.getHandle();
    while (columns.executeStep()) {
        const QString column = text(columns, 0);
        if (std::any_of(record::kFields.begin(), record::kFields.end(),
                        [&](const record::FieldRule& bound) {
                            return column.compare(QLatin1String(bound.name), Qt::CaseInsensitive) ==
                                   0;
                        })) {
            continue; // every add gives these a value of its own
        }
        // The engine evaluates the default as it would for a record added, under a length limit
        // just above the largest one allowed: a larger value fails to be made at all, so nothing
        // large is ever allocated. A default is a constant expression: it reads and writes
        // nothing.
        const QString expression = text(columns, 1);
        const QByteArray sql = "SELECT length(CAST((" + expression.toUtf8() + ") AS BLOB))";
        const int limit = sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, kLargestDefaultBytes + 1);
        const auto restore =
            qScopeGuard([&] { sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, limit); });
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        bool growing = true;
        if (sqlite3_prepare_v2(handle, sql.constData(), static_cast<int>(sql.size()), &statement,
                               &tail) == SQLITE_OK &&
            statement && *tail == '\0' && sqlite3_stmt_readonly(statement) &&
            sqlite3_step(statement) == SQLITE_ROW) {
            growing = sqlite3_column_int64(statement, 0) > kLargestDefaultBytes;
        }
        sqlite3_finalize(statement);
        if (growing) {
            found << GrowingDefault{column, expression};
        }
    }
    return found;
}

QStringList growingDefaultFindings(SQLite::Database& db)
{
    QStringList findings;
    for (const GrowingDefault& each : growingDefaults(db)) {
        findings << ToolText::tr("column %1 has the default %2, which puts more than %3 bytes "
                                 "into every record added")
                        .arg(each.column, each.expression, QString::number(kLargestDefaultBytes));
    }
    return findings;
}

namespace {

void add(QList<Finding>& findings, FindingKind kind, const QStringList& texts)
{
    for (const QString& text : texts) {
        findings << Finding{.kind = kind, .text = text};
    }
}

} // namespace

QList<Finding> checkFindings(const QString& path, Progress* progress)
{
    QList<Finding> findings;
    add(findings, FindingKind::Opening, openingFindings(path));
    // A copy of a server's records is made as create makes a table: what the server holds
    // beside them (the columns as declared there, the counter, its trigger, the sequence) is
    // asked of the server itself.
    try {
        if (const std::optional<ServerLink> link = serverLinkOf(path)) {
            add(findings, FindingKind::Server, serverFindings(*link, path));
        }
    } catch (const RegistryError& e) {
        // The program's own words say it already, when it has any.
        if (findings.isEmpty()) {
            findings << Finding{FindingKind::Unreadable, QString::fromUtf8(e.what())};
        }
        return findings;
    }
    std::unique_ptr<TableSnapshot> snapshot;
    try {
        // The opener reads the schema: a file the engine cannot read at all fails here. The
        // checks read a copy, so that Lorven's saves never wait for them.
        snapshot = std::make_unique<TableSnapshot>(path);
    } catch (const RegistryError& e) {
        // The program's own words say it already, when it has any.
        if (findings.isEmpty()) {
            const QString text =
                ToolText::tr("not a readable table file: %1").arg(QString::fromUtf8(e.what()));
            findings << Finding{.kind = FindingKind::Unreadable, .text = text};
        }
        return findings;
    }
    try {
        SQLite::Database& db = snapshot->db();
        add(findings, FindingKind::Integrity, integrityFindings(db));
        const QStringList format = formatFindings(db);
        add(findings, FindingKind::Format, format);
        add(findings, FindingKind::Format, growingDefaultFindings(db));
        if (format.isEmpty()) {
            findings << recordFindings(db, progress);
            findings << requisiteFindings(db);
        }
    } catch (const SQLite::Exception& e) {
        const QString text =
            ToolText::tr("cannot read the file: %1").arg(QString::fromUtf8(e.what()));
        findings << Finding{.kind = FindingKind::Unreadable, .text = text};
    }
    return findings;
}

QStringList check(const QString& path)
{
    QStringList texts;
    for (const Finding& finding : checkFindings(path)) {
        texts << finding.text;
    }
    return texts;
}

} // namespace registry
