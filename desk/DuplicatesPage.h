#pragma once

#include "registry/duplicates/Duplicates.h"

#include <QWidget>
#include <vector>

class Desk;
class MergePanel;
class QLabel;
class QPushButton;
class QTreeWidget;
class TaskPanel;

// The desk's page for the records that are one firm: each group with why its records were put
// together, and the records themselves; a group chosen in the list is merged into the record
// the user keeps.
class DuplicatesPage : public QWidget
{
    Q_OBJECT

public:
    explicit DuplicatesPage(Desk& desk, QWidget* parent = nullptr);

    QTreeWidget* groups() const { return m_groups; }
    TaskPanel* panel() const { return m_panel; }
    MergePanel* mergePanel() const { return m_merge; }
    QString summary() const;

private:
    void find();
    void clearGroups();
    void chooseGroup();
    void merge();

    Desk& m_desk;
    QPushButton* m_find;
    QLabel* m_summary;
    QTreeWidget* m_groups;
    TaskPanel* m_panel;
    MergePanel* m_merge;
    std::vector<registry::DuplicateGroup> m_found; // as listed, in list order
};
