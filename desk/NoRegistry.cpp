#include "desk/NoRegistry.h"

#include "desk/Desk.h"
#include "desk/TaskPanel.h"
#include "menu/MenuSettings.h"
#include "ui/kit/EventEntry.h"
#include "ui/kit/MessageBoxes.h"
#include "ui/kit/ShownText.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

NoRegistry::NoRegistry(Desk& desk, QWidget& page)
    : QWidget(&page), m_desk(desk), m_text(plainLabel(this)),
      m_pick(new QPushButton(QStringLiteral("Указать &файл table.db…"), this)),
      m_make(new QPushButton(this))
{
    m_text->setObjectName(QStringLiteral("noRegistry"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pick);
    buttons->addWidget(m_make);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
    hide();

    kit::connectEvent(m_pick, &QPushButton::clicked, this, &NoRegistry::pickTable);
    kit::connectEvent(m_make, &QPushButton::clicked, this, &NoRegistry::makeTable);
    kit::connectEvent(&m_desk, &Desk::registryChanged, this, &NoRegistry::check);
    page.installEventFilter(this);
}

void NoRegistry::guard(QWidget* work)
{
    m_work << work;
}

NoRegistry* NoRegistry::atTop(Desk& desk, QWidget& page, std::initializer_list<QWidget*> work)
{
    auto* said = new NoRegistry(desk, page);
    for (QWidget* each : work) {
        said->guard(each);
    }
    if (auto* layout = qobject_cast<QBoxLayout*>(page.layout())) {
        layout->insertWidget(0, said);
    }
    return said;
}

void NoRegistry::pickTable()
{
    m_desk.pickTable(this);
}

void NoRegistry::makeTable()
{
    // A missing folder is never made again: it may be where a network folder is mounted.
    QString folder = menu::registryFolder(m_desk.settings());
    if (!QFileInfo(folder).isDir()) {
        folder = m_desk.seams().chooseFolder(
            this, QStringLiteral("Выберите папку для нового реестра"), QDir::homePath());
        if (folder.isEmpty()) {
            return;
        }
    }
    const QString refusal = menu::makeEmptyTable(m_desk.settings(), folder);
    if (!refusal.isEmpty()) {
        kit::tell(this, QStringLiteral("Lorven"), refusal, kit::Tone::Critical);
        return;
    }
    emit m_desk.registryChanged();
}

bool NoRegistry::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        check();
    }
    return QWidget::eventFilter(watched, event);
}

bool NoRegistry::check()
{
    const bool there = QFileInfo(m_desk.tablePath()).isFile();
    const QString table = m_desk.tablePath();
    const QString folder = QDir::toNativeSeparators(QFileInfo(table).absolutePath());
    const bool folderThere = QFileInfo(QFileInfo(table).absolutePath()).isDir();
    if (!there) {
        kit::setShownText(
            m_text,
            folderThere
                ? QStringLiteral("Реестра ещё нет: в папке «%1» нет файла table.db.\n"
                                 "Укажите файл table.db, если реестр лежит в другом месте "
                                 "(например, в общей папке), или создайте новый пустой реестр.")
                      .arg(folder)
                : QStringLiteral("Папка реестра «%1» не найдена.\n"
                                 "Если это сетевая папка, возможно, она не подключена: подключите "
                                 "её. Можно также указать файл table.db в другом месте или "
                                 "создать новый пустой реестр в другой папке.")
                      .arg(folder));
        m_make->setText(folderThere ? QStringLiteral("Созд&ать пустой реестр здесь")
                                    : QStringLiteral("Созд&ать новый реестр…"));
    }
    setVisible(!there);
    for (QWidget* work : m_work) {
        if (work) {
            work->setEnabled(there);
        }
    }
    return there;
}
