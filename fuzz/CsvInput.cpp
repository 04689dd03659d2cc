#include "CsvInput.h"

#include "Csv.h"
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
    for (const csv::Record& record : records) {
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
