#pragma once

#include "registry/print/RegistryPdf.h"

#include <QWidget>
#include <memory>

class Desk;
class NoRegistry;
class QLabel;
class QPrinter;
class QPushButton;
class QRadioButton;
class QThread;
class TaskPanel;

namespace registry {
class Progress;
}

// The desk's page for the list or the cards, through the print dialog, previewed, or to a PDF.
class PrintPage : public QWidget
{
    Q_OBJECT

public:
    explicit PrintPage(Desk& desk, QWidget* parent = nullptr);
    ~PrintPage() override; // a count under way is cancelled and waited for

    TaskPanel& panel() { return *m_panel; }
    // What the page last said beside the task panel.
    QString note() const;
    // How many pages the chosen printout takes, as the page says it ("Будет напечатано…"), or
    // that they are being counted.
    QString pageCount() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    registry::PdfLayout chosenLayout() const;
    registry::RecordOrder chosenOrder() const;
    std::shared_ptr<QPrinter> newPrinter() const;
    void print();
    void preview();
    void saveAsPdf();
    void showSavedPdf(bool succeeded);
    // Counts the pages of the chosen printout on a thread of its own; the count shows when
    // it is done. A count under way for an earlier choice is dropped.
    void countPages();
    void stopCounting();
    // A count under way gives way to a printout, and is made again after it.
    void yieldCount();

    Desk& m_desk;
    QRadioButton* m_list;
    QRadioButton* m_cards;
    QRadioButton* m_tableOrder;
    QRadioButton* m_nameOrder;
    QPushButton* m_print;
    QPushButton* m_preview;
    QPushButton* m_pdf;
    QLabel* m_note;
    QLabel* m_pages;
    TaskPanel* m_panel;
    NoRegistry* m_noRegistry;
    bool m_openWhenDone = false; // the PDF being saved is shown once it is there
    bool m_countStale = true;    // counted again when the page is next shown
    QThread* m_counting = nullptr;
    int m_countGeneration = 0;
    std::shared_ptr<registry::Progress> m_countProgress;
};
