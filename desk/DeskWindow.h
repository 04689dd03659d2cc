#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class Desk;
class QDialog;
class QListWidget;
class QStackedWidget;

// The desk's one window, "Реестр организаций — обслуживание": the registry's tasks listed on
// the left, the chosen task's page on the right, and a small menu with the help (F1) and "О
// программе". Each page is made when it is first shown, so the window is up before the pages
// behind it have read anything. Every task and every button of a page answers Alt and its
// underlined letter, no two alike while one page is shown; Ctrl+F goes to finding.
class DeskWindow : public QWidget
{
    Q_OBJECT

public:
    explicit DeskWindow(Desk& desk, QWidget* parent = nullptr);

    // The page of the task titled `title` ("Выгрузить"), made if need be and shown; nullptr
    // when there is none.
    QWidget* showTask(const QString& title);

    // The help page (F1): what each task does and where the registry lives. Closed by Esc.
    void showHelp();
    // "О программе": the desk's version and what it is for.
    void showAbout();

private:
    struct Task
    {
        QString title; // as listed, with the underlined letter marked by '&'
        QString shown; // without the mark: what findItems and the tests compare
        QString help;  // one sentence for the help page
        std::function<QWidget*()> make;
        QWidget* page = nullptr; // made when first shown
    };

    void addTask(const QString& title, const QString& help, std::function<QWidget*()> make);
    void showRow(int row);
    void goToTask(int row);
    QString helpText() const;

    Desk& m_desk;
    QListWidget* m_tasks;
    QStackedWidget* m_pages;
    std::vector<Task> m_taskList;
    QDialog* m_help = nullptr;
};
