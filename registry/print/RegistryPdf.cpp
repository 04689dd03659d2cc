#include "registry/print/RegistryPdf.h"

#include "registry/core/Organization.h"
#include "registry/core/OutputFile.h"
#include "registry/core/Progress.h"
#include "registry/core/Registry.h"
#include "registry/core/ToolText.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextLayout>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace registry {

namespace {

const QString kFamily = QStringLiteral("DejaVu Sans");
constexpr int kDotsPerInch = 720; // ten device units to the point
constexpr qreal kMarginMm = 15;
constexpr qreal kPoint = kDotsPerInch / 72.0;

// A printed document, so its captions are spelled right even where the main window's are not.
const QString kTitle = QStringLiteral("Реестр организаций");
// The list's column titles.
const QString kNameHead = QStringLiteral("Название фирмы");
const QString kAdressHead = QStringLiteral("Адрес");
const QString kTel1Head = QStringLiteral("Телефон 1");
const QString kTel2Head = QStringLiteral("Телефон 2");
// The captions beside a card's fields.
const QString kAdressCaption = QStringLiteral("Адрес:");
const QString kRekCaption = QStringLiteral("Реквизиты:");
const QString kTel1Caption = QStringLiteral("Телефон 1:");
const QString kTel2Caption = QStringLiteral("Телефон 2:");
const QString kPrimCaption = QStringLiteral("Примечания:");

QFont font(qreal points, bool bold = false)
{
    QFont result(kFamily);
    result.setPointSizeF(points);
    result.setBold(bold);
    return result;
}

// One text laid out in a column: stored line breaks (CR LF, LF, CR) break the line, long lines
// wrap at word boundaries or, for a word wider than the column, anywhere.
// Cells share their layout, so a text that repeats (a caption) is laid out once.
struct Cell
{
    qreal x;
    std::shared_ptr<QTextLayout> layout; // none for a cell of even lines only measured
    qreal height = 0;
    int lineCount = 0;
    qreal evenLine = 0; // the height of every line, the i-th at i * evenLine; 0: the layout's

    qreal lineTop(int i) const { return evenLine > 0 ? i * evenLine : layout->lineAt(i).y(); }
    qreal lineBottom(int i) const
    {
        if (evenLine > 0) {
            return (i + 1) * evenLine;
        }
        const QTextLine line = layout->lineAt(i);
        return line.y() + line.height();
    }
};
using Row = std::vector<Cell>;

qreal heightOf(const Row& row)
{
    qreal height = 0;
    for (const Cell& cell : row) {
        height = std::max(height, cell.height);
    }
    return height;
}

// Whether text holds a run without a space far longer than any line.
bool hasLongWord(QStringView text)
{
    constexpr qsizetype kLongWord = 1000;
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > kLongWord) {
            return true;
        }
    }
    return false;
}

// A font's line height and its characters' advances, which estimate the width of a text
// without shaping it. Most texts of the registry hold only characters whose shaped width is
// their advance but for kerning, so their lines can be broken from the estimate, and counting
// the pages then costs little beside laying them out.
class FontMeasure
{
public:
    FontMeasure(const QFont& font, QPaintDevice* device) : m_font(font), m_metrics(font, device)
    {
        QTextLayout layout(QStringLiteral("X"), font, device);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1000 * kPoint);
        m_lineHeight = line.height();
        layout.endLayout();
    }

    const QFont& font() const { return m_font; }
    qreal lineHeight() const { return m_lineHeight; }

    // The advance of c, or nothing when it might be shaped otherwise than its advance tells
    // (another script, a combining mark, a control or a character the font lacks, which
    // another font with other line heights would draw).
    std::optional<qreal> advance(QChar c)
    {
        const char16_t code = c.unicode();
        const bool plain = (code >= 0x20 && code < 0x300 && code != 0xAD) ||
                           (code >= 0x370 && code < 0x530) || (code >= 0x2010 && code <= 0x2026) ||
                           code == 0x2116;
        if (!plain) {
            return std::nullopt;
        }
        qreal& advance = m_advances[code];
        if (std::isnan(advance)) {
            advance = m_metrics.inFont(c) ? m_metrics.horizontalAdvance(c) : -1;
        }
        return advance < 0 ? std::nullopt : std::optional<qreal>(advance);
    }

