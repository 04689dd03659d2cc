#include "desk/PrintPage.h"

#include "desk/Desk.h"
#include "desk/TaskPanel.h"
#include "registry/core/Registry.h"
#include "registry/print/RegistryPdf.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <utility>

namespace {

const QString kStem = QStringLiteral("Реестр организаций");

} // namespace

PrintPage::PrintPage(Desk& desk, QWidget* parent)
    : QWidget(parent), m_desk(desk),
      m_list(new QRadioButton(QStringLiteral("Список: строка на организацию"), this)),
      m_cards(new QRadioButton(QStringLiteral("Карточки: все сведения об организации"), this)),
      m_tableOrder(new QRadioButton(QStringLiteral("Как в реестре"), this)),
      m_nameOrder(new QRadioButton(QStringLiteral("По названию"), this)),
      m_print(new QPushButton(QStringLiteral("Печать…"), this)),
      m_preview(new QPushButton(QStringLiteral("Просмотр…"), this)),
      m_pdf(new QPushButton(QStringLiteral("Сохранить в PDF"), this)), m_note(new QLabel(this)),
      m_panel(new TaskPanel(desk, this))
{
    auto* look = new QGroupBox(QStringLiteral("Что печатать"), this);
    auto* lookLayout = new QVBoxLayout(look);
    lookLayout->addWidget(m_list);
    lookLayout->addWidget(m_cards);
    m_list->setChecked(true);

    auto* order = new QGroupBox(QStringLiteral("Порядок"), this);
    auto* orderLayout = new QVBoxLayout(order);
    orderLayout->addWidget(m_tableOrder);
    orderLayout->addWidget(m_nameOrder);
    m_tableOrder->setChecked(true);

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
    layout->addLayout(buttons);
    layout->addWidget(m_note);
    layout->addWidget(m_panel);
    layout->addStretch(1);

    connect(m_print, &QPushButton::clicked, this, &PrintPage::print);
    connect(m_preview, &QPushButton::clicked, this, &PrintPage::preview);
    connect(m_pdf, &QPushButton::clicked, this, &PrintPage::saveAsPdf);
    connect(m_panel, &TaskPanel::runningChanged, this, [this, look, order](bool running) {
        for (QWidget* input : {static_cast<QWidget*>(look), static_cast<QWidget*>(order),
                               static_cast<QWidget*>(m_print), static_cast<QWidget*>(m_preview),
                               static_cast<QWidget*>(m_pdf)}) {
            input->setEnabled(!running);
        }
    });
    connect(m_panel, &TaskPanel::finished, this, &PrintPage::showSavedPdf);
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
        registry::printRegistry(table, *printer, layout, order, &progress);
        const QString file =
            printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName() : QString();
        if (!file.isEmpty()) {
            return TaskPanel::Outcome{
                QStringLiteral("Реестр напечатан в файл:\n%1").arg(QDir::toNativeSeparators(file)),
                file};
        }
        return TaskPanel::Outcome{
            QStringLiteral("Реестр отправлен на принтер «%1».").arg(printer->printerName()), {}};
    });
}

void PrintPage::preview()
{
    m_note->clear();
    std::shared_ptr<QPrinter> printer = newPrinter();
    const registry::PdfLayout layout = chosenLayout();
    const registry::RecordOrder order = chosenOrder();
    QString failure;
    // The preview asks for its pages and reads them as soon as the request returns, and its
    // window must not repaint meanwhile, so they are painted here, on the interface thread,
    // without a turn of the event loop; the wait cursor says so.
    const bool printed = m_desk.seams().previewPrint(*printer, this, [&](QPrinter* target) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            registry::printRegistry(m_desk.tablePath(), *target, layout, order);
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        QApplication::restoreOverrideCursor();
    });
    if (!failure.isEmpty()) {
        m_note->setText(QStringLiteral("Не удалось: %1").arg(failure));
    } else if (printed) {
        m_note->setText(QStringLiteral("Реестр отправлен на печать."));
    }
}

void PrintPage::saveAsPdf()
{
    m_note->clear();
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
        showPlainMessage(
            this, QStringLiteral("Сохранить в PDF"),
            QStringLiteral("Программа для просмотра PDF не найдена, поэтому файл не открыт.\n"
                           "Реестр сохранён в файл:\n%1")
                .arg(QDir::toNativeSeparators(file)));
    }
}
