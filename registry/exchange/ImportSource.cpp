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
    case record::FieldsFault::NoName:
        return named ? ToolText::tr("no column of the header names the firm's name (Name, as "
                                    "\"%1\" or \"Наименование\" do), which every record has")
                           .arg(record::fieldTitle(0))
                     : ToolText::tr("no column goes to Name, the firm's name, which every record "
                                    "has");
    case record::FieldsFault::NoneTaken:
        break;
    }
    return named
               ? ToolText::tr("the header names none of the fields %1").arg(record::fieldNameList())
               : ToolText::tr("no column goes to a field");
}

// A cell whose value the file lost, in words.
QString cellFaultText(const CellFault& fault, qint64 line)
{
    const QString cell = workbookColumnName(fault.column) + QString::number(line);
    if (fault.kind == CellFault::FormulaWithoutValue) {
        return ToolText::tr("cell %1 holds a formula saved without its value; open and save the "
                            "file in a spreadsheet program")
            .arg(cell);
    }
    return ToolText::tr("cell %1 holds the number %2, of which a spreadsheet keeps only 15 "
                        "digits; enter it as text")
        .arg(cell, shownText(fault.value));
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
    case record::RowProblem::NoName:
        return ToolText::tr("the firm's name (Name) is empty; every record has one");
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
            const qint64 line = lineAt(fault); // notes the byte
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
    qint64 lineAt(qsizetype offset)
    {
        rewind();
        qint64 line = 1;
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

// Refuses a workbook of which more than one sheet holds data where none was named (named: on the
// command line).
void checkSheetChosen(const ImportSource& source, const QString& path, bool named)
{
    if (!source.sheetChoiceNeeded()) {
        return;
    }
    QStringList quoted;
    for (const QString& sheet : source.dataSheets()) {
        quoted << u'"' + shownText(sheet) + u'"';
    }
    throw RegistryError((named ? ToolText::tr("cannot import %1: more than one of its sheets holds "
                                              "data (%2); name the one to import with --sheet "
                                              "NAME. Nothing was imported.")
                               : ToolText::tr("cannot import %1: more than one of its sheets holds "
                                              "data (%2); choose the one to import. Nothing was "
                                              "imported."))
                            .arg(path, quoted.join(QStringLiteral(", "))));
}

void checkNoteColumns(const csv::Record& header, const ColumnFields& fields,
                      const std::vector<qsizetype>& columns);

// The source as options say, its sheet chosen, and the fields fieldsOf gives it.
struct OpenedSource
{
    OpenedSource(const QString& path, const ImportOptions& options,
                 const std::function<ColumnFields(const ImportSource&)>& fieldsOf, bool named)
        : source(path, options)
    {
        checkSheetChosen(source, path, named);
        fields = fieldsOf(source);
        checkNoteColumns(source.header(), fields, options.noteColumns);
    }
    ImportSource source;
    ColumnFields fields;
};

// The organization the row source gave last makes: its lost cells in loaded columns refused
// first (a value lost is why a name is empty), then the row judged and mended, the notes added.
Organization organizationFor(const ImportSource& source, const csv::Record& row,
                             const ColumnFields& fields, const ImportOptions& options,
                             const ImportFixUps& fixUps)
{
    for (const CellFault& fault : source.cellFaults()) {
        const auto column = static_cast<std::size_t>(fault.column - 1);
        if ((column < fields.size() && fields[column]) ||
            std::find(options.noteColumns.begin(), options.noteColumns.end(), fault.column - 1) !=
                options.noteColumns.end()) {
            throw csv::ParseError(row.line, cellFaultText(fault, row.line));
        }
    }
    Organization organization = source.organizationOf(row, fields, fixUps);
    if (!options.noteColumns.empty()) {
        if (const QString notes = noteLines(source.header(), options.noteColumns, row.fields);
            !notes.isEmpty()) {
            organization.Prim = organization.Prim.isEmpty()
                                    ? notes
                                    : organization.Prim + QStringLiteral("\r\n") + notes;
        }
    }
    return organization;
}

// Reads every row of source into add, judged and mended as the options say; a row that is a
// firm `held` already holds is left out and listed in skipped (the first `most` of them). A
// Cancel from progress up to the last row throws.
void addRows(ImportSource& source, const ColumnFields& fields, const ImportOptions& options,
             const ImportFixUps& fixUps, const std::optional<RegistryMatches>& held,
             DuplicateRows* skipped, qsizetype most, Progress* progress, qint64 expectedRows,
             const std::function<void(const Organization&)>& add)
{
    qint64 rows = 0;
    while (const std::optional<csv::Record> row = source.next()) {
        advance(progress, rows, progressTotal(expectedRows, rows));
        ++rows;
        const Organization organization = organizationFor(source, *row, fields, options, fixUps);
        if (held) {
            if (std::optional<RegistryMatch> match = held->match(organization)) {
                if (skipped->count++ < most) {
                    skipped->first.append({row->line, organization.Name, std::move(*match), {}});
                }
                continue;
            }
        }
        add(organization);
    }
    // A Cancel up to the commit still leaves the registry as it was.
    advance(progress, rows, progressTotal(expectedRows, rows));
}

// importWith into the registry on a server that the link file tablePath names: the rows judged
// and mended as for a file, all sent in one server transaction, which a fault anywhere, or
// Cancelled from progress, rolls back.
qint64 importIntoServer(const ServerLink& link, const QString& tablePath, const QString& path,
                        const ImportOptions& options,
                        const std::function<ColumnFields(const ImportSource&)>& fieldsOf,
                        bool named, Progress* progress, qint64 expectedRows,
                        const ImportFixUps& fixUps, DuplicateRows* skipped, qsizetype most)
{
    qint64 count = 0;
    try {
        ServerAppend append(link);
        OpenedSource opened(path, options, fieldsOf, named);
        ImportSource& source = opened.source;
        const ColumnFields& fields = opened.fields;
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
        addRows(source, fields, options, fixUps, held, skipped, most, progress, expectedRows,
                [&](const Organization& organization) {
                    append.add(organization);
                    ++count;
                });
        append.commit();
    } catch (const csv::ParseError& e) {
        throw RegistryError(ToolText::tr("%1, line %2: %3. Nothing was imported.")
                                .arg(path, QString::number(e.line()), e.reason()));
    } catch (const PgError& error) {
        throw RegistryError(ToolText::tr("cannot import into %1 (server %2): %3. Nothing was "
                                         "imported.")
                                .arg(tablePath, link.display(), serverErrorText(link, error)));
    } catch (const SQLite::Exception& e) {
        throw RegistryError(ToolText::tr("cannot import into %1: %2. Nothing was imported.")
                                .arg(tablePath, engineText(e)));
    }
    return count;
}

// Refuses columns for the notes that the header does not have or that feed a field.
void checkNoteColumns(const csv::Record& header, const ColumnFields& fields,
                      const std::vector<qsizetype>& columns)
{
    for (const qsizetype column : columns) {
        if (column < 0 || column >= header.fields.size()) {
            throw csv::ParseError(header.line, ToolText::tr("column %1 for the notes is not in "
                                                            "the header")
                                                   .arg(column + 1));
        }
        if (static_cast<std::size_t>(column) < fields.size() &&
            fields[static_cast<std::size_t>(column)]) {
            throw csv::ParseError(
                header.line,
                ToolText::tr("column %1 goes both to a field and to the notes").arg(column + 1));
        }
    }
}

// Appends the rows of the file at path to the table, their columns fed to the fields fieldsOf
// gives for the file's header (named: by the titles, on the command line): record by record
// into one transaction, which a fault anywhere, or Cancelled from progress, rolls back.
qint64 importWith(const QString& tablePath, const QString& path, const ImportOptions& options,
                  const std::function<ColumnFields(const ImportSource&)>& fieldsOf, bool named,
                  Progress* progress, qint64 expectedRows, const ImportFixUps& fixUps,
                  DuplicateRows* skipped, qsizetype most)
{
    if (const std::optional<ServerLink> link = serverLinkIfReadable(tablePath)) {
        return importIntoServer(*link, tablePath, path, options, fieldsOf, named, progress,
                                expectedRows, fixUps, skipped, most);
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
        qint64 count = 0;
        try {
            OpenedSource opened(path, options, fieldsOf, named);
            ImportSource& source = opened.source;
            const ColumnFields& fields = opened.fields;
            SQLite::Transaction transaction(db);
            RowidMark rowids(db, QStringLiteral("\"table\""));
            // The firms the table holds as the transaction found it: a row is never a
            // duplicate of one this import added.
            std::optional<RegistryMatches> held;
            if (skipped) {
                *skipped = {};
                held.emplace(db);
            }
            addRows(source, fields, options, fixUps, held, skipped, most, progress, expectedRows,
                    [&](const Organization& organization) {
                        for (int position = 0; position < kOrganizationFieldCount; ++position) {
                            insert->bind(
                                position + 1,
                                (organization.*kOrganizationFields[position]).toStdString());
                        }
                        insert->bind(kOrganizationFieldCount + 1,
                                     static_cast<std::int64_t>(rowids.take()));
                        insert->exec();
                        insert->reset();
                        ++count;
                    });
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

// A row read, with what the workbook says of it.
struct ImportSource::Row
{
    csv::Record record;
    bool hidden = false;
    QList<CellFault> faults;
};

namespace {

// Whether a row holds nothing but blanks: no row at all, like an empty one (a stray space far
// below the data would make a record of it).
bool isBlank(const QStringList& values)
{
    return std::all_of(values.begin(), values.end(),
                       [](const QString& value) { return value.trimmed().isEmpty(); });
}

// The width of a header read from a workbook: up to its last title.
qsizetype titledWidth(const QStringList& titles)
{
    qsizetype width = titles.size();
    while (width > 0 && titles[width - 1].trimmed().isEmpty()) {
        --width;
    }
    return width;
}

} // namespace

// The rows of the file to import: a workbook's sheet (XLSX, ODS) or a CSV file's records.
class ImportSource::File
{
public:
    File(const QString& path, const QString& sheet)
    {
        if (workbookKind(path) == WorkbookKind::None) {
            if (!sheet.isEmpty()) {
                throw RegistryError(ToolText::tr("cannot read sheet \"%1\" of %2: a CSV file has "
                                                 "no sheets")
                                        .arg(shownText(sheet), path));
            }
            m_csv.emplace(path);
        } else {
            m_workbook.emplace(path, sheet);
        }
    }
    // The next row that is not blank, or nothing at the end, however often asked there (the
    // readers are not asked again past their end).
    std::optional<Row> next()
    {
        while (!m_ended) {
            std::optional<csv::Record> record = m_csv ? m_csv->next() : m_workbook->next();
            if (!record) {
                m_ended = true;
                break;
            }
            if (!isBlank(record->fields)) {
                return m_csv ? Row{std::move(*record), false, {}}
                             : Row{std::move(*record), m_workbook->hidden(), m_workbook->faults()};
            }
        }
        return std::nullopt;
    }
    bool isCsv() const { return m_csv.has_value(); }
    const WorkbookReader* workbook() const { return m_workbook ? &*m_workbook : nullptr; }

private:
    std::optional<CsvFile> m_csv;
    std::optional<WorkbookReader> m_workbook;
    bool m_ended = false;
};

namespace {

// What a look into one sheet for its header found.
enum class SheetHolds
{
    Nothing,
    ValuesOnly, // values, but no row among the first names a field
    Data
};

SheetHolds sheetHolds(const QString& path, const QString& sheet)
{
    WorkbookReader reader(path, sheet);
    SheetHolds holds = SheetHolds::Nothing;
    for (int rows = 0; rows < kHeaderSearchRows; ++rows) {
        std::optional<csv::Record> row = reader.next();
        if (!row) {
            break;
        }
        if (isBlank(row->fields)) {
            continue;
        }
        holds = SheetHolds::ValuesOnly;
        if (record::headerFieldCount(row->fields) > 0) {
            return SheetHolds::Data;
        }
    }
    return holds;
}

} // namespace

ImportSource::ImportSource(const QString& path, const ImportOptions& options)
    : m_file(std::make_unique<File>(path, options.sheet))
{
    // The reader opened for the sheet asked for (or the first) also names the workbook's
    // sheets: a workbook's shared texts and merged cells are read once where it has one sheet.
    if (const WorkbookReader* workbook = m_file->workbook()) {
        m_sheets = workbook->sheets();
        if (options.sheet.isEmpty() && m_sheets.size() > 1) {
            // Every sheet looked into: the data may be behind an instructions sheet, and a
            // second sheet of data is never left out unsaid.
            QString firstWithValues;
            for (const QString& each : std::as_const(m_sheets)) {
                switch (sheetHolds(path, each)) {
                case SheetHolds::Data:
                    m_dataSheets << each;
                    break;
                case SheetHolds::ValuesOnly:
                    m_sheetsWithoutHeader << each;
                    if (firstWithValues.isEmpty()) {
                        firstWithValues = each;
                    }
                    break;
                case SheetHolds::Nothing:
                    break;
                }
            }
            const QString sheet = !m_dataSheets.isEmpty()      ? m_dataSheets.front()
                                  : !firstWithValues.isEmpty() ? firstWithValues
                                                               : m_sheets.front();
            m_sheetChoiceNeeded = m_dataSheets.size() > 1;
            if (sheet != workbook->sheet()) {
                m_file = std::make_unique<File>(path, sheet);
            }
        }
        m_sheet = m_file->workbook()->sheet();
    }
    findHeader(options.headerLine);
    if (!m_sheet.isEmpty() && m_dataSheets.isEmpty() && m_headerFound) {
        m_dataSheets << m_sheet;
    }
    m_sheetsWithoutHeader.removeAll(m_sheet);
}

ImportSource::~ImportSource() = default;

// Rows with values are read until one names at least two fields, or one field when none among
// the first kHeaderSearchRows does; with neither, the first is the header. The rows read past
// it are given again by next().
void ImportSource::findHeader(qint64 headerLine)
{
    std::vector<Row> read;
    std::optional<std::size_t> header;
    if (headerLine > 0) {
        while (std::optional<Row> row = m_file->next()) {
            if (row->record.line > headerLine) {
                break;
            }
            read.push_back(std::move(*row));
            if (read.back().record.line == headerLine) {
                header = read.size() - 1;
                break;
            }
        }
        if (!header) {
            throw csv::ParseError(
                headerLine, ToolText::tr("the header row %1 holds no titles").arg(headerLine));
        }
        m_headerFound = true;
    } else {
        std::optional<std::size_t> namingOne;
        while (read.size() < static_cast<std::size_t>(kHeaderSearchRows)) {
            std::optional<Row> row = m_file->next();
            if (!row) {
                break;
            }
            read.push_back(std::move(*row));
            const int named = record::headerFieldCount(read.back().record.fields);
            if (named >= 2) {
                header = read.size() - 1;
                break;
            }
            if (named == 1 && !namingOne) {
                namingOne = read.size() - 1;
            }
        }
        if (read.empty()) {
            throw csv::ParseError(1, ToolText::tr("there is no header line"));
        }
        if (!header) {
            header = namingOne;
        }
        m_headerFound = header.has_value();
        if (!header) {
            header = 0;
        }
    }
    for (std::size_t i = 0; i < *header; ++i) {
        if (m_rowsAbove.size() < kHeaderSearchRows) {
            m_rowsAbove.append(std::move(read[i].record));
        }
    }
    m_header = std::move(read[*header].record);
    if (!m_file->isCsv()) {
        m_header.fields.resize(titledWidth(m_header.fields));
    }
    m_ahead.assign(std::make_move_iterator(read.begin() + static_cast<std::ptrdiff_t>(*header) + 1),
                   std::make_move_iterator(read.end()));
}

std::optional<ImportSource::Row> ImportSource::nextRow()
{
    if (m_aheadAt < m_ahead.size()) {
        Row row = std::move(m_ahead[m_aheadAt++]);
        if (m_aheadAt == m_ahead.size()) {
            m_ahead.clear();
            m_aheadAt = 0;
        }
        return row;
    }
    return m_file->next();
}

std::optional<csv::Record> ImportSource::next()
{
    std::optional<Row> row = nextRow();
    if (!row) {
        m_last.reset();
        return std::nullopt;
    }
    if (!m_file->isCsv()) {
        // A sheet has no empty cells to count: its rows are as wide as the header, unless a
        // value lies beyond the header's last title.
        const qsizetype headerWidth = m_header.fields.size();
        QStringList& cells = row->record.fields;
        qsizetype width = cells.size();
        while (width > headerWidth && cells[width - 1].isEmpty()) {
            --width;
        }
        cells.resize(std::max(width, headerWidth));
    }
    csv::Record record = row->record;
    if (m_last) {
        *m_last = std::move(*row);
    } else {
        m_last = std::make_unique<Row>(std::move(*row));
    }
    return record;
}

bool ImportSource::rowHidden() const
{
    return m_last && m_last->hidden;
}

const QList<CellFault>& ImportSource::cellFaults() const
{
    static const QList<CellFault> none;
    return m_last ? m_last->faults : none;
}

bool ImportSource::isCsv() const
{
    return m_file->isCsv();
}

ColumnFields ImportSource::matchedFields(const std::function<void(const QString&)>& warn) const
{
    for (const QString& other : m_sheetsWithoutHeader) {
        warn(ToolText::tr("sheet \"%1\" is not read: none of its first %2 rows with values "
                          "names a field")
                 .arg(shownText(other))
                 .arg(kHeaderSearchRows));
    }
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

QString noteLines(const csv::Record& header, const std::vector<qsizetype>& columns,
                  const QStringList& values)
{
    QStringList lines;
    for (const qsizetype column : columns) {
        if (column < 0 || column >= values.size()) {
            continue;
        }
        const QString value = csv::unguard(values[column]).trimmed();
        if (value.isEmpty()) {
            continue;
        }
        const QString title =
            column < header.fields.size() ? header.fields[column].trimmed() : QString();
        lines << (title.isEmpty() ? value : title + QStringLiteral(": ") + value);
    }
    return record::memoText(lines.join(QStringLiteral("\r\n")));
}

ImportSurvey::ImportSurvey(const QString& path, int keptRows, Progress* progress,
                           const ImportOptions& options)
{
    try {
        ImportSource source(path, options);
        m_header = source.header();
        m_headerFound = source.headerFound();
        m_rowsAbove = source.rowsAbove();
        m_sheet = source.sheet();
        m_sheets = source.sheets();
        m_dataSheets = source.dataSheets();
        m_sheetsWithoutHeader = source.sheetsWithoutHeader();
        m_sheetChoiceNeeded = source.sheetChoiceNeeded();
        const qsizetype width = m_header.fields.size();
        m_oneLineFaults.resize(static_cast<std::size_t>(width));
        m_emptyLines.resize(static_cast<std::size_t>(width));
        m_lostCells.resize(static_cast<std::size_t>(width));
        const bool fromCsv = source.isCsv();
        m_fromCsv = fromCsv;
        advance(progress, 0, 0);
        while (std::optional<csv::Record> row = source.next()) {
            ++m_rowCount;
            if (source.rowHidden()) {
                m_hiddenRows.append(row->line);
            }
            for (const CellFault& fault : source.cellFaults()) {
                if (fault.column >= 1 && fault.column <= width) {
                    m_lostCells[static_cast<std::size_t>(fault.column - 1)].push_back(
                        {row->line, fault});
                }
            }
            if (row->fields.size() != width) {
                // A row of another width has that problem only, whatever its fields.
                m_widthFaults.append(
                    record::rowProblems(row->fields, row->line, fromCsv, ColumnFields(width))
                        .front());
            } else {
                qint64 line = row->line;
                for (qsizetype column = 0; column < width; ++column) {
                    const QString& field = row->fields[column];
                    const qsizetype lineBreaks = record::lineBreakCount(field);
                    const qint64 valueLine = std::exchange(line, line + (fromCsv ? lineBreaks : 0));
                    if (field.isEmpty() || (field.front().isSpace() && field.trimmed().isEmpty())) {
                        m_emptyLines[static_cast<std::size_t>(column)].push_back(row->line);
                    }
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

QList<UnknownColumn> ImportSurvey::unknownColumns() const
{
    QList<UnknownColumn> unknown;
    const ColumnFields fields = suggestedFields();
    for (std::size_t column = 0; column < fields.size(); ++column) {
        if (!fields[column]) {
            unknown.append({static_cast<qsizetype>(column),
                            m_header.fields[static_cast<qsizetype>(column)].trimmed()});
        }
    }
    return unknown;
}

ImportSurvey::Problems ImportSurvey::problemsUnder(const ColumnFields& fields, qsizetype most,
                                                   const ImportFixUps& fixUps) const
{
    // Told before the other problems of their row: a value lost is why a name is empty.
    QList<RowProblem> lost;
    QList<record::RowProblem> found = m_widthFaults;
    for (std::size_t column = 0; column < std::min(fields.size(), m_oneLineFaults.size());
         ++column) {
        if (!fields[column]) {
            continue;
        }
        const int position = *fields[column];
        for (const LostCell& cell : m_lostCells[column]) {
            lost.append({cell.line, cellFaultText(cell.fault, cell.line)});
        }
        if (position == 0) {
            for (const qint64 line : m_emptyLines[column]) {
                found.append({record::RowProblem::NoName, line, 0});
            }
        }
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
    const auto byLine = [](const auto& a, const auto& b) { return a.line < b.line; };
    std::stable_sort(found.begin(), found.end(), byLine);
    std::stable_sort(lost.begin(), lost.end(), byLine);
    Problems problems;
    problems.count = found.size() + lost.size();
    // The two lists merged by line, the lost cells first within a line.
    qsizetype a = 0;
    qsizetype b = 0;
    while (problems.first.size() < most && (a < lost.size() || b < found.size())) {
        if (b >= found.size() || (a < lost.size() && lost[a].line <= found[b].line)) {
            problems.first.append(lost[a++]);
        } else {
            const record::RowProblem& each = found[b++];
            problems.first.append(
                {each.line, rowProblemText(each, m_header.fields.size(), m_fromCsv)});
        }
    }
    return problems;
}

DuplicateRows registryDuplicates(const QString& tablePath, const QString& path,
                                 const ColumnFields& fields, const ImportFixUps& fixUps,
                                 qsizetype most, Progress* progress, const ImportOptions& options)
{
    DuplicateRows found;
    try {
        TableSnapshot snapshot(tablePath);
        advance(progress, 0, 0);
        const RegistryMatches held(snapshot.db());
        ImportSource source(path, options);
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

qint64 importCsv(const QString& tablePath, const QString& csvPath,
                 const std::function<void(const QString&)>& warn, const ImportFixUps& fixUps,
                 const ImportOptions& options)
{
    return importWith(
        tablePath, csvPath, options,
        [&warn](const ImportSource& source) { return source.matchedFields(warn); },
        /*named=*/true, nullptr, 0, fixUps, nullptr, 0);
}

qint64 importRecords(const QString& tablePath, const QString& path, const ColumnFields& fields,
                     Progress* progress, qint64 expectedRows, const ImportFixUps& fixUps,
                     DuplicateRows* skipped, qsizetype most, const ImportOptions& options)
{
    return importWith(
        tablePath, path, options,
        [&fields](const ImportSource& source) {
            checkFields(source.header(), fields);
            return fields;
        },
        /*named=*/false, progress, expectedRows, fixUps, skipped, most);
}

} // namespace registry
