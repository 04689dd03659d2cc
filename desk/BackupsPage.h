#pragma once

#include <QWidget>

class Desk;

// The desk's page for the backups listed; a copy now; a restore; the daily copy switched on and
// off.
class BackupsPage : public QWidget
{
    Q_OBJECT

public:
    explicit BackupsPage(Desk& desk, QWidget* parent = nullptr);

private:
    Desk& m_desk;
};
