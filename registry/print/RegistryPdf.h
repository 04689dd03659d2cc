#pragma once

#include "registry/core/Registry.h"

#include <QImage>
#include <QPageRanges>
#include <QString>
#include <functional>
#include <memory>

class QPagedPaintDevice;

// The registry printed: an A4 PDF with the fonts embedded, so its text is selectable and
// searchable. Needs a QGuiApplication (any platform, offscreen included) for its fonts.
// Failures throw registry::RegistryError.
namespace registry {

class Progress;

enum class PdfLayout
{
    List, // one line of name, address and telephones per record, column titles on every page
    Cards // every record whole, requisites and notes included; a card stays on one page when
          // it fits on one
};

// Which pages of the printout go out, and how many times.
struct PageChoice
{
    QPageRanges pages; // by their numbers on the printout; none: every page
    int copies = 1;
    bool collate = true; // whole copies one after another; otherwise each page's copies together
};

// Writes the records of the table at tablePath, in the given order, to pdfPath (standard output
// for "-"), as OutputFile does: the file appears only when it is complete, and a path that is
// not a regular file, the table itself or (unless replaceDatabase) an SQLite database is
// refused. Every page is headed "Реестр организаций" with the table
// file's folder and the date, and numbered "стр. N из M". Reports records composed of twice
// the table's (the pages are measured, then painted) to progress; a cancel throws Cancelled and
// leaves no file. Only the chosen pages are written, still numbered as on the whole printout;
// a choice that holds none of its pages is refused and writes nothing. Returns the pages
// written.
int writePdf(const QString& tablePath, const QString& pdfPath, PdfLayout layout,
             RecordOrder order = RecordOrder::Table, bool replaceDatabase = false,
             Progress* progress = nullptr, const PageChoice& choice = {});

// Paints the same pages onto device: a QPrinter the print dialog set up, a print preview's. The
// text is laid out as writePdf lays it out and scaled to the device's resolution, on the
// device's own page size and margins, so on A4 with 15 mm margins the pages are writePdf's.
// The device must not be painted on yet; painting ends with the last page. Progress as
// writePdf. A cancel while the pages are measured throws Cancelled with nothing painted; once
// they go to a printer, its job is aborted (Cancelled) where the printer can abort it, and
// otherwise printed whole, as a job cut short would waste its paper all the same.
// The device's page ranges choose the pages as writePdf's choice does; a printer's copies and
// their collation are painted here where the printer cannot make them itself (Qt's PDF
// printer). Returns the pages painted, copies included.
int printRegistry(const QString& tablePath, QPagedPaintDevice& device, PdfLayout layout,
                  RecordOrder order = RecordOrder::Table, Progress* progress = nullptr);

// How many A4 pages writePdf would write for the whole registry, measured as it measures
// them, without painting one. Progress reports records measured; a cancel throws Cancelled.
int countPages(const QString& tablePath, PdfLayout layout, RecordOrder order = RecordOrder::Table,
               Progress* progress = nullptr);

// The pages of a printout for a preview on the screen: measured once, noting where each page
// begins, and each painted alone when it is wanted, as writePdf paints it, so that a preview of
// any size costs one measuring pass and the pages looked at, never all of them painted. A page
// can be painted as soon as it has begun to be measured; until the measuring is done its foot
// says "стр. N", without the count. Reads one private copy of the table file, taken when made.
// Every call, the constructor's included, on one thread; painting needs a QGuiApplication.
// Failures throw RegistryError.
class PreviewPages
{
public:
    PreviewPages(const QString& tablePath, PdfLayout layout, RecordOrder order);
    ~PreviewPages();
    PreviewPages(const PreviewPages&) = delete;
    PreviewPages& operator=(const PreviewPages&) = delete;

    // Measures every page, calling pageBegun with the number of each page as it begins (and
    // first with 1): the pages up to it may be painted from then on, from within pageBegun
    // too. Progress reports records measured; a cancel throws Cancelled. Returns the count.
    int measure(Progress* progress, const std::function<void(int page)>& pageBegun);
    // The pages begun so far; all of them once measured.
    int pagesBegun() const;
    // Their count once measure() is done; 0 before.
    int pageCount() const;
    // Page `page` (from 1, begun already) as an A4 image `width` pixels wide, margins
    // included, white under the text.
    QImage paint(int page, int width);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace registry
