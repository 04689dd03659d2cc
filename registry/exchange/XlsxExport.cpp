#include "registry/exchange/XlsxExport.h"

#include "registry/core/OutputFile.h"
#include "registry/core/Progress.h"
#include "registry/core/Registry.h"
#include "registry/core/ToolText.h"
#include "registry/exchange/Csv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <xlsxwriter.h>

namespace registry {

namespace {

// Column widths, in characters of the default font: no narrower than the header, no wider
// than this, so that long notes wrap in a column that fits on a screen.
constexpr int kMaxColumnWidth = 60;

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Whether text holds "_xHHHH_" at i.
bool escapeAt(QStringView text, qsizetype i)
{
    if (i + 7 > text.size() || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_') {
        return false;
    }
    return std::all_of(text.begin() + i + 2, text.begin() + i + 6, isHexDigit);
}

// The characters of the longest line of text.
int longestLine(QStringView text)
{
    qsizetype longest = 0;
    for (const QStringView line : text.tokenize(u'\n')) {
        for (const QStringView part : line.tokenize(u'\r')) {
            longest = std::max(longest, record::characterCount(part));
        }
    }
    return static_cast<int>(std::min<qsizetype>(longest, kMaxColumnWidth));
}

struct WorkbookFree
{
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};

// value as an XLSX text stores it: "_xHHHH_" escapes, which spreadsheets decode, stand for the
// characters XML cannot hold, and a literal "_xHHHH_" is escaped so that it reads as itself.
QString xlsxText(QStringView value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            text += c;
            text += value[++i];
            continue;
        }
        // The writer escapes the other control characters; these it cannot pass or leaves as
        // XML refuses them. An underscore that begins what reads as an escape is escaped itself.
        if (c.isNull() || c.isSurrogate() || c.unicode() >= 0xFFFE || escapeAt(value, i)) {
            text += QLatin1String("_x") +
                    QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0') + u'_';
        } else {
            text += c;
        }
    }
    return text;
}

} // namespace

void exportXlsx(const QString& tablePath, ColumnHeader header, OutputFile& out, Progress* progress)
{
    const auto fail = [&](const QString& reason) {
        throw RegistryError(ToolText::tr("cannot export %1 to XLSX: %2").arg(tablePath, reason));
    };
    const auto check = [&](lxw_error error) {
        if (error != LXW_NO_ERROR) {
            fail(QString::fromUtf8(lxw_strerror(error)));
        }
    };

    // The workbook is put together in a folder of its own, beside the output when there is
    // one (a large table need not fit in a small temporary folder), then copied to out.
    const QString beside =
        out.path().isEmpty() ? QDir::tempPath() : QFileInfo(out.path()).absolutePath();
    QTemporaryDir work(beside + QStringLiteral("/.lorven-xlsx-XXXXXX"));
    if (!work.isValid()) {
        fail(ToolText::tr("cannot make a temporary folder in %1: %2")
                 .arg(QDir::toNativeSeparators(beside), work.errorString()));
    }
    const QString bookPath = work.filePath(QStringLiteral("book.xlsx"));
    const QByteArray bookName = QFile::encodeName(bookPath);
    QByteArray tmpdir = QFile::encodeName(work.path());

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    options.use_zip64 = LXW_FALSE; // a large table fails clearly rather than upsetting readers
    std::unique_ptr<lxw_workbook, WorkbookFree> workbook(
        workbook_new_opt(bookName.constData(), &options));
    if (!workbook) {
        fail(ToolText::tr("the workbook cannot be started"));
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), "Организации");
    // Every cell is text ("@"), also the ones a user types later; at the top, so that a tall
    // memo does not push its record's name out of sight.
    const auto textFormat = [&] {
        lxw_format* format = workbook_add_format(workbook.get());
        format_set_num_format(format, "@");
        format_set_align(format, LXW_ALIGN_VERTICAL_TOP);
        return format;
    };
    lxw_format* headerFormat = textFormat();
    format_set_bold(headerFormat);
    lxw_format* lineFormat = textFormat();
    lxw_format* memoFormat = textFormat();
    format_set_text_wrap(memoFormat);
    if (!sheet || !headerFormat || !lineFormat || !memoFormat) {
        fail(ToolText::tr("the workbook cannot be started"));
    }

    std::array<int, kOrganizationFieldCount> widths{};
    for (int position = 0; position < kOrganizationFieldCount; ++position) {
        const QString title = columnHeader(position, header);
        widths[position] = longestLine(title);
        check(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(position),
                                     title.toUtf8().constData(), headerFormat));
    }
    worksheet_freeze_panes(sheet, 1, 0);

    OrganizationPasses records(tablePath, RecordOrder::Table);
    const qint64 total = records.count();
    advance(progress, 0, total);
    lxw_row_t row = 0;
    records.read([&](const Organization& organization) {
        advance(progress, row + 1, total);
        if (++row == LXW_ROW_MAX) {
            fail(ToolText::tr("the table has more records than a worksheet holds (%1); export "
                              "it as CSV")
                     .arg(LXW_ROW_MAX - 1));
        }
        for (int position = 0; position < kOrganizationFieldCount; ++position) {
            const QString& value = organization.*kOrganizationFields[position];
            if (value.isEmpty()) {
                continue;
            }
            if (value.size() > kXlsxCellLength) {
                fail(ToolText::tr("record %1 \"%2\": its %3 has %4 characters, more than a "
                                  "spreadsheet cell holds (%5); export it as CSV")
                         .arg(QString::number(row), organization.Name, record::fieldName(position),
                              QString::number(value.size()), QString::number(kXlsxCellLength)));
            }
            widths[position] = std::max(widths[position], longestLine(value));
            // A line break inside a cell is an LF, as spreadsheets write it: the CR of the
            // stored CR LF would otherwise go in as the escape "_x000D_", which other readers
            // show literally. Import makes it CR LF again.
            const QString text = csv::guardedForWorkbook(
                record::isMemo(position)
                    ? QString(value).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                    : value);
            check(worksheet_write_string(sheet, row, static_cast<lxw_col_t>(position),
                                         xlsxText(text).toUtf8().constData(),
                                         record::isMemo(position) ? memoFormat : lineFormat));
        }
    });
    for (int position = 0; position < kOrganizationFieldCount; ++position) {
        const auto column = static_cast<lxw_col_t>(position);
        check(worksheet_set_column(sheet, column, column,
                                   std::min(widths[position] + 2, kMaxColumnWidth),
                                   record::isMemo(position) ? memoFormat : lineFormat));
    }
    // Closing writes the files: where they fail, the system's reason ("No space left on
    // device"), which the writer's own text only calls a zip or file error.
    errno = 0;
    if (const lxw_error closed = workbook_close(workbook.release()); closed != LXW_NO_ERROR) {
        const int code = errno;
        fail(code != 0 ? QString::fromLocal8Bit(std::strerror(code))
                       : QString::fromUtf8(lxw_strerror(closed)));
    }

    QFile book(bookPath);
    if (!book.open(QIODevice::ReadOnly)) {
        fail(book.errorString());
    }
    while (!book.atEnd()) {
        const QByteArray piece = book.read(64 * 1024);
        if (book.error() != QFileDevice::NoError) {
            fail(book.errorString());
        }
        out.write(piece);
    }
}

} // namespace registry
