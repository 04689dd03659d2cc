#include "CsvInput.h"

#include "Csv.h"
#include "CsvTransfer.h"
#include "TextEncoding.h"

#include <stdexcept>

void walkCsvText(QByteArrayView bytes)
{
    const textencoding::Decoded decoded = textencoding::decodeDetected(bytes);
    if (decoded.faultAt >= 0) {
        if (decoded.faultAt >= bytes.size())
            throw std::logic_error("a decoding fault beyond the end of the file");
        return;
    }
    const QChar delimiter = csv::detectDelimiter(decoded.text);
    std::vector<csv::Record> records;
    try {
        records = csv::parse(decoded.text, delimiter);
    } catch (const csv::ParseError& error) {
        if (error.line() < 1)
            throw std::logic_error("a parse error before the first line");
        return;
    }
    if (!records.empty()) {
        for (const QString& title : records.front().fields) {
            const std::optional<int> field = tabletool::fieldNamedBy(title);
            if (field && (*field < 0 || *field >= kOrganizationFieldCount))
                throw std::logic_error("a header names a field that does not exist");
        }
    }
    for (const csv::Record& record : records) {
        for (const QString& field : record.fields) {
            // As import stores a memo: every line break CR LF, as many as there were.
            const QString memo = csv::withCrLf(field);
            if (csv::lineBreakCount(memo) != csv::lineBreakCount(field) ||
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