private:
    QFont m_font;
    QFontMetricsF m_metrics;
    qreal m_lineHeight = 0;
    std::vector<qreal> m_advances = std::vector<qreal>(0x2117, std::nan(""));
};

// The characters on each line of text broken to lines no wider than limit by the estimate: at
// the line separators, and after the blanks between words (a line's trailing blanks and its
// separator counted on it). Nothing when the estimate cannot break it: a character it cannot
// measure, or a word wider than a line.
std::optional<std::vector<int>> breakLines(QStringView text, FontMeasure& measure, qreal limit)
{
    std::vector<int> lines;
    qsizetype lineStart = 0;
    qsizetype wordStart = 0;
    qreal lineWidth = 0; // of the line's words before wordStart, their blanks included
    qreal wordWidth = 0;
    bool inBlanks = false;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        const QChar c = at < text.size() ? text[at] : QChar(QChar::LineSeparator);
        if (c == QChar::LineSeparator) {
            lines.push_back(static_cast<int>(at + 1 - lineStart));
            lineStart = wordStart = at + 1;
            lineWidth = wordWidth = 0;
            inBlanks = false;
            continue;
        }
        const std::optional<qreal> advance = measure.advance(c);
        if (!advance) {
            return std::nullopt;
        }
        if (c == u' ') {
            inBlanks = true;
        } else if (inBlanks) { // a word begins
            lineWidth += wordWidth;
            wordStart = at;
            wordWidth = 0;
            inBlanks = false;
        }
        wordWidth += *advance;
        if (!inBlanks && lineWidth + wordWidth > limit) {
            if (wordStart == lineStart) {
                return std::nullopt;
            }
            lines.push_back(static_cast<int>(wordStart - lineStart));
            lineStart = wordStart;
            lineWidth = 0;
        }
    }
    lines.back() -= 1; // the last line ends without a separator
    return lines;
}

// A column title repeated on every page; its column's edges are fractions of the page width.
struct ColumnHead
{
    QString caption;
    qreal left;
    qreal right;
};

// What heads every page: the title, the table file's folder and the date.
struct PageHeader
{
    QString folder;
    QString date;
    std::vector<ColumnHead> columns; // the list's column titles; none for cards
};

// Where the pages go: the device painted on, and the device the text is laid out for. Text is
// always laid out for a PDF writer of kDotsPerInch, in its units, and painted scaled to the
// device's resolution, so a printer breaks lines and pages exactly as the PDF does.
struct PageTarget
{
    QPaintDevice& device;
    QPaintDevice& layoutDevice; // of kDotsPerInch
    // The device's pages; none for a device of one page (a preview's image of a page).
    QPagedPaintDevice* pages = nullptr;
    // The size of a page's text, in the layout device's units; none: the device's whole page.
    // A preview's image gives the writer's own, which its pixels only come near.
    std::optional<QSizeF> area;
    qreal scaleX() const { return device.logicalDpiX() / qreal(kDotsPerInch); }
    qreal scaleY() const { return device.logicalDpiY() / qreal(kDotsPerInch); }
};

// Counts the records composed into progress: every record is composed twice, measured and
// painted.
struct RecordProgress
{
    Progress* progress = nullptr;
    qint64 total = 0; // both passes
    qint64 done = 0;
    // While pages go to a printer: a job under way is aborted where the printer can, and
    // printed whole where it cannot (Qt's PDF and CUPS printers), rather than cut short.
    QPrinter* printer = nullptr;
    bool abortTried = false;

    void step()
    {
        ++done;
        if (printer && progress && progress->cancelled()) {
            if (!std::exchange(abortTried, true) && printer->abort()) {
                throw Cancelled();
            }
            return;
        }
        advance(progress, done, total);
    }
};

// The pages a painting pass puts on the device, and how many times each in a row.
struct PagePlan
{
    std::vector<bool> shown; // by page number from 1; index 0 unused
    int last = 0;            // the last page shown: a pass ends there
    int count = 0;           // pages shown in one pass
    int passes = 1;          // whole copies, one pass each
    int copiesPerPage = 1;   // each page repeated at once, for copies not collated

