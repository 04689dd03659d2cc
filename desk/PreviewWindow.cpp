#include "desk/PreviewWindow.h"

#include "registry/core/Progress.h"
#include "ui/kit/EventEntry.h"
#include "ui/kit/ShownText.h"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

// Pages are shown at 72 dots per inch, A4 upright, with a gap around each.
constexpr int kPageWidth = 595;
constexpr int kPageHeight = 842;
constexpr int kGap = 12;
constexpr int kStride = kPageHeight + kGap;
// Images kept beyond the pages in view, above and below, for a scroll back.
constexpr int kKeptAround = 3;

} // namespace

// What the window and its thread share: the pages in view, those painted or being painted
// whose images the window keeps, and the stop. The thread paints what is in view and not
// painted (or painted before the count was known, once it is), from the top of the view down.
struct PreviewWindow::Shared
{
    std::mutex mutex;
    std::condition_variable wake;
    int first = 1; // the pages in view
    int last = 1;
    std::map<int, bool> painted; // by page: painted with the count at its foot
    bool stop = false;
    registry::Progress progress;

    explicit Shared(registry::Progress::Report report) : progress(std::move(report)) {}

    // The next page to paint among the `begun`, with the count when `counted`; 0 for none.
    int next(int begun, bool counted) const
    {
        for (int page = first; page <= std::min(last, begun); ++page) {
            const auto done = painted.find(page);
            if (done == painted.end() || (counted && !done->second)) {
                return page;
            }
        }
        return 0;
    }
};

// The column of pages, scrolled by a page's pixels however many pages there are (a widget as
// tall as thousands of pages would pass Qt's largest size): a painted page where its image has
// come, a blank sheet with its number until then.
class PreviewWindow::PageView : public QAbstractScrollArea
{
public:
    PageView(PreviewWindow& window, QWidget* parent) : QAbstractScrollArea(parent), m_window(window)
    {
        setFocusPolicy(Qt::StrongFocus);
        verticalScrollBar()->setSingleStep(kStride / 20);
        horizontalScrollBar()->setSingleStep(kPageWidth / 20);
    }

    // The top of page `page` (from 1) in the column.
    static qint64 pageTop(int page) { return kGap + qint64(page - 1) * kStride; }

    // The first and last page the view shows, at least partly.
    std::pair<int, int> pagesInView() const
    {
        const qint64 top = verticalScrollBar()->value();
        const qint64 bottom = top + viewport()->height();
        const int first = static_cast<int>(std::max<qint64>(0, top - kGap) / kStride) + 1;
        const int last = static_cast<int>(std::max<qint64>(0, bottom - kGap) / kStride) + 1;
        return {first, std::max(first, std::min(last, m_window.m_known))};
    }

    void updateRanges()
    {
        const qint64 height = kGap + qint64(m_window.m_known) * kStride;
        const int width = kPageWidth + 2 * kGap;
        verticalScrollBar()->setPageStep(viewport()->height());
        verticalScrollBar()->setRange(
            0, static_cast<int>(std::clamp<qint64>(height - viewport()->height(), 0, INT_MAX)));
        horizontalScrollBar()->setPageStep(viewport()->width());
        horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
        viewport()->update();
    }

    // Where page `page` is in the viewport.
    QRect sheetOf(int page) const
    {
        const int left =
            std::max(kGap, (viewport()->width() - kPageWidth) / 2) - horizontalScrollBar()->value();
        const qint64 top = pageTop(page) - verticalScrollBar()->value();
        return {left, static_cast<int>(top), kPageWidth, kPageHeight};
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(viewport());
        painter.fillRect(event->rect(), QColor(128, 128, 128));
        const auto [first, last] = pagesInView();
        for (int page = first; page <= last; ++page) {
            const QRect sheet = sheetOf(page);
            if (!sheet.intersects(event->rect())) {
                continue;
            }
            const auto shown = m_window.m_images.find(page);
            if (shown != m_window.m_images.end()) {
                painter.drawImage(sheet, shown->second);
            } else {
                painter.fillRect(sheet, Qt::white);
                painter.setPen(QColor(160, 160, 160));
                painter.drawText(sheet, Qt::AlignCenter, QStringLiteral("стр. %1…").arg(page));
            }
        }
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        updateRanges();
        m_window.requestInView();
    }

    void scrollContentsBy(int, int) override { viewport()->update(); }

private:
    PreviewWindow& m_window;
};

