#include "registry/exchange/ImportSource.h"

#include "registry/core/Progress.h"
#include "registry/core/Registry.h"
#include "registry/core/ShownText.h"
#include "registry/core/TableSnapshot.h"
#include "registry/core/TextEncoding.h"
#include "registry/core/ToolText.h"
#include "registry/exchange/CsvTransfer.h"
#include "registry/exchange/WorkbookReader.h"
#include "registry/safety/Check.h"
#include "registry/server/ServerRegistry.h"
#include "store/PgConnection.h"
#include "store/RowidMark.h"
#include "store/TableOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>
#include <array>
#include <utility>

namespace registry {

namespace {

// The rowid last: above every rowid any program of ours handed out on the file (RowidMark).
constexpr const char* kInsert =
    "INSERT INTO \"table\" (Name, Adress, Rek, Tel1, Tel2, Prim, rowid) "
    "VALUES (?, ?, ?, ?, ?, ?, ?)";

// What keeps fields from feeding the header's columns, in words: named says whether the header
// named them or the user chose them.
QString fieldsFaultText(const record::FieldsFault& fault, qsizetype headerWidth, bool named)
{
    switch (fault.kind) {
    case record::FieldsFault::Width:
        return ToolText::tr("%1 column(s) chosen where the header has %2")
            .arg(fault.amount)
            .arg(headerWidth);
    case record::FieldsFault::NoSuch:
        return ToolText::tr("column %1 goes to no field of the table").arg(fault.column);
    case record::FieldsFault::Twice:
        return ToolText::tr("columns %1 and %2 both name %3")
            .arg(fault.first)
            .arg(fault.column)
            .arg(record::fieldName(fault.position));
    case record::FieldsFault::NoneTaken:
        break;
    }
    return named
               ? ToolText::tr("the header names none of the fields %1").arg(record::fieldNameList())
               : ToolText::tr("no column goes to a field");
}

// A row's problem in words, as the preview lists it and the load refuses the row.
QString rowProblemText(const record::RowProblem& problem, qsizetype headerWidth, bool fromCsv)
{
    switch (problem.kind) {
    case record::RowProblem::Width:
        // A sheet has no empty cells to count: what is wrong is the value beyond the titles.
        if (!fromCsv && problem.column >= 0) {
            return ToolText::tr("cell %1%2 holds a value, but the header row has no title above "
                                "it")
                .arg(workbookColumnName(problem.column + 1), QString::number(problem.line));
        }
        return ToolText::tr("%1 field(s) where the header has %2")
            .arg(problem.amount)
            .arg(headerWidth);
    case record::RowProblem::LineBreak:
        return ToolText::tr("%1 holds a line break; only Rek and Prim may")
            .arg(record::fieldName(problem.position));
    case record::RowProblem::TooLong:
        break;
    }
    return ToolText::tr("%1 has %2 characters; the table holds at most %3")
        .arg(record::fieldName(problem.position))
        .arg(problem.amount)
        .arg(record::kFields[static_cast<std::size_t>(problem.position)].size);
}

constexpr qsizetype kPieceBytes = 64 * 1024;

// A CSV file read in pieces: first through the encoding detector, then decoded into records.
class CsvFile
{
public:
    explicit CsvFile(const QString& path) : m_path(path)
    {
        if (path == u"-") {
            keepStandardInput();
        } else if (const QFileInfo file(path); file.exists() && !file.isFile()) {
            // A pipe or a device would be read for ever, or not at all.
            throw RegistryError(ToolText::tr("cannot read %1: it is not a regular file; give "
                                             "what a pipe carries as - (standard input)")
                                    .arg(path));
        } else {
            m_file.setFileName(path);
        }
        if (!m_file.open(QIODevice::ReadOnly))
            fail();
        while (!m_file.atEnd())
            m_detector.add(read());
        if (const qsizetype fault = m_detector.faultAt(); fault >= 0) {
            const int line = lineAt(fault); // notes the byte
            throw csv::ParseError(
                line, ToolText::tr("byte 0x%1 at offset %2 is not UTF-8, though the rest of the "
                                   "file is; save it again as UTF-8 or as windows-1251")
                          .arg(m_faultByte, 2, 16, QChar(u'0'))
                          .arg(fault));
        }
        if (const qsizetype utf8Line = m_detector.utf8LineAt(); utf8Line >= 0) {
            throw csv::ParseError(lineAt(utf8Line),
                                  ToolText::tr("this line is UTF-8, though the rest of the file "
                                               "is windows-1251; save the whole file again in "
                                               "one encoding"));
        }
        rewind();
        // The header's first line names the delimiter.
        const QString start = firstLine();
        m_reader.emplace(csv::detectDelimiter(start));
        m_reader->feed(start);
    }