    bool shows(int page) const { return page <= last && shown[page]; }
};

PagePlan planOf(const PageChoice& choice, int total)
{
    PagePlan plan;
    plan.shown.assign(total + 1, choice.pages.isEmpty());
    plan.shown[0] = false;
    for (const QPageRanges::Range& range : choice.pages.toRangeList()) {
        for (int page = std::max(range.from, 1); page <= std::min(range.to, total); ++page) {
            plan.shown[page] = true;
        }
    }
    for (int page = 1; page <= total; ++page) {
        if (plan.shown[page]) {
            plan.last = page;
            ++plan.count;
        }
    }
    if (plan.count == 0) {
        throw RegistryError(ToolText::tr("the printout ends at page %1: pages %2 are not in it")
                                .arg(total)
                                .arg(choice.pages.toString()));
    }
    const int copies = std::max(choice.copies, 1);
    (choice.collate ? plan.passes : plan.copiesPerPage) = copies;
    return plan;
}

// Thrown by a painting pass when it comes past its plan's last page: nothing after it is drawn.
struct PastLastPage
{
};

// Where a record began to be placed: its place in the pass, and the page and height it began
// at. A pass that starts there with the same state places everything after it as the whole
// pass does, which lets a preview paint one page without the pages before it.
struct RecordStart
{
    qint64 record = 0;
    int page = 1;
    qreal y = -1; // -1: the top of the page, below its header
};

// Places rows of cells on the device's pages, each page with a header and "стр. N из M" at its
// foot. A row moves to a new page when it does not fit on the current one; a row taller than a
// page is split between lines.
// The pages are composed twice with the same rows: first only measured (no plan), which counts
// them, then painted, knowing their count, only the pages of the plan and as many times as it
// says. A preview paints a page before the count is known (pageCount 0), from where the record
// it begins in began (`from`).
class PageComposer
{
public:
    PageComposer(const PageTarget& target, const PageHeader& header, int pageCount,
                 const PagePlan* plan, RecordProgress& progress, const RecordStart& from = {})
        : m_target(target), m_layoutDevice(&target.layoutDevice), m_header(header),
          m_pageCount(pageCount), m_plan(plan), m_progress(progress)
    {
        if (painting()) {
            if (!m_painter.begin(&target.device)) {
                const auto* printer = dynamic_cast<const QPrinter*>(&target.device);
                throw RegistryError(printer && printer->outputFormat() == QPrinter::NativeFormat
                                        ? ToolText::tr("the printer %1 cannot start printing")
                                              .arg(printer->printerName())
                                        : ToolText::tr("cannot start writing the PDF"));
            }
            m_painter.scale(target.scaleX(), target.scaleY());
        }
        m_width = target.area ? target.area->width() : target.device.width() / target.scaleX();
        m_height = target.area ? target.area->height() : target.device.height() / target.scaleY();
        m_bottom = m_height - 6 * kPoint - cell(QString(), m_small, 0, m_width).height;
        m_page = from.page - 1;
        m_nextRecord = from.record;
        newPage();
        if (from.y >= 0) {
            m_y = from.y;
        }
    }

    // A printout that failed is abandoned where the printer can, not sent with the pages made
    // so far.
    ~PageComposer()
    {
        if (m_painter.isActive()) {
            if (auto* printer = dynamic_cast<QPrinter*>(&m_target.device)) {
                printer->abort();
            }
        }
    }

    // Tells where the next record begins; a measuring pass hands it to pageBegun with every
    // page that begins while the record is placed.
    void recordBegins() { m_recordStart = {m_nextRecord++, m_page, m_y}; }
    void recordDone() { m_progress.step(); }
    std::function<void(int page, const RecordStart& start)> pageBegun;

    // Starts the next whole copy from the first page.
    void restart()
    {
        endPage();
        m_page = 0;
        newPage();
    }

    void finish()
    {
        endPage();
        if (painting() && !m_painter.end()) {
            throw RegistryError(ToolText::tr("cannot finish writing the PDF"));
        }
    }

    qreal width() const { return m_width; }
    int pages() const { return m_page; }

