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
#include "store/RowidMark.h"
#include "store/TableOpener.h"

#include <QFile>
#include <QFileInfo>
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

QString columnList()
{
    QStringList names;
    for (const char* column : kOrganizationColumns) {
        names << QString::fromLatin1(column);
    }
    return names.join(QStringLiteral(", "));
}

qsizetype characterCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())) {
            ++count;
        }
    }
    return count;
}

// Which field each column of the header feeds, if any.
std::vector<std::optional<int>> mapHeader(const csv::Record& header,
                                          const std::function<void(const QString&)>& warn)
{
    std::vector<std::optional<int>> positions;
    std::array<int, kOrganizationFieldCount> columnOf{};
    for (qsizetype column = 0; column < header.fields.size(); ++column) {
        const QString name = header.fields[column].trimmed();
        const std::optional<int> found = fieldNamedBy(name);
        if (!found) {
            warn(ToolText::tr("column %1 \"%2\" names no field (%3); it is ignored")
                     .arg(column + 1)
                     .arg(shownText(name), columnList()));
        } else if (columnOf[*found] != 0) {
            throw csv::ParseError(header.line,
                                  ToolText::tr("columns %1 and %2 both name %3")
                                      .arg(columnOf[*found])
                                      .arg(column + 1)
                                      .arg(QLatin1String(kOrganizationColumns[*found])));
        } else {
            columnOf[*found] = static_cast<int>(column + 1);
        }
        positions.push_back(found);
    }
    if (std::all_of(columnOf.begin(), columnOf.end(), [](int column) { return column == 0; })) {
        throw csv::ParseError(
            header.line, ToolText::tr("the header names none of the fields %1").arg(columnList()));
    }
    return positions;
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

// What keeps a value out of a one-line field: a line break, counted on the line where the value
// begins, or more characters than the field holds, counted on the row's line.
struct OneLineFault
{
    int line = 0;
    qsizetype characters = -1; // -1: a line break
};

std::optional<OneLineFault> oneLineFault(QStringView value, qsizetype lineBreaks, int valueLine,
                                         int rowLine)
{
    if (lineBreaks > 0) {
        return OneLineFault{valueLine, -1};
    }
    if (const qsizetype count = characterCount(value); count > kStringFieldLength) {
        return OneLineFault{rowLine, count};
    }
    return std::nullopt;
}

QString oneLineFaultText(const OneLineFault& fault, int position)
{
    const QLatin1String name(kOrganizationColumns[position]);
    if (fault.characters < 0) {
        return ToolText::tr("%1 holds a line break; only Rek and Prim may").arg(name);
    }
    return ToolText::tr("%1 has %2 characters; the table holds at most %3")
        .arg(name)
        .arg(fault.characters)
        .arg(kStringFieldLength);
}

QString widthFaultText(qsizetype width, qsizetype headerWidth)
{
    return ToolText::tr("%1 field(s) where the header has %2").arg(width).arg(headerWidth);
}

// Visits the cells of a row as the import reads them: each with its column, its text as the
// file holds it, its line breaks and the line it begins on (a CSV record's cells may span
// lines; a workbook's row is one line).
template <typename Visit> void forEachCell(const csv::Record& row, bool fromCsv, Visit visit)
{
    int line = row.line;
    for (qsizetype column = 0; column < row.fields.size(); ++column) {
        const QString& field = row.fields[column];
        const qsizetype lineBreaks = csv::lineBreakCount(field);
        const int fieldLine =
            std::exchange(line, line + (fromCsv ? static_cast<int>(lineBreaks) : 0));
        visit(column, field, lineBreaks, fieldLine);
    }
}

// Refuses fields chosen for a header that the import could not follow.
void checkFields(const csv::Record& header, const ColumnFields& fields)
{
    if (static_cast<qsizetype>(fields.size()) != header.fields.size()) {
        throw csv::ParseError(header.line,
                              ToolText::tr("%1 column(s) chosen where the header has %2")
                                  .arg(fields.size())
                                  .arg(header.fields.size()));
    }
    std::array<int, kOrganizationFieldCount> columnOf{};
    for (std::size_t column = 0; column < fields.size(); ++column) {
        if (!fields[column]) {
            continue;
        }
        const int position = *fields[column];
        if (position < 0 || position >= kOrganizationFieldCount) {
            throw csv::ParseError(header.line, ToolText::tr("column %1 goes to no field of the "
                                                            "table")
                                                   .arg(column + 1));
        }
        if (columnOf[position] != 0) {
            throw csv::ParseError(header.line,
                                  ToolText::tr("columns %1 and %2 both name %3")
                                      .arg(columnOf[position])
                                      .arg(column + 1)
                                      .arg(QLatin1String(kOrganizationColumns[position])));
        }
        columnOf[position] = static_cast<int>(column + 1);
    }
    if (std::all_of(columnOf.begin(), columnOf.end(), [](int column) { return column == 0; })) {
        throw csv::ParseError(header.line, ToolText::tr("no column goes to a field"));
    }
}

// Appends the rows of the file at path to the table, their columns fed to the fields fieldsOf
// gives for the file's header: record by record into one transaction, which a fault anywhere,
// or Cancelled from progress, rolls back.
int importWith(const QString& tablePath, const QString& path,
               const std::function<ColumnFields(const ImportSource&)>& fieldsOf, Progress* progress,
               qint64 expectedRows)
{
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
                                    .arg(tablePath, columnList(), engineText(e)));
        }
        // A total only while the count stays within it: past it, or unknown, the bar is busy.
        const auto total = [expectedRows](qint64 done) {
            return expectedRows > 0 && done <= expectedRows ? expectedRows : 0;
        };
        int count = 0;
        try {
            ImportSource source(path);
            const ColumnFields fields = fieldsOf(source);
            SQLite::Transaction transaction(db);
            RowidMark rowids(db, QStringLiteral("\"table\""));
            while (const std::optional<csv::Record> row = source.next()) {
                advance(progress, count, total(count));
                const Organization organization = source.organizationOf(*row, fields);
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
            advance(progress, count, total(count));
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
    return mapHeader(m_header, warn);
}

Organization ImportSource::organizationOf(const csv::Record& row, const ColumnFields& fields) const
{
    if (row.fields.size() != static_cast<qsizetype>(fields.size())) {
        throw csv::ParseError(
            row.line, widthFaultText(row.fields.size(), static_cast<qsizetype>(fields.size())));
    }
    const bool fromCsv = isCsv();
    Organization organization;
    forEachCell(row, fromCsv,
                [&](qsizetype column, const QString& field, qsizetype lineBreaks, int fieldLine) {
                    const std::optional<int> position = fields[static_cast<std::size_t>(column)];
                    if (!position) {
                        return;
                    }
                    // The guard against formulas is taken off wherever the value comes from: a
                    // spreadsheet that opened our CSV file keeps it in the workbook it saves.
                    QString value = csv::unguard(field);
                    if (isMemoField(*position)) {
                        value = csv::withCrLf(value);
                    } else if (const std::optional<OneLineFault> fault =
                                   oneLineFault(value, lineBreaks, fieldLine, row.line)) {
                        throw csv::ParseError(fault->line, oneLineFaultText(*fault, *position));
                    }
                    organization.*kOrganizationFields[*position] = std::move(value);
                });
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
        advance(progress, 0, 0);
        while (std::optional<csv::Record> row = source.next()) {
            ++m_rowCount;
            if (row->fields.size() != width) {
                m_widthFaults.push_back({row->line, row->fields.size()});
            } else {
                forEachCell(*row, fromCsv,
                            [&](qsizetype column, const QString& field, qsizetype lineBreaks,
                                int fieldLine) {
                                // Unguarding never lengthens a value: most cells end here.
                                if (lineBreaks == 0 && field.size() <= kStringFieldLength) {
                                    return;
                                }
                                const QString value = csv::unguard(field);
                                if (const std::optional<OneLineFault> fault =
                                        oneLineFault(value, lineBreaks, fieldLine, row->line)) {
                                    m_oneLineFaults[static_cast<std::size_t>(column)].push_back(
                                        {fault->line, fault->characters});
                                }
                            });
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
    ColumnFields fields;
    std::array<bool, kOrganizationFieldCount> taken{};
    for (const QString& title : m_header.fields) {
        std::optional<int> position = fieldNamedBy(title.trimmed());
        if (position && std::exchange(taken[*position], true)) {
            position.reset();
        }
        fields.push_back(position);
    }
    return fields;
}

ImportSurvey::Problems ImportSurvey::problemsUnder(const ColumnFields& fields, qsizetype most) const
{
    struct Found
    {
        int line;
        int position; // -1: the row's width
        qsizetype amount;
    };
    std::vector<Found> found;
    for (const WidthFault& fault : m_widthFaults) {
        found.push_back({fault.line, -1, fault.width});
    }
    for (std::size_t column = 0; column < std::min(fields.size(), m_oneLineFaults.size());
         ++column) {
        if (fields[column] && !isMemoField(*fields[column])) {
            for (const CellFault& fault : m_oneLineFaults[column]) {
                found.push_back({fault.line, *fields[column], fault.characters});
            }
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.line < b.line; });
    Problems problems;
    problems.count = static_cast<qsizetype>(found.size());
    for (const Found& each : found) {
        if (problems.first.size() >= most) {
            break;
        }
        problems.first.append(
            {each.line, each.position < 0
                            ? widthFaultText(each.amount, m_header.fields.size())
                            : oneLineFaultText({each.line, each.amount}, each.position)});
    }
    return problems;
}

int importCsv(const QString& tablePath, const QString& csvPath,
              const std::function<void(const QString&)>& warn)
{
    return importWith(
        tablePath, csvPath,
        [&warn](const ImportSource& source) { return source.matchedFields(warn); }, nullptr, 0);
}

int importRecords(const QString& tablePath, const QString& path, const ColumnFields& fields,
                  Progress* progress, qint64 expectedRows)
{
    return importWith(
        tablePath, path,
        [&fields](const ImportSource& source) {
            checkFields(source.header(), fields);
            return fields;
        },
        progress, expectedRows);
}

} // namespace registry