PreviewWindow::PreviewWindow(const QString& tablePath, registry::PdfLayout layout,
                             registry::RecordOrder order, QWidget* parent)
    : QDialog(parent), m_status(new QLabel(QStringLiteral("Подготовка страниц…"), this)),
      m_bar(new QProgressBar(this)), m_cancel(new QPushButton(QStringLiteral("&Отмена"), this)),
      m_print(new QPushButton(QStringLiteral("&Печать…"), this)), m_failure(new QLabel(this)),
      m_view(new PageView(*this, this))
{
    setWindowTitle(QStringLiteral("Просмотр печати"));
    m_status->setTextFormat(Qt::PlainText);
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setWordWrap(true);
    m_failure->hide();
    m_bar->setRange(0, 0);
    auto* close = new QPushButton(QStringLiteral("&Закрыть"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(m_status);
    top->addWidget(m_bar, 1);
    top->addWidget(m_cancel);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_print);
    bottom->addWidget(close);
    auto* layoutBox = new QVBoxLayout(this);
    layoutBox->addLayout(top);
    layoutBox->addWidget(m_failure);
    layoutBox->addWidget(m_view, 1);
    layoutBox->addLayout(bottom);
    // A whole page where the screen has room for one, never a window taller than the screen.
    QSize wanted(kPageWidth + 4 * kGap + 40, kPageHeight + 140);
    if (const QScreen* shownOn = screen()) {
        wanted = wanted.boundedTo(shownOn->availableGeometry().size() * 0.9);
    }
    resize(wanted);
    m_view->updateRanges();
    m_view->setFocus();

    kit::connectEvent(m_cancel, &QPushButton::clicked, this, [this] {
        stopThread();
        reject();
    });
    kit::connectEvent(close, &QPushButton::clicked, this, &QDialog::reject);
    kit::connectEvent(m_print, &QPushButton::clicked, this, [this] {
        stopThread();
        accept();
        emit printWanted();
    });
    kit::connectEvent(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this,
                      [this] { requestInView(); });
    startThread(tablePath, layout, order);
}

PreviewWindow::~PreviewWindow()
{
    stopThread();
}

QImage PreviewWindow::pageImage(int page) const
{
    const auto shown = m_images.find(page);
    return shown == m_images.end() ? QImage() : shown->second;
}

void PreviewWindow::scrollToPage(int page)
{
    m_view->verticalScrollBar()->setValue(
        static_cast<int>(std::min<qint64>(PageView::pageTop(page) - kGap, INT_MAX)));
    requestInView();
}

void PreviewWindow::startThread(const QString& tablePath, registry::PdfLayout layout,
                                registry::RecordOrder order)
{
    // The first page is in view when the window opens. Everything the thread tells the window
    // goes through the window's event queue, which drops what is still queued when the window
    // goes; the window waits for the thread before it goes.
    m_shared = std::make_shared<Shared>([this](qint64 done, qint64 total) {
        QMetaObject::invokeMethod(
            this,
            [this, done, total] {
                m_bar->setRange(0, total > 0 ? 1000 : 0);
                m_bar->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
            },
            Qt::QueuedConnection);
    });
    m_thread = QThread::create([shared = m_shared, tablePath, layout, order, self = this] {
        try {
            // Made here: its snapshot of the table, its fonts and layouts belong to this thread.
            registry::PreviewPages pages(tablePath, layout, order);
            // Paints the pages in view that have begun and are not painted, until none is left
            // or the window wants the thread to stop.
            const auto serve = [&] {
                for (;;) {
                    const bool counted = pages.pageCount() > 0;
                    int page = 0;
                    {
                        const std::lock_guard lock(shared->mutex);
                        if (shared->stop) {
                            return;
                        }
                        page = shared->next(pages.pagesBegun(), counted);
                        if (page == 0) {
                            return;
                        }
                        shared->painted[page] = counted;
                    }
                    QImage image = pages.paint(page, kPageWidth);
                    QMetaObject::invokeMethod(
                        self,
                        [self, page, image = std::move(image)] { self->painted(page, image); },
                        Qt::QueuedConnection);
                }
            };
            const int count = pages.measure(&shared->progress, [&](int page) {
                QMetaObject::invokeMethod(
                    self, [self, page] { self->known(page); }, Qt::QueuedConnection);
                serve();
            });
            QMetaObject::invokeMethod(
                self, [self, count] { self->measuredAll(count); }, Qt::QueuedConnection);
            for (;;) {
                {
                    std::unique_lock lock(shared->mutex);
                    shared->wake.wait(
                        lock, [&] { return shared->stop || shared->next(count, true) > 0; });
                    if (shared->stop) {
                        return;
                    }
                }
                serve();
            }
        } catch (const registry::Cancelled&) {
            // stopped by the window
        } catch (const std::exception& error) {
            QMetaObject::invokeMethod(
                self, [self, reason = QString::fromUtf8(error.what())] { self->failed(reason); },
                Qt::QueuedConnection);
        }
    });
    m_thread->start();
}

void PreviewWindow::stopThread()
{
    if (!m_thread) {
        return;
    }
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->stop = true;
    }
    m_shared->wake.notify_all();
    m_shared->progress.cancel();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

void PreviewWindow::known(int pages)
{
    if (pages <= m_known) {
        return;
    }
    m_known = pages;
    m_status->setText(QStringLiteral("Подготовка страниц… %1").arg(pages));
    m_view->updateRanges();
    requestInView();
}

void PreviewWindow::measuredAll(int count)
{
    m_count = count;
    m_known = count;
    m_view->updateRanges();
    m_bar->hide();
    m_cancel->hide();
    m_status->setText(QStringLiteral("Страниц: %1").arg(count));
    requestInView(); // the pages painted before the count get it at their foot
}

void PreviewWindow::failed(const QString& reason)
{
    m_bar->hide();
    m_cancel->hide();
    m_status->clear();
    kit::setShownText(m_failure, QStringLiteral("Не удалось: %1").arg(reason));
    m_failure->show();
}

void PreviewWindow::painted(int page, const QImage& image)
{
    ++m_painted;
    const auto [first, last] = m_view->pagesInView();
    if (page < first - kKeptAround || page > last + kKeptAround) {
        // scrolled far away while it was painted: painted again when it comes back
        const std::lock_guard lock(m_shared->mutex);
        m_shared->painted.erase(page);
        return;
    }
    m_images[page] = image;
    m_view->viewport()->update(m_view->sheetOf(page));
    emit pageShown(page);
}

void PreviewWindow::requestInView()
{
    if (!m_thread) {
        return;
    }
    const auto [first, last] = m_view->pagesInView();
    const std::lock_guard lock(m_shared->mutex);
    for (auto shown = m_images.begin(); shown != m_images.end();) {
        if (shown->first < first - kKeptAround || shown->first > last + kKeptAround) {
            m_shared->painted.erase(shown->first);
            shown = m_images.erase(shown);
        } else {
            ++shown;
        }
    }
    m_shared->first = first;
    m_shared->last = last;
    m_shared->wake.notify_all();
}
