#pragma once

#include <QWidget>

class Desk;
class NoRegistry;
class QLabel;
class QPushButton;
class QTreeWidget;
class TaskPanel;

// The desk's page for the check's findings in plain Russian, with what to do for each.
class CheckPage : public QWidget
{
    Q_OBJECT

public:
    explicit CheckPage(Desk& desk, QWidget* parent = nullptr);

    QTreeWidget* findings() const { return m_findings; }
    TaskPanel* panel() const { return m_panel; }
    // "Всё в порядке", or how many findings there are.
    QString summary() const;

private:
    void check();

    Desk& m_desk;
    QPushButton* m_check;
    QLabel* m_summary;
    QTreeWidget* m_findings;
    TaskPanel* m_panel;
    NoRegistry* m_noRegistry;
};