    // The next record, or nothing at the end.
    std::optional<csv::Record> next()
    {
        for (;;) {
            if (std::optional<csv::Record> record = m_reader->next())
                return record;
            if (m_file.atEnd()) {
                m_reader->finish();
                return m_reader->next();
            }
            m_reader->feed(m_decoder->decode(read()));
        }
    }

private:
    [[noreturn]] void fail() const
    {
        throw RegistryError(ToolText::tr("cannot read %1: %2").arg(m_path, m_file.errorString()));
    }

    // Standard input is read once, whole, into a private file, which is then read as any other.
    void keepStandardInput()
    {
        const auto failWith = [&](const QString& reason) {
            throw RegistryError(ToolText::tr("cannot read %1: %2").arg(m_path, reason));
        };
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            failWith(in.errorString());
        if (!m_standardInput.open())
            failWith(m_standardInput.errorString());
        // A pipe has no end until its writer closes it: an empty read is the end.
        for (QByteArray piece = in.read(kPieceBytes); !piece.isEmpty();
             piece = in.read(kPieceBytes)) {
            if (m_standardInput.write(piece) != piece.size())
                failWith(m_standardInput.errorString());
        }
        if (in.error() != QFileDevice::NoError)
            failWith(in.errorString());
        if (!m_standardInput.flush())
            failWith(m_standardInput.errorString());
        m_file.setFileName(m_standardInput.fileName());
    }

    QByteArray read()
    {
        const QByteArray piece = m_file.read(kPieceBytes);
        if (m_file.error() != QFileDevice::NoError)
            fail();
        return piece;
    }

    void rewind()
    {
        if (!m_file.seek(0))
            fail();
    }

    // The 1-based line of the byte at offset, lines broken as the CSV reader breaks them: at
    // CR LF, LF or a lone CR. Notes the byte.
    int lineAt(qsizetype offset)
    {
        rewind();
        int line = 1;
        char previous = 0;
        for (qsizetype at = 0; at <= offset && !m_file.atEnd();) {
            const QByteArray piece = read();
            for (qsizetype i = 0; i < piece.size() && at <= offset; ++i, ++at) {
                if (at == offset) {
                    m_faultByte = static_cast<unsigned char>(piece[i]);
                } else if (piece[i] == '\n' ? previous != '\r' : piece[i] == '\r') {
                    ++line;
                }
                previous = piece[i];
            }
        }
        return line;
    }

    // Text from the start up to the end of the first line, or all of it; each piece looked
    // into once. A first line longer than a record may be is refused as the reader refuses one.
    QString firstLine()
    {
        m_decoder.emplace(m_detector);
        QString start;
        for (bool ended = false; !ended && !m_file.atEnd();) {
            const QString piece = m_decoder->decode(read());
            ended = piece.contains(u'\n') || piece.contains(u'\r');
            start += piece;
            if (!ended && start.size() > csv::Reader::kLongestRecord) {
                throw csv::ParseError(1, ToolText::tr("the first line runs past %1 characters, "
                                                      "more than a header or a record holds")
                                             .arg(csv::Reader::kLongestRecord));
            }
        }
        return start;
    }

