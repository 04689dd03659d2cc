#pragma once

#include <QWidget>

class Desk;

// The desk's page for records taken in from an XLSX, ODS or CSV file, previewed and mapped to
// fields first.
class ImportPage : public QWidget
{
    Q_OBJECT

public:
    explicit ImportPage(Desk& desk, QWidget* parent = nullptr);

private:
    Desk& m_desk;
};
