#include "CsvTransfer.h"

#include "Csv.h"
#include "Organization.h"
#include "OutputFile.h"
#include "Progress.h"
#include "RowidMark.h"
#include "TableOpen.h"
#include "TableOpener.h"
#include "TableTool.h"
#include "TextEncoding.h"
#include "ToolText.h"
#include "WorkbookReader.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <array>
#include <optional>
#include <utility>

namespace tabletool {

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

// "U+1F600" for the character that begins at index in text.
QString codePointAt(QStringView text, qsizetype index)
{
    char32_t code = text[index].unicode();
    if (text[index].isHighSurrogate() && index + 1 < text.size() &&
        text[index + 1].isLowSurrogate()) {
        code = QChar::surrogateToUcs4(text[index], text[index + 1]);
    }
    return QStringLiteral("U+%1").arg(static_cast<uint>(code), 4, 16, QChar(u'0')).toUpper();
}

// Names the field and the character of a record that windows-1251 cannot hold.
QString windows1251Fault(const Organization& organization)
{
    QByteArray scratch;
    for (int position = 0; position < kOrganizationFieldCount; ++position) {
        const QString& value = organization.*kOrganizationFields[position];
        if (const qsizetype at = textencoding::appendWindows1251(value, scratch); at >= 0) {
            return ToolText::tr("its %1 holds %2, which windows-1251 cannot hold")
                .arg(QLatin1String(kOrganizationColumns[position]), codePointAt(value, at));
        }
    }
    return QString();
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

// A header as fieldNamedBy compares it.
QString headerKey(QStringView header)
{
    QString key;
    for (const QChar c : header) {
        if (!c.isSpace() && c != u'№') {
            key += c;
        }
    }
    if (key.endsWith(u':')) {
        key.chop(1);
    }
    return key.toCaseFolded();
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
                     .arg(name, columnList()));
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
            throw TableToolError(ToolText::tr("cannot read %1: it is not a regular file; give "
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
        throw TableToolError(ToolText::tr("cannot read %1: %2").arg(m_path, m_file.errorString()));
    }

    // Standard input is read once, whole, into a private file, which is then read as any other.
    void keepStandardInput()
    {
        const auto failWith = [&](const QString& reason) {
            throw TableToolError(ToolText::tr("cannot read %1: %2").arg(m_path, reason));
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

    // Text from the start up to the end of the first line, or all of it.
    QString firstLine()
    {
        m_decoder.emplace(m_detector);
        QString start;
        while (!m_file.atEnd() && !start.contains(u'\n') && !start.contains(u'\r'))
            start += m_decoder->decode(read());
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

// The rows of the file to import: a workbook's first sheet (XLSX, ODS) or a CSV file's records.
class ImportFile
{
public:
    explicit ImportFile(const QString& path)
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

// The organization a record of the CSV file gives, its columns fed to fields by positions. A
// workbook's row (fromCsv false) has exact values, nothing to unguard, and one line.
Organization organizationOf(const csv::Record& record,
                            const std::vector<std::optional<int>>& positions, bool fromCsv)
{
    if (record.fields.size() != static_cast<qsizetype>(positions.size())) {
        throw csv::ParseError(record.line, ToolText::tr("%1 field(s) where the header has %2")
                                               .arg(record.fields.size())
                                               .arg(positions.size()));
    }
    Organization organization;
    int line = record.line; // where the field begins
    for (std::size_t column = 0; column < positions.size(); ++column) {
        const QString& field = record.fields[static_cast<qsizetype>(column)];
        const qsizetype lineBreaks = csv::lineBreakCount(field);
        const int fieldLine =
            std::exchange(line, line + (fromCsv ? static_cast<int>(lineBreaks) : 0));
        if (!positions[column]) {
            continue;
        }
        const int position = *positions[column];
        const QLatin1String name(kOrganizationColumns[position]);
        QString value = fromCsv ? csv::unguard(field) : field;
        if (isMemoField(position)) {
            value = csv::withCrLf(value);
        } else if (lineBreaks > 0) {
            throw csv::ParseError(
                fieldLine, ToolText::tr("%1 holds a line break; only Rek and Prim may").arg(name));
        } else if (characterCount(value) > kStringFieldLength) {
            throw csv::ParseError(record.line,
                                  ToolText::tr("%1 has %2 characters; the table holds at most %3")
                                      .arg(name)
                                      .arg(characterCount(value))
                                      .arg(kStringFieldLength));
        }
        organization.*kOrganizationFields[position] = std::move(value);
    }
    return organization;
}

} // namespace

std::optional<int> fieldNamedBy(QStringView header)
{
    // The captions are the main window's, as it shows them, misspelling included.
    static constexpr std::array<const char16_t*, kOrganizationFieldCount> kCaptions{
        u"Назнание фирмы:", u"Адрес:", u"Реквизиты:", u"Телефон №1", u"Телефон №2", u"Примечания:"};
    const QString key = headerKey(header);
    for (int position = 0; position < kOrganizationFieldCount; ++position) {
        if (key == headerKey(QString::fromLatin1(kOrganizationColumns[position])) ||
            key == headerKey(QString::fromUtf16(kOrganizationTitles[position])) ||
            key == headerKey(QString::fromUtf16(kCaptions[position]))) {
            return position;
        }
    }
    return std::nullopt;
}

void exportCsv(const QString& tablePath, const CsvOptions& options, OutputFile& out,
               Progress* progress)
{
    const bool utf8 = options.encoding == CsvEncoding::Utf8;
    OrganizationPasses records(tablePath, RecordOrder::Table);
    // windows-1251 reads the records twice: once to check them, once to write them.
    const qint64 total = records.count() * (utf8 ? 1 : 2);
    qint64 done = 0;
    advance(progress, done, total);
    if (!utf8) {
        // Standard output cannot take back what it was given, so the check comes first.
        QByteArray scratch;
        int recordNumber = 0;
        records.read([&](const Organization& organization) {
            advance(progress, ++done, total);
            ++recordNumber;
            for (int position = 0; position < kOrganizationFieldCount; ++position) {
                scratch.clear();
                if (textencoding::appendWindows1251(organization.*kOrganizationFields[position],
                                                    scratch) >= 0) {
                    throw TableToolError(
                        ToolText::tr("cannot export %1 in windows-1251: record %2 \"%3\": %4. "
                                     "Export it in UTF-8.")
                            .arg(tablePath, QString::number(recordNumber), organization.Name,
                                 windows1251Fault(organization)));
                }
            }
        });
    }

    constexpr qsizetype kChunkBytes = 64 * 1024;
    QByteArray chunk = utf8 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    QString line;
    const auto endLine = [&] {
        line += QLatin1String("\r\n");
        if (utf8) {
            chunk += line.toUtf8();
        } else {
            textencoding::appendWindows1251(line, chunk); // checked above
        }
        line.clear();
        if (chunk.size() >= kChunkBytes) {
            out.write(chunk);
            chunk.clear();
        }
    };

    for (int position = 0; position < kOrganizationFieldCount; ++position) {
        if (position > 0) {
            line += options.delimiter;
        }
        line += columnHeader(position, options.header);
    }
    endLine();
    records.read([&](const Organization& organization) {
        advance(progress, ++done, total);
        for (int position = 0; position < kOrganizationFieldCount; ++position) {
            if (position > 0) {
                line += options.delimiter;
            }
            csv::appendField(line, organization.*kOrganizationFields[position], options.delimiter);
        }
        endLine();
    });
    out.write(chunk);
}

int importCsv(const QString& tablePath, const QString& csvPath,
              const std::function<void(const QString&)>& warn)
{
    try {
        const std::unique_ptr<SQLite::Database> table = openTable(tablePath);
        SQLite::Database& db = *table;
        // Pages the engine finds damaged would take the records in and lose them later.
        if (const std::string checked = db.execAndGet("PRAGMA quick_check(1)").getString();
            checked != "ok") {
            throw TableToolError(ToolText::tr("cannot import into %1: the table file is damaged "
                                              "(%2); restore it from a backup. Nothing was "
                                              "imported.")
                                     .arg(tablePath, QString::fromStdString(checked)
                                                         .split(u'\n', Qt::SkipEmptyParts)
                                                         .join(QStringLiteral("; "))));
        }
        std::optional<SQLite::Statement> insert;
        try {
            insert.emplace(db, kInsert);
        } catch (const SQLite::Exception& e) {
            // The schema is read: only a missing table or column fails here.
            throw TableToolError(ToolText::tr("%1 has no organization table \"table\" with the "
                                              "columns %2 (%3)")
                                     .arg(tablePath, columnList(), engineText(e)));
        }
        // Record by record into one transaction, which a fault anywhere rolls back.
        int count = 0;
        try {
            ImportFile csv(csvPath);
            const std::optional<csv::Record> header = csv.next();
            if (!header) {
                throw csv::ParseError(1, ToolText::tr("there is no header line"));
            }
            const std::vector<std::optional<int>> positions = mapHeader(*header, warn);
            SQLite::Transaction transaction(db);
            RowidMark rowids(db, QStringLiteral("\"table\""));
            while (const std::optional<csv::Record> record = csv.next()) {
                const Organization organization = organizationOf(*record, positions, csv.isCsv());
                for (int position = 0; position < kOrganizationFieldCount; ++position) {
                    insert->bind(position + 1,
                                 (organization.*kOrganizationFields[position]).toStdString());
                }
                insert->bind(kOrganizationFieldCount + 1, static_cast<std::int64_t>(rowids.take()));
                insert->exec();
                insert->reset();
                ++count;
            }
            rowids.store();
            transaction.commit();
        } catch (const csv::ParseError& e) {
            throw TableToolError(ToolText::tr("%1, line %2: %3. Nothing was imported.")
                                     .arg(csvPath, QString::number(e.line()), e.reason()));
        }
        return count;
    } catch (const SQLite::Exception& e) {
        throw TableToolError(ToolText::tr("cannot import into %1: %2. Nothing was imported.")
                                 .arg(tablePath, engineText(e)));
    }
}

} // namespace tabletool
