#pragma once

#include <QWidget>

class Desk;

// The desk's page for the registry: its folder and file, records, size, the last backup's date;
// «Открыть Lorven»; «Сменить папку…».
class RegistryPage : public QWidget
{
    Q_OBJECT

public:
    explicit RegistryPage(Desk& desk, QWidget* parent = nullptr);

private:
    Desk& m_desk;
};
