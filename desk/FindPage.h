#pragma once

#include <QWidget>

class Desk;

// The desk's page for organizations found by any words or telephone digits, listed as they come.
class FindPage : public QWidget
{
    Q_OBJECT

public:
    explicit FindPage(Desk& desk, QWidget* parent = nullptr);

private:
    Desk& m_desk;
};
