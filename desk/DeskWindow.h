#pragma once

#include <QWidget>

class Desk;
class QListWidget;
class QStackedWidget;

// The desk's one window, "Реестр организаций — обслуживание": the registry's tasks listed on
// the left, the chosen task's page on the right.
class DeskWindow : public QWidget
{
    Q_OBJECT

public:
    explicit DeskWindow(Desk& desk, QWidget* parent = nullptr);

    // The page of the task titled `title` ("Выгрузить"), shown; nullptr when there is none.
    QWidget* showTask(const QString& title);

private:
    void addTask(const QString& title, QWidget* page);

    QListWidget* m_tasks;
    QStackedWidget* m_pages;
};
