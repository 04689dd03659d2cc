#pragma once

#include <QWidget>

class Desk;

// The desk's page for the check's findings in plain Russian, with what to do for each.
class CheckPage : public QWidget
{
    Q_OBJECT

public:
    explicit CheckPage(Desk& desk, QWidget* parent = nullptr);

private:
    Desk& m_desk;
};
