#include "desk/PrintPage.h"

#include "desk/Counts.h"
#include "desk/Desk.h"
#include "desk/NoRegistry.h"
#include "desk/PreviewWindow.h"
#include "desk/TaskPanel.h"
#include "registry/core/Progress.h"
#include "registry/core/Registry.h"
#include "registry/print/RegistryPdf.h"
#include "ui/kit/EventEntry.h"
#include "ui/kit/MessageBoxes.h"
#include "ui/kit/ShownText.h"

#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>
#include <utility>

namespace {

const QString kStem = QStringLiteral("Реестр организаций");

const QLocale& russian()
{
    static const QLocale locale(QLocale::Russian, QLocale::Russia);
    return locale;
}

// "1 страница", "3 страницы", "11 страниц".
QString pagesText(int count)
{
    return russian().toString(count) + u' ' +
           counts::agreeing(count, QStringLiteral("страница"), QStringLiteral("страницы"),
                            QStringLiteral("страниц"));
}

// "Будет напечатана 1 страница", "Будут напечатаны 3 страницы", "Будет напечатано 5 страниц".
QString toBePrinted(int count)
{
    return counts::agreeing(count, QStringLiteral("Будет напечатана"),
                            QStringLiteral("Будут напечатаны"),
                            QStringLiteral("Будет напечатано")) +
           u' ' + pagesText(count) + QStringLiteral(" (A4).");
}

} // namespace

PrintPage::PrintPage(Desk& desk, QWidget* parent)
    : QWidget(parent), m_desk(desk),
      m_list(new QRadioButton(QStringLiteral("Сп&исок: строка на организацию"), this)),
      m_cards(new QRadioButton(QStringLiteral("Карточки: все сведения об ор&ганизации"), this)),
      m_tableOrder(new QRadioButton(QStringLiteral("Как в реестре"), this)),
      m_nameOrder(new QRadioButton(QStringLiteral("По названию"), this)),
      m_print(new QPushButton(QStringLiteral("Пе&чать…"), this)),
      m_preview(new QPushButton(QStringLiteral("Прос&мотр…"), this)),
      m_pdf(new QPushButton(QStringLiteral("Со&хранить в PDF"), this)), m_note(new QLabel(this)),
      m_pages(new QLabel(this)), m_panel(new TaskPanel(desk, this))
{
    auto* look = new QGroupBox(QStringLiteral("Что печатать"), this);
    auto* lookLayout = new QVBoxLayout(look);
    lookLayout->addWidget(m_list);
    lookLayout->addWidget(m_cards);
    m_list->setChecked(true);

    auto* order = new QGroupBox(QStringLiteral("Пор&ядок"), this);
    auto* orderLayout = new QVBoxLayout(order);
    orderLayout->addWidget(m_tableOrder);
    orderLayout->addWidget(m_nameOrder);
    m_tableOrder->setChecked(true);

    m_pages->setTextFormat(Qt::PlainText);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_print);
    buttons->addWidget(m_preview);
    buttons->addWidget(m_pdf);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(look);
    layout->addWidget(order);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);
    layout->addWidget(m_note);
    layout->addWidget(m_panel);
    layout->addStretch(1);

    m_noRegistry = new NoRegistry(desk, *this);
    for (QWidget* work : {static_cast<QWidget*>(m_print), static_cast<QWidget*>(m_preview),
                          static_cast<QWidget*>(m_pdf)}) {
        m_noRegistry->guard(work);
    }
    layout->insertWidget(0, m_noRegistry);
    kit::connectEvent(m_print, &QPushButton::clicked, this, &PrintPage::print);
    kit::connectEvent(m_preview, &QPushButton::clicked, this, &PrintPage::preview);
    kit::connectEvent(m_pdf, &QPushButton::clicked, this, &PrintPage::saveAsPdf);
    kit::connectEvent(m_panel, &TaskPanel::runningChanged, this, [this, look, order](bool running) {
        for (QWidget* input : {static_cast<QWidget*>(look), static_cast<QWidget*>(order),
                               static_cast<QWidget*>(m_print), static_cast<QWidget*>(m_preview),
                               static_cast<QWidget*>(m_pdf)}) {
            input->setEnabled(!running);
        }
    });
    kit::connectEvent(m_panel, &TaskPanel::finished, this, &PrintPage::showSavedPdf);
    // A count under way gives way to a printout rather than share the machine with it, and is
    // made again once the printout is done.
    kit::connectEvent(m_panel, &TaskPanel::runningChanged, this, [this](bool running) {
        if (running) {
            yieldCount();
        } else if (m_countStale && isVisible()) {
            countPages();
        }
    });
    for (QRadioButton* choice : {m_list, m_nameOrder}) {
        kit::connectEvent(choice, &QRadioButton::toggled, this, &PrintPage::countPages);
    }
    kit::connectEvent(&desk, &Desk::registryChanged, this, [this] {
        m_countStale = true;
        if (isVisible()) {
            countPages();
        }
    });
}

PrintPage::~PrintPage()
{
    stopCounting();
}

QString PrintPage::pageCount() const
{
    return m_pages->text();
}

void PrintPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_countStale) {
        countPages();
    }
}

