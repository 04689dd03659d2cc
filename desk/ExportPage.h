#pragma once

#include <QWidget>

class Desk;
class NoRegistry;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class TaskPanel;

// The desk's page for the registry to an XLSX workbook or a CSV file, in the Documents folder by
// default.
class ExportPage : public QWidget
{
    Q_OBJECT

public:
    explicit ExportPage(Desk& desk, QWidget* parent = nullptr);

    TaskPanel& panel() { return *m_panel; }

private:
    void exportRegistry();

    Desk& m_desk;
    QRadioButton* m_xlsx;
    QRadioButton* m_csv;
    QComboBox* m_header;
    QGroupBox* m_csvOptions;
    QComboBox* m_encoding;
    QComboBox* m_delimiter;
    QPushButton* m_export;
    TaskPanel* m_panel;
    NoRegistry* m_noRegistry;
};
