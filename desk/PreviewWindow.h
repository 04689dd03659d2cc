#pragma once

#include "registry/core/Registry.h"
#include "registry/print/RegistryPdf.h"

#include <QDialog>
#include <QImage>
#include <map>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

// The preview of a printout, made off the interface thread: a thread of its own measures the
// pages, with progress and "Отмена", and the window shows each page as soon as it has begun;
// the same thread paints a page only when it comes into view, so the first page shows at once
// and a registry of any size costs the pages looked at, never all of them painted. The pages
// are those writePdf and the printer make, laid out by the same code. "Печать…" asks the page
// to print (printWanted) and closes the preview.
class PreviewWindow : public QDialog
{
    Q_OBJECT

public:
    PreviewWindow(const QString& tablePath, registry::PdfLayout layout, registry::RecordOrder order,
                  QWidget* parent = nullptr);
    ~PreviewWindow() override; // the thread is stopped and waited for

    // The pages known so far; all of them once measured.
    int pagesKnown() const { return m_known; }
    bool measured() const { return m_count > 0; }
    // The image shown for a page; null while it is not painted or no longer kept.
    QImage pageImage(int page) const;
    // How many page images have been painted: only for the pages that came into view.
    int pagesPainted() const { return m_painted; }
    // Shows page `page` (from 1) at the top of the view.
    void scrollToPage(int page);

signals:
    void printWanted();
    // A page's image has arrived and is shown.
    void pageShown(int page);

private:
    class PageView;
    struct Shared;

    void known(int pages);
    void measuredAll(int count);
    void failed(const QString& reason);
    void painted(int page, const QImage& image);
    // Tells the thread which pages are in view, which it paints where they are not painted,
    // or were painted before their count was known; drops the images far from view.
    void requestInView();
    void startThread(const QString& tablePath, registry::PdfLayout layout,
                     registry::RecordOrder order);
    void stopThread();

    QLabel* m_status;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    QPushButton* m_print;
    QLabel* m_failure;
    PageView* m_view;
    std::shared_ptr<Shared> m_shared;
    QThread* m_thread = nullptr;
    int m_known = 1;
    int m_count = 0;
    int m_painted = 0;
    std::map<int, QImage> m_images; // the pages in view painted, and a few around them
};
