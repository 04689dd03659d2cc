#pragma once

#include <QWidget>

class Desk;

// The desk's page for the list or the cards, through the print dialog with a preview, or to a PDF.
class PrintPage : public QWidget
{
    Q_OBJECT

public:
    explicit PrintPage(Desk& desk, QWidget* parent = nullptr);

private:
    Desk& m_desk;
};