    Cell cell(QString text, const QFont& cellFont, qreal x, qreal width,
              Qt::Alignment alignment = Qt::AlignLeft)
    {
        text.replace(QStringLiteral("\r\n"), QChar(QChar::LineSeparator));
        text.replace(u'\r', QChar(QChar::LineSeparator));
        text.replace(u'\n', QChar(QChar::LineSeparator));
        Cell result{x, {}};
        // Broken by the estimate where it can, with room to spare for kerning; both passes
        // place such a text's lines by the estimate, so they count the same pages.
        constexpr qreal kRoom = 0.97;
        FontMeasure& measure = measureOf(cellFont);
        if (const auto lines = breakLines(text, measure, width * kRoom)) {
            result.lineCount = static_cast<int>(lines->size());
            result.evenLine = measure.lineHeight();
            result.height = result.lineCount * result.evenLine;
            if (painting()) {
                result.layout = std::make_shared<QTextLayout>(text, cellFont, m_layoutDevice);
                result.layout->setTextOption(QTextOption(alignment));
                result.layout->beginLayout();
                for (int i = 0; i < result.lineCount; ++i) {
                    QTextLine line = result.layout->createLine();
                    if (!line.isValid()) {
                        break;
                    }
                    line.setNumColumns((*lines)[i], width);
                    line.setPosition(QPointF(0, i * result.evenLine));
                }
                result.layout->endLayout();
            }
            return result;
        }
        result.layout = std::make_shared<QTextLayout>(text, cellFont, m_layoutDevice);
        QTextOption option(alignment);
        // Qt seeks a word's end before it wraps the word anywhere, so each line of a long run
        // without a space would read the rest of the run again: such a text wraps anywhere,
        // which keeps printing linear in the text.
        option.setWrapMode(hasLongWord(text) ? QTextOption::WrapAnywhere
                                             : QTextOption::WrapAtWordBoundaryOrAnywhere);
        result.layout->setTextOption(option);
        result.layout->beginLayout();
        for (QTextLine line = result.layout->createLine(); line.isValid();
             line = result.layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, result.height));
            result.height += line.height();
        }
        result.layout->endLayout();
        result.lineCount = result.layout->lineCount();
        return result;
    }

    // Starts a new page unless height fits below what is already on this one, or fits on no
    // page at all.
    void keepTogether(qreal height)
    {
        if (m_y + height > m_bottom && height <= m_bottom - m_top && m_y > m_top) {
            newPage();
        }
    }

    void place(const Row& row)
    {
        const qreal height = heightOf(row);
        keepTogether(height);
        qreal offset = 0;
        for (;;) {
            const qreal room = m_bottom - m_y;
            if (height - offset <= room) {
                draw(row, offset, height, m_y);
                m_y += height - offset;
                return;
            }
            qreal cut = cutBefore(row, offset + room);
            if (cut <= offset) {
                if (m_y > m_top) {
                    newPage();
                    continue;
                }
                cut = offset + room; // one line taller than a page: it is clipped
            }
            draw(row, offset, cut, m_y);
            offset = cut;
            newPage();
        }
    }

    void skip(qreal gap) { m_y += gap; }

    // Skips gap with a thin rule across the page in its middle.
    void rule(qreal gap)
    {
        if (showing() && m_y + gap <= m_bottom) {
            drawn([from = QPointF(0, m_y + gap / 2),
                   to = QPointF(m_width, m_y + gap / 2)](QPainter& painter) {
                painter.setPen(QPen(QColor(160, 160, 160), 0.5 * kPoint));
                painter.drawLine(from, to);
                painter.setPen(Qt::black);
            });
        }
        m_y += gap;
    }