void PrintPage::stopCounting()
{
    ++m_countGeneration; // its outcome, if already on its way, is dropped
    if (m_counting) {
        m_countProgress->cancel();
        m_counting->wait();
        delete m_counting;
        m_counting = nullptr;
    }
}

void PrintPage::yieldCount()
{
    if (m_counting) {
        stopCounting();
        m_countStale = true;
    }
}

void PrintPage::countPages()
{
    stopCounting();
    m_countStale = false;
    m_pages->setText(QStringLiteral("Подсчёт страниц…"));
    m_countProgress = std::make_shared<registry::Progress>();
    // Written by the counting thread before it ends, read once it has.
    auto pages = std::make_shared<int>(-1);
    m_counting = QThread::create([progress = m_countProgress, pages, table = m_desk.tablePath(),
                                  layout = chosenLayout(), order = chosenOrder()] {
        try {
            *pages = registry::countPages(table, layout, order, progress.get());
        } catch (const std::exception&) {
            // no count to show: the registry cannot be read, which its tasks will say
        }
    });
    kit::connectEvent(m_counting, &QThread::finished, this,
                      [this, pages, counting = m_counting, generation = m_countGeneration] {
                          if (generation != m_countGeneration) {
                              return;
                          }
                          counting->deleteLater();
                          m_counting = nullptr;
                          m_pages->setText(*pages >= 0 ? toBePrinted(*pages) : QString());
                      });
    m_counting->start();
}

QString PrintPage::note() const
{
    return m_note->text();
}

registry::PdfLayout PrintPage::chosenLayout() const
{
    return m_cards->isChecked() ? registry::PdfLayout::Cards : registry::PdfLayout::List;
}

registry::RecordOrder PrintPage::chosenOrder() const
{
    return m_nameOrder->isChecked() ? registry::RecordOrder::Name : registry::RecordOrder::Table;
}

std::shared_ptr<QPrinter> PrintPage::newPrinter() const
{
    // A4 with the PDF's margins unless the user picks otherwise in the dialog: the pages then
    // break where the PDF's do.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    printer->setDocName(kStem);
    return printer;
}

void PrintPage::print()
{
    m_note->clear();
    if (!m_noRegistry->check()) {
        return;
    }
    std::shared_ptr<QPrinter> printer = newPrinter();
    if (!m_desk.seams().setUpPrinter(*printer, this)) {
        return;
    }
    const registry::PdfLayout layout = chosenLayout();
    const registry::RecordOrder order = chosenOrder();
    // A QPrinter may be painted on another thread than the one that made it, as long as only
    // one paints it: the task has it to itself until it ends, and keeps it alive till then.
    m_panel->start(QStringLiteral("Печать реестра…"), [printer, table = m_desk.tablePath(), layout,
                                                       order](registry::Progress& progress) {
        const int pages = registry::printRegistry(table, *printer, layout, order, &progress);
        const QString file =
            printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName() : QString();
        if (!file.isEmpty()) {
            return TaskPanel::Outcome{QStringLiteral("Реестр напечатан в файл (%1):\n%2")
                                          .arg(pagesText(pages), QDir::toNativeSeparators(file)),
                                      file};
        }
        return TaskPanel::Outcome{QStringLiteral("Реестр отправлен на принтер «%1»: %2.")
                                      .arg(printer->printerName(), pagesText(pages)),
                                  {}};
    });
}

void PrintPage::preview()
{
    m_note->clear();
    if (!m_noRegistry->check()) {
        return;
    }
    // Made on a thread of its own, a page painted only when it comes into view: this window
    // goes on answering meanwhile.
    auto* window = new PreviewWindow(m_desk.tablePath(), chosenLayout(), chosenOrder(), this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    kit::connectEvent(window, &PreviewWindow::printWanted, this, &PrintPage::print);
    window->open();
}

void PrintPage::saveAsPdf()
{
    m_note->clear();
    if (!m_noRegistry->check()) {
        return;
    }
    QDir().mkpath(m_desk.documentsFolder());
    const QString path = m_desk.datedFileInDocuments(kStem, QStringLiteral("pdf"));
    const registry::PdfLayout layout = chosenLayout();
    const registry::RecordOrder order = chosenOrder();
    m_openWhenDone = true;
    m_panel->start(QStringLiteral("Сохранение реестра в PDF…"), [table = m_desk.tablePath(), path,
                                                                 layout, order](
                                                                    registry::Progress& progress) {
        registry::writePdf(table, path, layout, order, false, &progress);
        return TaskPanel::Outcome{
            QStringLiteral("Реестр сохранён в PDF:\n%1").arg(QDir::toNativeSeparators(path)), path};
    });
}

void PrintPage::showSavedPdf(bool succeeded)
{
    const bool open = std::exchange(m_openWhenDone, false);
    if (!open || !succeeded) {
        return;
    }
    const QString file = m_panel->file();
    if (!m_desk.seams().openFile(file)) {
        kit::tell(this, QStringLiteral("Сохранить в PDF"),
                  QStringLiteral("Программа для просмотра PDF не найдена, поэтому файл не открыт.\n"
                                 "Реестр сохранён в файл:\n%1")
                      .arg(QDir::toNativeSeparators(file)));
    }
}