    QString m_path;
    QTemporaryFile m_standardInput;
    QFile m_file;
    textencoding::EncodingDetector m_detector;
    std::optional<textencoding::PieceDecoder> m_decoder;
    std::optional<csv::Reader> m_reader;
    uint m_faultByte = 0;
};

// Refuses fields chosen for a header that the import could not follow.
void checkFields(const csv::Record& header, const ColumnFields& fields)
{
    if (const std::optional<record::FieldsFault> fault =
            record::fieldsFault(fields, header.fields.size())) {
        throw csv::ParseError(header.line,
                              fieldsFaultText(*fault, header.fields.size(), /*named=*/false));
    }
}

// A total only while the count stays within it: past it, or unknown, the bar is busy.
qint64 progressTotal(qint64 expectedRows, qint64 done)
{
    return expectedRows > 0 && done <= expectedRows ? expectedRows : 0;
}

// importWith into the registry on a server that the link file tablePath names: the rows judged
// and mended as for a file, all sent in one server transaction, which a fault anywhere, or
// Cancelled from progress, rolls back.
int importIntoServer(const ServerLink& link, const QString& tablePath, const QString& path,
                     const std::function<ColumnFields(const ImportSource&)>& fieldsOf,
                     Progress* progress, qint64 expectedRows, const ImportFixUps& fixUps,
                     DuplicateRows* skipped, qsizetype most)
{
    int count = 0;
    try {
        ServerAppend append(link);
        ImportSource source(path);
        const ColumnFields fields = fieldsOf(source);
        // The firms the registry holds as the transaction found them, in a private copy: a row
        // is never a duplicate of one this import added.
        std::optional<RegistryMatches> held;
        if (skipped) {
            *skipped = {};
            const QTemporaryDir folder(
                QDir::temp().filePath(QStringLiteral("lorven-table-XXXXXX")));
            if (!folder.isValid()) {
                throw RegistryError(ToolText::tr("cannot make the folder %1").arg(folder.path()));
            }
            SQLite::Database copy(nativePath(folder.filePath(QStringLiteral("held.db"))),
                                  SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            copy.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
            append.copyHeld(copy);
            held.emplace(copy);
        }
        qint64 rows = 0;
        while (const std::optional<csv::Record> row = source.next()) {
            advance(progress, rows, progressTotal(expectedRows, rows));
            ++rows;
            const Organization organization = source.organizationOf(*row, fields, fixUps);
            if (held) {
                if (std::optional<RegistryMatch> match = held->match(organization)) {
                    if (skipped->count++ < most) {
                        skipped->first.append(
                            {row->line, organization.Name, std::move(*match), {}});
                    }
                    continue;
                }
            }
            append.add(organization);
            ++count;
        }
        // A Cancel up to the commit still leaves the registry as it was.
        advance(progress, rows, progressTotal(expectedRows, rows));
        append.commit();
    } catch (const csv::ParseError& e) {
        throw RegistryError(ToolText::tr("%1, line %2: %3. Nothing was imported.")
                                .arg(path, QString::number(e.line()), e.reason()));
    } catch (const PgError& error) {
        throw RegistryError(ToolText::tr("cannot import into %1 (server %2): %3. Nothing was "
                                         "imported.")
                                .arg(tablePath, link.display(), error.text()));
    } catch (const SQLite::Exception& e) {
        throw RegistryError(ToolText::tr("cannot import into %1: %2. Nothing was imported.")
                                .arg(tablePath, engineText(e)));
    }
    return count;
}

// Appends the rows of the file at path to the table, their columns fed to the fields fieldsOf
// gives for the file's header: record by record into one transaction, which a fault anywhere,
// or Cancelled from progress, rolls back.
int importWith(const QString& tablePath, const QString& path,
               const std::function<ColumnFields(const ImportSource&)>& fieldsOf, Progress* progress,
               qint64 expectedRows, const ImportFixUps& fixUps, DuplicateRows* skipped,
               qsizetype most)
{
    if (const std::optional<ServerLink> link = serverLinkIfReadable(tablePath)) {
        return importIntoServer(*link, tablePath, path, fieldsOf, progress, expectedRows, fixUps,
                                skipped, most);
    }
    try {
        const std::unique_ptr<SQLite::Database> table = openTable(tablePath);
        SQLite::Database& db = *table;
        // Pages the engine finds damaged would take the records in and lose them later.
        if (const std::string checked = db.execAndGet("PRAGMA quick_check(1)").getString();
            checked != "ok") {
            throw RegistryError(ToolText::tr("cannot import into %1: the table file is damaged "
                                             "(%2); restore it from a backup. Nothing was "
                                             "imported.")
                                    .arg(tablePath, QString::fromStdString(checked)
                                                        .split(u'\n', Qt::SkipEmptyParts)
                                                        .join(QStringLiteral("; "))));
        }
        // A column's default that fills every record added with more than a record's worth
        // would grow the file without bound: a few rows could fill the disk.
        if (const QList<GrowingDefault> growing = growingDefaults(db); !growing.isEmpty()) {
            throw RegistryError(ToolText::tr("cannot import into %1: its column %2 has the "
                                             "default %3, which would put more than %4 bytes "
                                             "into every record added. Nothing was imported.")
                                    .arg(tablePath, growing.front().column,
                                         growing.front().expression,
                                         QString::number(kLargestDefaultBytes)));
        }
        std::optional<SQLite::Statement> insert;
        try {
            insert.emplace(db, kInsert);
        } catch (const SQLite::Exception& e) {
            // The schema is read: only a missing table or column fails here.
            throw RegistryError(ToolText::tr("%1 has no organization table \"table\" with the "
                                             "columns %2 (%3)")
                                    .arg(tablePath, record::fieldNameList(), engineText(e)));
        }
        const auto total = [expectedRows](qint64 done) {
            return progressTotal(expectedRows, done);
        };
        int count = 0;
        try {
            ImportSource source(path);
            const ColumnFields fields = fieldsOf(source);
            SQLite::Transaction transaction(db);
            RowidMark rowids(db, QStringLiteral("\"table\""));
            // The firms the table holds as the transaction found it: a row is never a
            // duplicate of one this import added.
            std::optional<RegistryMatches> held;
            if (skipped) {
                *skipped = {};
                held.emplace(db);
            }
            qint64 rows = 0;
            while (const std::optional<csv::Record> row = source.next()) {
                advance(progress, rows, total(rows));
                ++rows;
                const Organization organization = source.organizationOf(*row, fields, fixUps);
                if (held) {
                    if (std::optional<RegistryMatch> match = held->match(organization)) {
                        if (skipped->count++ < most) {
                            skipped->first.append(
                                {row->line, organization.Name, std::move(*match), {}});
                        }
                        continue;
                    }
                }
                for (int position = 0; position < kOrganizationFieldCount; ++position) {
                    insert->bind(position + 1,
                                 (organization.*kOrganizationFields[position]).toStdString());
                }
                insert->bind(kOrganizationFieldCount + 1, static_cast<std::int64_t>(rowids.take()));
                insert->exec();
                insert->reset();
                ++count;
            }
            // A Cancel up to the commit still leaves the table as it was.
            advance(progress, rows, total(rows));
            rowids.store();
            transaction.commit();
        } catch (const csv::ParseError& e) {
            throw RegistryError(ToolText::tr("%1, line %2: %3. Nothing was imported.")
                                    .arg(path, QString::number(e.line()), e.reason()));
        }
        return count;
    } catch (const SQLite::Exception& e) {
        throw RegistryError(ToolText::tr("cannot import into %1: %2. Nothing was imported.")
                                .arg(tablePath, engineText(e)));
    }
}

} // namespace

// The rows of the file to import: a workbook's first sheet (XLSX, ODS) or a CSV file's records.
class ImportSource::File
{
public:
    explicit File(const QString& path)
    {
        if (workbookKind(path) == WorkbookKind::None) {
            m_csv.emplace(path);
        } else {
            m_workbook.emplace(path);
        }
    }
    std::optional<csv::Record> next() { return m_csv ? m_csv->next() : m_workbook->next(); }
    bool isCsv() const { return m_csv.has_value(); }

private:
    std::optional<CsvFile> m_csv;
    std::optional<WorkbookReader> m_workbook;
};

ImportSource::ImportSource(const QString& path) : m_file(std::make_unique<File>(path))
{
    std::optional<csv::Record> header = m_file->next();
    if (!header) {
        throw csv::ParseError(1, ToolText::tr("there is no header line"));
    }
    m_header = std::move(*header);
}

ImportSource::~ImportSource() = default;

std::optional<csv::Record> ImportSource::next()
{
    return m_file->next();
}

bool ImportSource::isCsv() const
{
    return m_file->isCsv();
}

ColumnFields ImportSource::matchedFields(const std::function<void(const QString&)>& warn) const
{
    const ColumnFields fields = record::fieldsNamedBy(m_header.fields);
    const std::optional<record::FieldsFault> fault =
        record::fieldsFault(fields, m_header.fields.size());
    // The columns up to the one named twice are told of, as they are read.
    const qsizetype told = fault && fault->kind == record::FieldsFault::Twice
                               ? fault->column - 1
                               : m_header.fields.size();
    for (qsizetype column = 0; column < told; ++column) {
        if (!fields[static_cast<std::size_t>(column)]) {
            warn(ToolText::tr("column %1 \"%2\" names no field (%3); it is ignored")
                     .arg(column + 1)
                     .arg(shownText(m_header.fields[column].trimmed()), record::fieldNameList()));
        }
    }
    if (fault) {
        throw csv::ParseError(m_header.line,
                              fieldsFaultText(*fault, m_header.fields.size(), /*named=*/true));
    }
    return fields;
}

Organization ImportSource::organizationOf(const csv::Record& row, const ColumnFields& fields,
                                          const ImportFixUps& fixUps) const
{
    const bool fromCsv = isCsv();
    // The guard against formulas is taken off wherever the value comes from: a spreadsheet
    // that opened our CSV file keeps it in the workbook it saves.
    QStringList values = row.fields;
    for (QString& value : values) {
        value = csv::unguard(value);
    }
    // The mends go to one-line fields only, and to a row of the header's width (another
    // width has no columns to speak of).
    if ((fixUps.lineBreaksAsSpaces || fixUps.cutLongValues) &&
        values.size() == static_cast<qsizetype>(fields.size())) {
        for (std::size_t column = 0; column < fields.size(); ++column) {
            const std::optional<int> position = fields[column];
            if (!position || record::isMemo(*position)) {
                continue;
            }
            QString& value = values[static_cast<qsizetype>(column)];
            if (fixUps.lineBreaksAsSpaces && record::lineBreakCount(value) > 0) {
                value = record::spacedText(value);
            }
            if (fixUps.cutLongValues && record::lineBreakCount(value) == 0) {
                value = record::keptText(*position, value);
            }
        }
    }
    if (const QList<record::RowProblem> problems =
            record::rowProblems(values, row.line, fromCsv, fields);
        !problems.isEmpty()) {
        throw csv::ParseError(
            problems.front().line,
            rowProblemText(problems.front(), static_cast<qsizetype>(fields.size()), fromCsv));
    }
    Organization organization;
    for (std::size_t column = 0; column < fields.size(); ++column) {
        if (const std::optional<int> position = fields[column]) {
            QString& value = values[static_cast<qsizetype>(column)];
            organization.*kOrganizationFields[*position] =
                record::isMemo(*position) ? record::memoText(value) : std::move(value);
        }
    }
    return organization;
}

ImportSurvey::ImportSurvey(const QString& path, int keptRows, Progress* progress)
{
    try {
        ImportSource source(path);
        m_header = source.header();
        const qsizetype width = m_header.fields.size();
        m_oneLineFaults.resize(static_cast<std::size_t>(width));
        const bool fromCsv = source.isCsv();
        m_fromCsv = fromCsv;
        advance(progress, 0, 0);
        while (std::optional<csv::Record> row = source.next()) {
            ++m_rowCount;
            if (row->fields.size() != width) {
                // A row of another width has that problem only, whatever its fields.
                m_widthFaults.append(
                    record::rowProblems(row->fields, row->line, fromCsv, ColumnFields(width))
                        .front());
            } else {
                int line = row->line;
                for (qsizetype column = 0; column < width; ++column) {
                    const QString& field = row->fields[column];
                    const qsizetype lineBreaks = record::lineBreakCount(field);
                    const int valueLine =
                        std::exchange(line, line + (fromCsv ? static_cast<int>(lineBreaks) : 0));
                    // Unguarding never lengthens a value: most cells end here.
                    if (lineBreaks == 0 && field.size() <= record::kLineCharacters) {
                        continue;
                    }
                    const QString value = csv::unguard(field);
                    const qsizetype characters = record::characterCount(value);
                    if (lineBreaks > 0 || characters > record::kLineCharacters) {
                        const qsizetype spaced =
                            lineBreaks > 0 ? record::characterCount(record::spacedText(value))
                                           : characters;
                        m_oneLineFaults[static_cast<std::size_t>(column)].push_back(
                            {valueLine, row->line, lineBreaks, characters, spaced});
                    }
                }
            }
            if (m_firstRows.size() < keptRows) {
                m_firstRows.append(std::move(*row));
            }
            advance(progress, m_rowCount, 0);
        }
    } catch (const csv::ParseError& e) {
        throw RegistryError(
            ToolText::tr("%1, line %2: %3").arg(path, QString::number(e.line()), e.reason()));
    }
}

ColumnFields ImportSurvey::suggestedFields() const
{
    return record::fieldsNamedBy(m_header.fields, /*firstOnly=*/true);
}

ImportSurvey::Problems ImportSurvey::problemsUnder(const ColumnFields& fields, qsizetype most,
                                                   const ImportFixUps& fixUps) const
{
    QList<record::RowProblem> found = m_widthFaults;
    for (std::size_t column = 0; column < std::min(fields.size(), m_oneLineFaults.size());
         ++column) {
        if (!fields[column]) {
            continue;
        }
        const int position = *fields[column];
        for (const CellMeasure& cell : m_oneLineFaults[column]) {
            // As organizationOf mends the value: its line breaks first, then its length.
            const bool spaced = fixUps.lineBreaksAsSpaces && cell.lineBreaks > 0;
            const qsizetype lineBreaks = spaced ? 0 : cell.lineBreaks;
            qsizetype characters = spaced ? cell.spacedCharacters : cell.characters;
            if (fixUps.cutLongValues && lineBreaks == 0) {
                characters = std::min<qsizetype>(characters, record::kLineCharacters);
            }
            if (const std::optional<record::ValueFault> fault =
                    record::lineFault(position, lineBreaks, characters)) {
                found.append(fault->kind == record::ValueFault::LineBreak
                                 ? record::RowProblem{record::RowProblem::LineBreak, cell.valueLine,
                                                      position}
                                 : record::RowProblem{record::RowProblem::TooLong, cell.rowLine,
                                                      position, fault->characters,
                                                      static_cast<qsizetype>(column)});
            }
        }
    }
    std::stable_sort(
        found.begin(), found.end(),
        [](const record::RowProblem& a, const record::RowProblem& b) { return a.line < b.line; });
    Problems problems;
    problems.count = found.size();
    for (const record::RowProblem& each : found) {
        if (problems.first.size() >= most) {
            break;
        }
        problems.first.append({each.line, rowProblemText(each, m_header.fields.size(), m_fromCsv)});
    }
    return problems;
}

DuplicateRows registryDuplicates(const QString& tablePath, const QString& path,
                                 const ColumnFields& fields, const ImportFixUps& fixUps,
                                 qsizetype most, Progress* progress)
{
    DuplicateRows found;
    try {
        TableSnapshot snapshot(tablePath);
        advance(progress, 0, 0);
        const RegistryMatches held(snapshot.db());
        ImportSource source(path);
        checkFields(source.header(), fields);
        qint64 rows = 0;
        while (const std::optional<csv::Record> row = source.next()) {
            advance(progress, ++rows, 0);
            Organization organization;
            try {
                organization = source.organizationOf(*row, fields, fixUps);
            } catch (const csv::ParseError&) {
                continue; // the preview tells it as a problem of the row
            }
            if (std::optional<RegistryMatch> match = held.match(organization)) {
                if (found.count++ < most) {
                    found.first.append({row->line, organization.Name, std::move(*match), {}});
                }
            }
        }
        SQLite::Statement name(snapshot.db(), "SELECT Name FROM \"table\" WHERE rowid = ?");
        for (DuplicateRow& each : found.first) {
            name.bind(1, static_cast<std::int64_t>(each.match.rowid));
            if (name.executeStep()) {
                each.recordName = QString::fromStdString(name.getColumn(0).getString());
            }
            name.reset();
        }
    } catch (const csv::ParseError& e) {
        throw RegistryError(
            ToolText::tr("%1, line %2: %3").arg(path, QString::number(e.line()), e.reason()));
    } catch (const SQLite::Exception& e) {
        throw RegistryError(ToolText::tr("cannot read %1: %2").arg(tablePath, engineText(e)));
    }
    return found;
}

int importCsv(const QString& tablePath, const QString& csvPath,
              const std::function<void(const QString&)>& warn, const ImportFixUps& fixUps)
{
    return importWith(
        tablePath, csvPath,
        [&warn](const ImportSource& source) { return source.matchedFields(warn); }, nullptr, 0,
        fixUps, nullptr, 0);
}

int importRecords(const QString& tablePath, const QString& path, const ColumnFields& fields,
                  Progress* progress, qint64 expectedRows, const ImportFixUps& fixUps,
                  DuplicateRows* skipped, qsizetype most)
{
    return importWith(
        tablePath, path,
        [&fields](const ImportSource& source) {
            checkFields(source.header(), fields);
            return fields;
        },
        progress, expectedRows, fixUps, skipped, most);
}

} // namespace registry
