#include "desk/DeskWindow.h"

#include "desk/BackupsPage.h"
#include "desk/CheckPage.h"
#include "desk/Desk.h"
#include "desk/DuplicatesPage.h"
#include "desk/ExportPage.h"
#include "desk/FindPage.h"
#include "desk/ImportPage.h"
#include "desk/PrintPage.h"
#include "desk/RegistryPage.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QStackedWidget>

DeskWindow::DeskWindow(Desk& desk, QWidget* parent)
    : QWidget(parent), m_tasks(new QListWidget(this)), m_pages(new QStackedWidget(this))
{
    setWindowTitle(QStringLiteral("Реестр организаций — обслуживание"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_tasks);
    layout->addWidget(m_pages, 1);

    addTask(QStringLiteral("Реестр"), new RegistryPage(desk));
    addTask(QStringLiteral("Выгрузить"), new ExportPage(desk));
    addTask(QStringLiteral("Загрузить из таблицы"), new ImportPage(desk));
    addTask(QStringLiteral("Печать"), new PrintPage(desk));
    addTask(QStringLiteral("Резервные копии"), new BackupsPage(desk));
    addTask(QStringLiteral("Проверить"), new CheckPage(desk));
    addTask(QStringLiteral("Найти"), new FindPage(desk));
    addTask(QStringLiteral("Дубликаты"), new DuplicatesPage(desk));

    m_tasks->setFixedWidth(m_tasks->sizeHintForColumn(0) + 2 * m_tasks->frameWidth() + 16);
    connect(m_tasks, &QListWidget::currentRowChanged, m_pages, &QStackedWidget::setCurrentIndex);
    m_tasks->setCurrentRow(0);
    resize(900, 600);
}

void DeskWindow::addTask(const QString& title, QWidget* page)
{
    m_tasks->addItem(title);
    m_pages->addWidget(page);
}

QWidget* DeskWindow::showTask(const QString& title)
{
    const QList<QListWidgetItem*> found = m_tasks->findItems(title, Qt::MatchExactly);
    if (found.isEmpty()) {
        return nullptr;
    }
    m_tasks->setCurrentItem(found.first());
    return m_pages->currentWidget();
}
