#pragma once

#include <QWidget>

class Desk;

// The desk's page for the registry to an XLSX workbook or a CSV file, in the Documents folder by
// default.
class ExportPage : public QWidget
{
    Q_OBJECT

public:
    explicit ExportPage(Desk& desk, QWidget* parent = nullptr);

private:
    Desk& m_desk;
};