private:
    bool painting() const { return m_plan != nullptr; }
    // Whether what is placed now is drawn: the page is one the plan shows.
    bool showing() const { return m_pageShown; }

    // Draws now, and again on the page's further copies when they follow it at once.
    void drawn(std::function<void(QPainter&)> draw)
    {
        draw(m_painter);
        if (m_plan->copiesPerPage > 1) {
            m_pageDrawing.push_back(std::move(draw));
        }
    }

    void startDevicePage()
    {
        if (m_devicePages > 0 && !(m_target.pages && m_target.pages->newPage())) {
            throw RegistryError(ToolText::tr("cannot start page %1").arg(m_devicePages + 1));
        }
        ++m_devicePages;
    }

    // The page shown is done: its further copies follow it.
    void endPage()
    {
        if (m_pageShown) {
            for (int copy = 1; copy < m_plan->copiesPerPage; ++copy) {
                startDevicePage();
                for (const auto& draw : m_pageDrawing) {
                    draw(m_painter);
                }
            }
        }
        m_pageDrawing.clear();
        m_pageShown = false;
    }

    FontMeasure& measureOf(const QFont& cellFont)
    {
        for (FontMeasure& measure : m_measures) {
            if (measure.font().pointSizeF() == cellFont.pointSizeF() &&
                measure.font().bold() == cellFont.bold()) {
                return measure;
            }
        }
        return m_measures.emplace_back(cellFont, m_layoutDevice);
    }

    // The index of the first line of the layout that begins at or below y: its lines lie top
    // to bottom, so a page finds its lines without walking those of earlier pages.
    static int firstLineFrom(const Cell& cell, qreal y)
    {
        int low = 0;
        int high = cell.lineCount;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (cell.lineTop(middle) < y) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return low;
    }

    // The lowest position at or above limit that no line of the row straddles.
    static qreal cutBefore(const Row& row, qreal limit)
    {
        for (bool moved = true; moved;) {
            moved = false;
            for (const Cell& cell : row) {
                const int above = firstLineFrom(cell, limit) - 1;
                if (above < 0) {
                    continue;
                }
                if (cell.lineBottom(above) > limit) {
                    limit = cell.lineTop(above);
                    moved = true;
                }
            }
        }
        return limit;
    }

    // Draws the lines of the row that begin in [from, to), from at top.
    void draw(const Row& row, qreal from, qreal to, qreal top)
    {
        if (!showing()) {
            return;
        }
        for (const Cell& cell : row) {
            const int count = std::min(cell.lineCount, cell.layout->lineCount());
            for (int i = firstLineFrom(cell, from); i < count && cell.lineTop(i) < to; ++i) {
                drawn([layout = cell.layout, i, at = QPointF(cell.x, top - from)](
                          QPainter& painter) { layout->lineAt(i).draw(&painter, at); });
            }
        }
    }

    void newPage()
    {
        endPage();
        ++m_page;
        if (painting()) {
            if (m_page > m_plan->last) {
                throw PastLastPage{};
            }
            m_pageShown = m_plan->shows(m_page);
            if (m_pageShown) {
                startDevicePage();
            }
        } else if (pageBegun && m_page > 1) {
            pageBegun(m_page, m_recordStart);
        }
        m_y = 0;
        Row title;
        title.push_back(cell(kTitle, font(10, true), 0, m_width * 0.7));
        title.push_back(cell(m_header.date, m_small, m_width * 0.7, m_width * 0.3, Qt::AlignRight));
        drawWhole(title, m_y);
        m_y += heightOf(title);
        const Row folder{cell(m_header.folder, m_small, 0, m_width)};
        drawWhole(folder, m_y);
        m_y += heightOf(folder);
        rule(8 * kPoint);
        if (!m_header.columns.empty()) {
            Row heads;
            for (const auto& [text, left, right] : m_header.columns) {
                heads.push_back(
                    cell(text, font(8, true), left * m_width, (right - left) * m_width));
            }
            drawWhole(heads, m_y);
            m_y += heightOf(heads);
            rule(6 * kPoint);
        }
        m_top = m_y;

        if (showing()) {
            const QString numbered =
                m_pageCount > 0 ? QStringLiteral("стр. %1 из %2").arg(m_page).arg(m_pageCount)
                                : QStringLiteral("стр. %1").arg(m_page);
            const Row number{cell(numbered, m_small, 0, m_width, Qt::AlignHCenter)};
            drawWhole(number, m_height - heightOf(number));
        }
    }

    void drawWhole(const Row& row, qreal top) { draw(row, 0, heightOf(row) + 1, top); }

    const PageTarget& m_target;
    QPaintDevice* m_layoutDevice;
    const PageHeader& m_header;
    const int m_pageCount;
    const PagePlan* m_plan; // none while only measuring
    RecordProgress& m_progress;
    const QFont m_small = font(8);
    std::vector<FontMeasure> m_measures; // one for each font of the cells, made when first used
    QPainter m_painter;
    qreal m_width = 0;
    qreal m_height = 0;
    qreal m_top = 0;
    qreal m_bottom = 0;
    qreal m_y = 0;
    int m_page = 0;        // on the printout
    int m_devicePages = 0; // begun on the device, copies included
    bool m_pageShown = false;
    RecordStart m_recordStart;                                 // of the record being placed
    qint64 m_nextRecord = 0;                                   // its place in the pass
    std::vector<std::function<void(QPainter&)>> m_pageDrawing; // the page's, while it repeats
};

