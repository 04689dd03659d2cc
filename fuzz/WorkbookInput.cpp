#include "fuzz/WorkbookInput.h"

#include "registry/core/Registry.h"
#include "registry/exchange/ImportSource.h"
#include "registry/exchange/WorkbookReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <minizip/zip.h>
#include <optional>
#include <stdexcept>

namespace {

QTemporaryDir& workDir()
{
    // In memory where there is a file system there: every import commits durably.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/lorven-fuzz-XXXXXX")
                                 : QDir::temp().filePath(QStringLiteral("lorven-fuzz-XXXXXX")));
    return dir;
}

// Writes the parts laid out as "@@NAME\n" and content as a zip archive at path.
void writeParts(QByteArrayView bytes, const QString& path)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip) {
        throw std::runtime_error("cannot make the archive");
    }
    bool written = true;
    for (qsizetype at = 2; at <= bytes.size() && written;) {
        qsizetype end = QByteArrayView(bytes).indexOf(QByteArrayView("\n@@"), at);
        end = end < 0 ? bytes.size() : end;
        const QByteArrayView part = bytes.sliced(at, end - at);
        const qsizetype nameEnd = std::max<qsizetype>(part.indexOf('\n'), 0);
        const QByteArray name = part.first(nameEnd).toByteArray();
        const QByteArrayView content = part.sliced(std::min(nameEnd + 1, part.size()));
        const zip_fileinfo info{};
        written = zipOpenNewFileInZip64(zip, name.constData(), &info, nullptr, 0, nullptr, 0,
                                        nullptr, Z_DEFLATED, 1, 1) == ZIP_OK &&
                  zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())) ==
                      ZIP_OK &&
                  zipCloseFileInZip(zip) == ZIP_OK;
        at = end + 3;
    }
    if (zipClose(zip, nullptr) != ZIP_OK || !written) {
        throw std::runtime_error("cannot write the archive");
    }
}

void writeFile(QByteArrayView bytes, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), bytes.size()) != bytes.size()) {
        throw std::runtime_error("cannot write the workbook");
    }
}

} // namespace

void walkWorkbook(QByteArrayView bytes)
{
    QTemporaryDir& dir = workDir();
    const QString workbook = dir.filePath(QStringLiteral("in.xlsx"));
    const QString empty = dir.filePath(QStringLiteral("empty.db"));
    const QString table = dir.filePath(QStringLiteral("table.db"));
    if (!QFile::exists(empty)) {
        registry::create(empty, 0, 1);
    }
    QFile::remove(workbook);
    QFile::remove(table);
    if (bytes.startsWith("@@")) {
        writeParts(bytes, workbook);
    } else {
        writeFile(bytes, workbook);
    }

    std::optional<registry::ImportSurvey> survey;
    try {
        survey.emplace(workbook, 20);
    } catch (const registry::RegistryError&) {
    }

    // The reader's rows of the sheet the survey read (the first when it read none) that are not
    // blank, the header and the rows above it among them.
    std::optional<qint64> rows;
    qsizetype sheets = 0;
    try {
        registry::WorkbookReader reader(workbook, survey ? survey->sheet() : QString());
        sheets = reader.sheets().size();
        qint64 count = 0;
        while (const std::optional<csv::Record> row = reader.next()) {
            count += std::any_of(row->fields.begin(), row->fields.end(),
                                 [](const QString& field) { return !field.trimmed().isEmpty(); });
        }
        rows = count;
    } catch (const registry::RegistryError&) {
    } catch (const csv::ParseError& error) {
        if (error.line() < 1) {
            throw std::logic_error("a fault of the sheet before its first row");
        }
    }

    // A workbook of several sheets is looked into whole, so another sheet may refuse it.
    if ((survey.has_value() || sheets <= 1) &&
        survey.has_value() != (rows.has_value() && *rows > 0)) {
        throw std::logic_error("the survey and the reader disagree whether the file is read");
    }
    if (!survey) {
        return;
    }
    if (survey->rowCount() + survey->rowsAbove().size() != *rows - 1) {
        throw std::logic_error("the survey counts other rows than the reader gives");
    }

    const registry::ColumnFields fields = survey->suggestedFields();
    // The name is what every record must have; the first sheet of several with data is
    // surveyed but not loaded until one is chosen.
    const bool anyField = std::any_of(fields.begin(), fields.end(),
                                      [](const std::optional<int>& field) { return field == 0; }) &&
                          !survey->sheetChoiceNeeded();
    const bool clean = survey->problemsUnder(fields, 1).count == 0;
    if (!QFile::copy(empty, table)) {
        throw std::runtime_error("cannot prepare the import");
    }
    std::optional<qint64> imported;
    try {
        imported = registry::importRecords(table, workbook, fields, nullptr, survey->rowCount());
    } catch (const registry::RegistryError&) {
    }
    if (imported.has_value() != (anyField && clean)) {
        throw std::logic_error(imported ? "import took rows the survey finds a problem in"
                                        : "import refused a file the survey finds no problem in");
    }
    if (imported && *imported != survey->rowCount()) {
        throw std::logic_error("import took another number of rows than the survey counts");
    }
}
