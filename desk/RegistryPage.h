#pragma once

#include <QWidget>

class Desk;
class QLabel;
class QPushButton;
class RegistryWatch;
class ServerMovePanel;

// The desk's page for the registry: its folder and file, records, size, the last backup's date;
// «Открыть Lorven»; «Сменить папку…»; where it lives, and its moves onto a server and back. Read
// again whenever it is shown or the registry changes.
class RegistryPage : public QWidget
{
    Q_OBJECT

public:
    explicit RegistryPage(Desk& desk, QWidget* parent = nullptr);
    ~RegistryPage() override; // waits for a count under way

    // Reads the registry's figures again.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void changeFolder();
    void showCount(quint64 reading, const QString& records, const QString& failure);

    Desk& m_desk;
    QLabel* m_state;
    QLabel* m_folder;
    QLabel* m_file;
    QLabel* m_records;
    QLabel* m_size;
    QLabel* m_lastBackup;
    QLabel* m_location;
    QPushButton* m_start;
    QPushButton* m_change;
    RegistryWatch* m_watch;
    ServerMovePanel* m_moves;
    // Which reading the count arriving belongs to: an earlier one's is dropped.
    quint64 m_reading = 0;
};