// Left edges of the list's columns as fractions of the page width.
constexpr qreal kListName = 0, kListAdress = 0.33, kListTel1 = 0.62, kListTel2 = 0.81;

void composeList(PageComposer& composer, OrganizationPasses& records, qint64 from)
{
    const QFont body = font(8);
    const qreal width = composer.width();
    const qreal gap = 2 * kPoint;
    records.read(
        [&](const Organization& organization) {
            composer.recordBegins();
            Row row;
            const auto add = [&](const QString& text, qreal left, qreal right) {
                row.push_back(
                    composer.cell(text, body, left * width, (right - left) * width - gap));
            };
            add(organization.Name, kListName, kListAdress);
            add(organization.Adress, kListAdress, kListTel1);
            add(organization.Tel1, kListTel1, kListTel2);
            add(organization.Tel2, kListTel2, 1);
            composer.place(row);
            composer.rule(4 * kPoint);
            composer.recordDone();
        },
        from);
}

void composeCards(PageComposer& composer, OrganizationPasses& records, qint64 from)
{
    const QFont nameFont = font(11, true), captionFont = font(8, true), body = font(9);
    const qreal width = composer.width();
    const qreal valueLeft = 0.22 * width;
    const qreal rowGap = 2 * kPoint, cardGap = 10 * kPoint;
    constexpr int kShown = 5; // every field but the name, which heads the card
    const std::array<const QString*, kShown> captionTexts{
        &kAdressCaption, &kTel1Caption, &kTel2Caption, &kRekCaption, &kPrimCaption};
    constexpr std::array<QString Organization::*, kShown> fields{
        &Organization::Adress, &Organization::Tel1, &Organization::Tel2, &Organization::Rek,
        &Organization::Prim};
    std::array<Cell, kShown> captions;
    for (int i = 0; i < kShown; ++i) {
        captions[i] = composer.cell(*captionTexts[i], captionFont, 0, valueLeft - rowGap);
    }
    records.read(
        [&](const Organization& organization) {
            composer.recordBegins();
            std::vector<Row> rows;
            rows.emplace_back().push_back(composer.cell(organization.Name, nameFont, 0, width));
            for (int i = 0; i < kShown; ++i) {
                rows.push_back({captions[i], composer.cell(organization.*fields[i], body, valueLeft,
                                                           width - valueLeft)});
            }
            qreal height = 0;
            for (const Row& row : rows) {
                height += heightOf(row) + rowGap;
            }
            composer.keepTogether(height);
            for (const Row& row : rows) {
                composer.place(row);
                composer.skip(rowGap);
            }
            composer.rule(cardGap);
            composer.recordDone();
        },
        from);
}

void requireFont()
{
    if (!QFontDatabase::families().contains(kFamily)) {
        throw RegistryError(
            ToolText::tr("the font %1 is missing (Debian package fonts-dejavu-core)").arg(kFamily));
    }
}

PageHeader pageHeader(const QString& tablePath, PdfLayout layout)
{
    PageHeader header{QDir::toNativeSeparators(QFileInfo(tablePath).absolutePath()),
                      QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")),
                      {}};
    if (layout == PdfLayout::List) {
        header.columns = {{kNameHead, kListName, kListAdress},
                          {kAdressHead, kListAdress, kListTel1},
                          {kTel1Head, kListTel1, kListTel2},
                          {kTel2Head, kListTel2, 1}};
    }
    return header;
}

