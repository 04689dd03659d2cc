#include "fuzz/ToolInput.h"

#include "registry/core/Organization.h"
#include "registry/core/OutputFile.h"
#include "registry/core/Registry.h"
#include "registry/duplicates/Duplicates.h"
#include "registry/exchange/CsvTransfer.h"
#include "registry/exchange/XlsxExport.h"
#include "registry/find/Find.h"
#include "registry/print/RegistryPdf.h"
#include "registry/safety/Check.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <stdexcept>

namespace {

void answered(const std::function<void()>& command)
{
    try {
        command();
    } catch (const registry::RegistryError&) {
        // The tool's answer to the file: expected.
    }
}

} // namespace

void runReadingCommands(QByteArrayView bytes)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary directory");
    const QString table = dir.filePath(QStringLiteral("table.db"));
    const QString out = dir.filePath(QStringLiteral("out"));
    {
        QFile file(table);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(bytes.data(), bytes.size()) != bytes.size())
            throw std::runtime_error("cannot write the table file");
    }
    const auto toFile = [&](const std::function<void(registry::OutputFile&)>& write) {
        answered([&] {
            registry::OutputFile file(out, table);
            write(file);
            file.commit();
        });
    };
    toFile([&](registry::OutputFile& file) { registry::print(table, file); });
    for (const registry::CsvEncoding encoding :
         {registry::CsvEncoding::Utf8, registry::CsvEncoding::Windows1251}) {
        registry::CsvOptions options;
        options.encoding = encoding;
        toFile([&](registry::OutputFile& file) { registry::exportCsv(table, options, file); });
    }
    toFile([&](registry::OutputFile& file) {
        registry::exportXlsx(table, ColumnHeader::Russian, file);
    });
    answered([&] {
        // A word, a legal form with quotes, and a telephone's digits.
        registry::findOrganizations(
            table, {QStringLiteral("а"), QStringLiteral("«ООО»"), QStringLiteral("8 (800)")},
            [](qint64 number, const Organization&) {
                if (number < 1)
                    throw std::logic_error("find gave a record number below 1");
            });
    });
    answered([&] {
        for (const QString& finding : registry::check(table)) {
            if (finding.isEmpty())
                throw std::logic_error("check gave an empty finding");
        }
    });
    answered([&] {
        registry::writePdf(table, out, registry::PdfLayout::List, registry::RecordOrder::Name);
    });
    answered([&] {
        // A requisite typed whole: the requisites' reader runs over every Rek.
        registry::findOrganizations(table, {QStringLiteral("7707083893")},
                                    [](qint64, const Organization&) {});
    });
    answered([&] {
        registry::findDuplicates(table, [](const registry::DuplicateGroup& group) {
            if (group.records.size() < 2 || group.why.empty())
                throw std::logic_error("duplicates gave a group without a pair or a reason");
            for (std::size_t i = 1; i < group.records.size(); ++i) {
                if (group.records[i].recordNumber <= group.records[i - 1].recordNumber)
                    throw std::logic_error("duplicates gave a group out of table order");
            }
        });
    });
}
