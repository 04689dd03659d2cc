#include "registry/exchange/CsvTransfer.h"

#include "registry/core/Organization.h"
#include "registry/core/OutputFile.h"
#include "registry/core/Progress.h"
#include "registry/core/Registry.h"
#include "registry/core/TextEncoding.h"
#include "registry/core/ToolText.h"
#include "registry/exchange/Csv.h"

#include <array>
#include <optional>

namespace registry {

namespace {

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
                .arg(record::fieldName(position), codePointAt(value, at));
        }
    }
    return QString();
}

} // namespace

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
        qint64 recordNumber = 0;
        records.read([&](const Organization& organization) {
            advance(progress, ++done, total);
            ++recordNumber;
            for (int position = 0; position < kOrganizationFieldCount; ++position) {
                scratch.clear();
                if (textencoding::appendWindows1251(organization.*kOrganizationFields[position],
                                                    scratch) >= 0) {
                    throw RegistryError(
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

} // namespace registry