// A PDF writer as writePdf sets it up, on out.
void setUpWriter(QPdfWriter& writer)
{
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                          QPageLayout::Millimeter);
    writer.setResolution(kDotsPerInch);
}

// Composes the records of a pass from the one at `from` in it on.
void compose(PageComposer& composer, OrganizationPasses& records, PdfLayout layout, qint64 from = 0)
{
    if (layout == PdfLayout::List) {
        composeList(composer, records, from);
    } else {
        composeCards(composer, records, from);
    }
}

// Paints the pages choice names onto target; returns how many went to it.
int paintRecords(OrganizationPasses& records, const PageTarget& target, const PageHeader& header,
                 PdfLayout layout, const PageChoice& choice, Progress* progress)
{
    const qint64 count = records.count();
    RecordProgress counted{progress, 2 * count};
    advance(progress, 0, counted.total);
    // Laid out once to count the pages, then again to paint them: holding every page's
    // layout instead would make memory grow with the table.
    PageComposer measured(target, header, 0, nullptr, counted);
    compose(measured, records, layout);
    const PagePlan plan = planOf(choice, measured.pages());
    counted.total = (1 + plan.passes) * count;
    counted.printer = dynamic_cast<QPrinter*>(&target.device);
    PageComposer painted(target, header, measured.pages(), &plan, counted);
    for (int pass = 0; pass < plan.passes; ++pass) {
        if (pass > 0) {
            painted.restart();
        }
        try {
            compose(painted, records, layout);
        } catch (const PastLastPage&) {
            // the rest of this copy is not printed
        }
    }
    painted.finish();
    // A pass that ended at its plan's last page read fewer records than it counted on.
    if (progress && !progress->cancelled() && counted.done < counted.total) {
        progress->advance(counted.total, counted.total);
    }
    return plan.count * plan.passes * plan.copiesPerPage;
}

// What the device itself was told to print: a print dialog's page range and, where the
// printer cannot make copies, its copies.
PageChoice choiceOf(const QPagedPaintDevice& device)
{
    PageChoice choice{device.pageRanges()};
    if (const auto* printer = dynamic_cast<const QPrinter*>(&device)) {
        if (printer->printRange() != QPrinter::PageRange) {
            choice.pages = {};
        }
        if (!printer->supportsMultipleCopies()) {
            choice.copies = printer->copyCount();
            choice.collate = printer->collateCopies();
        }
    }
    return choice;
}

} // namespace

int writePdf(const QString& tablePath, const QString& pdfPath, PdfLayout layout, RecordOrder order,
             bool replaceDatabase, Progress* progress, const PageChoice& choice)
{
    requireFont();
    OutputFile file(pdfPath, tablePath, replaceDatabase);
    OrganizationPasses records(tablePath, order);
    int pages = 0;
    {
        QPdfWriter writer(&file.device());
        setUpWriter(writer);
        const PageHeader header = pageHeader(tablePath, layout);
        writer.setTitle(kTitle + QStringLiteral(" — ") + header.folder);
        writer.setCreator(QStringLiteral("lorven-table"));
        pages = paintRecords(records, PageTarget{writer, writer, &writer, std::nullopt}, header,
                             layout, choice, progress);
    }
    file.commit();
    return pages;
}

int printRegistry(const QString& tablePath, QPagedPaintDevice& device, PdfLayout layout,
                  RecordOrder order, Progress* progress)
{
    requireFont();
    OrganizationPasses records(tablePath, order);
    // Laid out for a writer as writePdf's, which is never begun and so writes nothing.
    QBuffer nowhere;
    QPdfWriter layoutDevice(&nowhere);
    setUpWriter(layoutDevice);
    return paintRecords(records, PageTarget{device, layoutDevice, &device, std::nullopt},
                        pageHeader(tablePath, layout), layout, choiceOf(device), progress);
}

