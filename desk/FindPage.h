#pragma once

#include "registry/core/Organization.h"

#include <QWidget>
#include <vector>

class Desk;
class FoundModel;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class TaskPanel;

// The desk's page for organizations found by any words or telephone digits, listed as they
// come, by record number or by the column whose header was clicked; a click on one shows its
// whole record, to read and copy.
class FindPage : public QWidget
{
    Q_OBJECT

public:
    struct Found
    {
        qint64 recordNumber = 0;
        Organization organization;
    };

    explicit FindPage(Desk& desk, QWidget* parent = nullptr);
    ~FindPage() override; // a running search is stopped and waited for

    // How many organizations the running or last search has listed.
    qsizetype foundCount() const;

private:
    void search();
    void append(quint64 search, const std::vector<Found>& found);
    // The organization on the list's row as listed, or none.
    const Found* foundAt(const QModelIndex& shown) const;
    void showRecord(const QModelIndex& shown);

    Desk& m_desk;
    QLineEdit* m_words;
    QPushButton* m_find;
    TaskPanel* m_panel;
    QLabel* m_count;
    FoundModel* m_model;
    QTableView* m_results;
    QPlainTextEdit* m_record;
    QPushButton* m_copyWhole;
    // Which search the batches arriving belong to: those of an earlier one are dropped.
    quint64 m_search = 0;
};
