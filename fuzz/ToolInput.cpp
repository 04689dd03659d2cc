#include "ToolInput.h"

#include "Check.h"
#include "CsvTransfer.h"
#include "Find.h"
#include "Organization.h"
#include "OutputFile.h"
#include "RegistryPdf.h"
#include "TableTool.h"
#include "XlsxExport.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <stdexcept>

namespace {

void answered(const std::function<void()>& command)
{
    try {
        command();
    } catch (const tabletool::TableToolError&) {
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
    const auto toFile = [&](const std::function<void(tabletool::OutputFile&)>& write) {
        answered([&] {
            tabletool::OutputFile file(out, table);
            write(file);
            file.commit();
        });
    };
    toFile([&](tabletool::OutputFile& file) { tabletool::print(table, file); });
    for (const tabletool::CsvEncoding encoding :
         {tabletool::CsvEncoding::Utf8, tabletool::CsvEncoding::Windows1251}) {
        tabletool::CsvOptions options;
        options.encoding = encoding;
        toFile([&](tabletool::OutputFile& file) { tabletool::exportCsv(table, options, file); });
    }
    toFile([&](tabletool::OutputFile& file) {
        tabletool::exportXlsx(table, ColumnHeader::Russian, file);
    });
    answered([&] {
        // A word, a legal form with quotes, and a telephone's digits.
        tabletool::findOrganizations(
            table, {QStringLiteral("а"), QStringLiteral("«ООО»"), QStringLiteral("8 (800)")},
            [](qint64 number, const Organization&) {
                if (number < 1)
                    throw std::logic_error("find gave a record number below 1");
            });
    });
    answered([&] {
        for (const QString& finding : tabletool::check(table)) {
            if (finding.isEmpty())
                throw std::logic_error("check gave an empty finding");
        }
    });
    answered([&] {
        tabletool::writePdf(table, out, tabletool::PdfLayout::List, tabletool::RecordOrder::Name);
    });
}