int countPages(const QString& tablePath, PdfLayout layout, RecordOrder order, Progress* progress)
{
    requireFont();
    OrganizationPasses records(tablePath, order);
    QBuffer nowhere;
    QPdfWriter device(&nowhere);
    setUpWriter(device);
    RecordProgress counted{progress, records.count()};
    advance(progress, 0, counted.total);
    // The composer holds on to the target and the header.
    const PageTarget target{device, device, &device, std::nullopt};
    const PageHeader header = pageHeader(tablePath, layout);
    PageComposer measured(target, header, 0, nullptr, counted);
    compose(measured, records, layout);
    return measured.pages();
}

class PreviewPages::Impl
{
public:
    Impl(const QString& tablePath, PdfLayout layout, RecordOrder order)
        : m_layout(layout), m_records(tablePath, order), m_writer(&m_nowhere),
          m_header(pageHeader(tablePath, layout))
    {
        requireFont();
        setUpWriter(m_writer);
    }

    PdfLayout m_layout;
    OrganizationPasses m_records;
    QBuffer m_nowhere;
    QPdfWriter m_writer; // laid out for, never begun
    PageHeader m_header;
    std::vector<RecordStart> m_starts{RecordStart{}}; // by page from 1, at index page - 1
    int m_count = 0;
};

PreviewPages::PreviewPages(const QString& tablePath, PdfLayout layout, RecordOrder order)
    : m_impl(std::make_unique<Impl>(tablePath, layout, order))
{}

PreviewPages::~PreviewPages() = default;

int PreviewPages::measure(Progress* progress, const std::function<void(int page)>& pageBegun)
{
    Impl& d = *m_impl;
    RecordProgress counted{progress, d.m_records.count()};
    advance(progress, 0, counted.total);
    const PageTarget target{d.m_writer, d.m_writer, &d.m_writer, std::nullopt};
    PageComposer measured(target, d.m_header, 0, nullptr, counted);
    measured.pageBegun = [&](int page, const RecordStart& start) {
        d.m_starts.push_back(start);
        pageBegun(page);
    };
    pageBegun(1);
    compose(measured, d.m_records, d.m_layout);
    d.m_count = measured.pages();
    return d.m_count;
}

int PreviewPages::pagesBegun() const
{
    return static_cast<int>(m_impl->m_starts.size());
}

int PreviewPages::pageCount() const
{
    return m_impl->m_count;
}

QImage PreviewPages::paint(int page, int width)
{
    Impl& d = *m_impl;
    if (page < 1 || page > pagesBegun()) {
        throw std::out_of_range("a preview page painted before it was measured");
    }
    // The whole sheet, and on it the text's part within the margins at the same resolution.
    const QPageLayout sheet = d.m_writer.pageLayout();
    const QSizeF sheetMm = sheet.fullRect(QPageLayout::Millimeter).size();
    const int dpi = std::max(1, qRound(width / (sheetMm.width() / 25.4)));
    QImage image(width, qRound(width * sheetMm.height() / sheetMm.width()), QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRectF textMm = sheet.paintRect(QPageLayout::Millimeter);
    QImage text(qRound(textMm.width() / 25.4 * dpi), qRound(textMm.height() / 25.4 * dpi),
                QImage::Format_ARGB32_Premultiplied);
    text.fill(Qt::transparent);
    const int dotsPerMeter = qRound(dpi / 0.0254);
    text.setDotsPerMeterX(dotsPerMeter);
    text.setDotsPerMeterY(dotsPerMeter);
    {
        RecordProgress none;
        PagePlan plan;
        plan.shown.assign(static_cast<std::size_t>(page) + 1, false);
        plan.shown[static_cast<std::size_t>(page)] = true;
        plan.last = page;
        plan.count = 1;
        const PageTarget target{text, d.m_writer, nullptr,
                                QSizeF(d.m_writer.width(), d.m_writer.height())};
        PageComposer painted(target, d.m_header, d.m_count, &plan, none,
                             d.m_starts[static_cast<std::size_t>(page) - 1]);
        try {
            compose(painted, d.m_records, d.m_layout,
                    d.m_starts[static_cast<std::size_t>(page) - 1].record);
        } catch (const PastLastPage&) {
            // the page is done
        }
        painted.finish();
    }
    QPainter onSheet(&image);
    onSheet.drawImage(QPointF(textMm.left() / 25.4 * dpi, textMm.top() / 25.4 * dpi), text);
    return image;
}

} // namespace registry
