#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <initializer_list>

class Desk;
class QLabel;
class QPushButton;

// Said at the top of a page while the registry has no table.db, with the launcher's own ways
// out: an existing table.db, or a new empty registry. The page's work waits till there is one:
// its controls are kept disabled, so nothing asks for a file name first and then fails.
class NoRegistry : public QWidget
{
    Q_OBJECT

public:
    // Placed on page, it looks again whenever the page is shown or the registry changes.
    NoRegistry(Desk& desk, QWidget& page);

    // Keeps work disabled while there is no table.db.
    void guard(QWidget* work);
    // Made on page and put at the top of its box layout, keeping work disabled.
    static NoRegistry* atTop(Desk& desk, QWidget& page, std::initializer_list<QWidget*> work);
    // Looks again: shows or hides itself; true when table.db is there.
    bool check();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pickTable();
    void makeTable();

    Desk& m_desk;
    QLabel* m_text;
    QPushButton* m_pick;
    QPushButton* m_make;
    QList<QPointer<QWidget>> m_work;
};
