#pragma once

#include "registry/print/RegistryPdf.h"

#include <QWidget>
#include <memory>

class Desk;
class QLabel;
class QPrinter;
class QPushButton;
class QRadioButton;
class TaskPanel;

// The desk's page for the list or the cards, through the print dialog with a preview, or to a PDF.
class PrintPage : public QWidget
{
    Q_OBJECT

public:
    explicit PrintPage(Desk& desk, QWidget* parent = nullptr);

    TaskPanel& panel() { return *m_panel; }
    // What the page last said beside the task panel (a preview's outcome).
    QString note() const;

private:
    registry::PdfLayout chosenLayout() const;
    registry::RecordOrder chosenOrder() const;
    std::shared_ptr<QPrinter> newPrinter() const;
    void print();
    void preview();
    void saveAsPdf();
    void showSavedPdf(bool succeeded);

    Desk& m_desk;
    QRadioButton* m_list;
    QRadioButton* m_cards;
    QRadioButton* m_tableOrder;
    QRadioButton* m_nameOrder;
    QPushButton* m_print;
    QPushButton* m_preview;
    QPushButton* m_pdf;
    QLabel* m_note;
    TaskPanel* m_panel;
    bool m_openWhenDone = false; // the PDF being saved is shown once it is there
};
