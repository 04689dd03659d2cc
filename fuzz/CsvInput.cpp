#include "fuzz/CsvInput.h"

#include "registry/core/Registry.h"
#include "registry/core/TextEncoding.h"
#include "registry/exchange/Csv.h"
#include "registry/exchange/CsvTransfer.h"
#include "registry/exchange/ImportSource.h"
#include "store/RecordRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

// Imports bytes as a CSV file into an empty table file, as lorven-table import does: the file
// read in pieces of 64 KiB, decoded and split into records as it streams. Returns the number
// of records imported, or nothing when import refused the file.
std::optional<qint64> imported(QByteArrayView bytes)
{
    // In memory where there is a file system there: every import commits durably.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/lorven-fuzz-XXXXXX")
                                 : QDir::temp().filePath(QStringLiteral("lorven-fuzz-XXXXXX")));
    const QString empty = dir.filePath(QStringLiteral("empty.db"));
    const QString table = dir.filePath(QStringLiteral("table.db"));
    const QString csv = dir.filePath(QStringLiteral("in.csv"));
    if (!QFile::exists(empty))
        registry::create(empty, 0, 1);
    QFile::remove(table);
    QFile file(csv);
    if (!QFile::copy(empty, table) || !file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), bytes.size()) != bytes.size())
        throw std::runtime_error("cannot prepare the import");
    file.close();
    try {
        return registry::importCsv(table, csv, [](const QString&) {});
    } catch (const registry::RegistryError&) {
        return std::nullopt; // import's answer to the file
    }
}

} // namespace

void walkCsvText(QByteArrayView bytes)
{
    // What the streaming import makes of the file must agree with the whole file parsed at
    // once: it takes no file the whole parse refuses, and as many records as that finds.
    const std::optional<qint64> importedCount = imported(bytes);
    const textencoding::Decoded decoded = textencoding::decodeDetected(bytes);
    if (decoded.faultAt >= 0) {
        if (decoded.faultAt >= bytes.size())
            throw std::logic_error("a decoding fault beyond the end of the file");
        if (importedCount)
            throw std::logic_error("import took a file with a decoding fault");
        return;
    }
    const QChar delimiter = csv::detectDelimiter(decoded.text);
    std::vector<csv::Record> records;
    try {
        records = csv::parse(decoded.text, delimiter);
    } catch (const csv::ParseError& error) {
        if (error.line() < 1)
            throw std::logic_error("a parse error before the first line");
        if (importedCount)
            throw std::logic_error("import took a file the whole parse refuses");
        return;
    }
    // Import takes the records below the header, which it finds among the first ones that are
    // not blank (the first naming two fields, else one), and leaves blank ones out.
    qint64 below = 0;
    std::optional<qint64> header;
    std::optional<qint64> namingOne;
    for (const csv::Record& record : records) {
        const bool blank =
            std::all_of(record.fields.begin(), record.fields.end(),
                        [](const QString& field) { return field.trimmed().isEmpty(); });
        if (blank)
            continue;
        if (!header && below < registry::kHeaderSearchRows) {
            const int named = record::headerFieldCount(record.fields);
            if (named >= 2)
                header = below;
            else if (named == 1 && !namingOne)
                namingOne = below;
        }
        ++below;
    }
    const qint64 headerAt = header ? *header : namingOne.value_or(0);
    if (importedCount && (below == 0 || *importedCount != below - headerAt - 1))
        throw std::logic_error("import read another number of records than the whole parse");
    if (!records.empty()) {
        for (const QString& title : records.front().fields) {
            const std::optional<int> field = record::fieldNamedBy(title);
            if (field && (*field < 0 || *field >= kOrganizationFieldCount))
                throw std::logic_error("a header names a field that does not exist");
        }
    }
    for (const csv::Record& record : records) {
        for (const QString& field : record.fields) {
            // As import stores a memo: every line break CR LF, as many as there were.
            const QString memo = record::memoText(field);
            if (record::lineBreakCount(memo) != record::lineBreakCount(field) ||
                memo.count(u'\r') != memo.count(QLatin1String("\r\n")) ||
                memo.count(u'\n') != memo.count(QLatin1String("\r\n")))
                throw std::logic_error("a memo's line breaks are not made CR LF one for one");
        }
        // The value each field stands for, written back as export writes it.
        QStringList values;
        QString line;
        for (const QString& field : record.fields) {
            if (!values.isEmpty())
                line += delimiter;
            values << csv::unguard(field);
            csv::appendField(line, values.constLast(), delimiter);
        }
        if (line.isEmpty())
            continue; // one empty value: export never writes a record of one field
        line += QStringLiteral("\r\n");
        const std::vector<csv::Record> again = csv::parse(line, delimiter);
        QStringList valuesAgain;
        if (again.size() == 1) {
            for (const QString& field : again.front().fields)
                valuesAgain << csv::unguard(field);
        }
        if (valuesAgain != values)
            throw std::logic_error("a record does not come back through the writer");
    }
}
