#pragma once

#include <QWidget>

class Desk;
class QLabel;
class QPushButton;
class QTreeWidget;
class TaskPanel;

// The desk's page for the records that are one firm: each group with why its records were put
// together, and the records themselves.
class DuplicatesPage : public QWidget
{
    Q_OBJECT

public:
    explicit DuplicatesPage(Desk& desk, QWidget* parent = nullptr);

    QTreeWidget* groups() const { return m_groups; }
    TaskPanel* panel() const { return m_panel; }
    QString summary() const;

private:
    void find();

    Desk& m_desk;
    QPushButton* m_find;
    QLabel* m_summary;
    QTreeWidget* m_groups;
    TaskPanel* m_panel;
};
