#include "desk/RegistryPage.h"

#include "desk/Desk.h"
#include "desk/RegistryWatch.h"
#include "desk/ServerMovePanel.h"
#include "desk/TaskPanel.h"
#include "menu/MenuSettings.h"
#include "registry/safety/Backup.h"
#include "registry/server/ServerRegistry.h"
#include "ui/kit/EventEntry.h"
#include "ui/kit/MessageBoxes.h"
#include "ui/kit/ShownText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

const QLocale kRussian(QLocale::Russian, QLocale::Russia);

QString sizeText(qint64 bytes)
{
    if (bytes < 1024) {
        return QStringLiteral("%1 байт").arg(bytes);
    }
    const char* const units[] = {"КБ", "МБ", "ГБ", "ТБ"};
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    for (; value >= 1024 && unit < 3; ++unit) {
        value /= 1024;
    }
    return kRussian.toString(value, 'f', value < 10 ? 1 : 0) + u' ' +
           QString::fromUtf8(units[unit]);
}

// The time the newest backup of the table in its default folder was made; invalid when there
// is none.
QDateTime lastBackupTime(const QString& table)
{
    for (const registry::BackupFile& backup :
         registry::listBackups(table, registry::defaultBackupFolder(table))) {
        if (backup.made.isValid()) {
            return backup.made; // listed newest first
        }
    }
    return {};
}

} // namespace

RegistryPage::RegistryPage(Desk& desk, QWidget* parent)
    : QWidget(parent), m_desk(desk), m_state(plainLabel(this)), m_folder(plainLabel(this)),
      m_file(plainLabel(this)), m_records(plainLabel(this)), m_size(plainLabel(this)),
      m_lastBackup(plainLabel(this)), m_location(plainLabel(this)),
      m_start(new QPushButton(QStringLiteral("&Открыть Lorven"), this)),
      m_change(new QPushButton(QStringLiteral("С&менить папку…"), this)),
      m_watch(new RegistryWatch(desk, *this)), m_moves(new ServerMovePanel(desk, this))
{
    m_state->setObjectName(QStringLiteral("state"));
    m_folder->setObjectName(QStringLiteral("folder"));
    m_file->setObjectName(QStringLiteral("file"));
    m_records->setObjectName(QStringLiteral("records"));
    m_size->setObjectName(QStringLiteral("size"));
    m_lastBackup->setObjectName(QStringLiteral("lastBackup"));
    m_location->setObjectName(QStringLiteral("location"));

    auto* figures = new QFormLayout;
    figures->addRow(QStringLiteral("Папка реестра:"), m_folder);
    figures->addRow(QStringLiteral("Файл:"), m_file);
    figures->addRow(QStringLiteral("Реестр хранится:"), m_location);
    figures->addRow(QStringLiteral("Организаций в реестре:"), m_records);
    figures->addRow(QStringLiteral("Размер файла:"), m_size);
    figures->addRow(QStringLiteral("Последняя резервная копия:"), m_lastBackup);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_start);
    buttons->addWidget(m_change);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(figures);
    layout->addWidget(m_state);
    layout->addLayout(buttons);
    layout->addWidget(m_moves);
    layout->addStretch(1);

    kit::connectEvent(m_start, &QPushButton::clicked, this, [this] {
        if (!m_desk.startLorven()) {
            kit::tell(this, QStringLiteral("Lorven"),
                      QStringLiteral("Не удалось запустить программу lorven-launcher."),
                      kit::Tone::Critical);
        }
    });
    kit::connectEvent(m_change, &QPushButton::clicked, this, &RegistryPage::changeFolder);
    kit::connectEvent(&m_desk, &Desk::registryChanged, this, &RegistryPage::refresh);
    // Lorven's saves, a backup made elsewhere, the file come or gone: shown as they happen.
    kit::connectEvent(m_watch, &RegistryWatch::changed, this, [this] {
        if (isVisible()) {
            refresh();
        }
    });
}

RegistryPage::~RegistryPage()
{
    for (QThread* counting : findChildren<QThread*>(Qt::FindDirectChildrenOnly)) {
        counting->wait();
    }
}

void RegistryPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
    m_watch->start();
}

void RegistryPage::refresh()
{
    const quint64 reading = ++m_reading; // a count still on its way is for an earlier reading
    const QString table = m_desk.tablePath();
    const QString folder = QFileInfo(table).absolutePath();
    kit::setShownText(m_folder, QDir::toNativeSeparators(folder));
    kit::setShownText(m_file, QDir::toNativeSeparators(table));
    m_records->clear();
    m_size->clear();
    m_lastBackup->clear();
    m_location->clear();
    m_state->clear();
    m_moves->offer(false, false);

    const QFileInfo file(table);
    const QDateTime backedUp = lastBackupTime(table);
    m_lastBackup->setText(backedUp.isValid()
                              ? kRussian.toString(backedUp, QStringLiteral("dd.MM.yyyy HH:mm"))
                              : QStringLiteral("нет"));
    // Without the file no value is left blank: each says why it is not there.
    if (!QFileInfo(folder).isDir()) {
        m_records->setText(QStringLiteral("нет: папка не найдена"));
        m_size->setText(m_records->text());
        m_state->setText(QStringLiteral("Папка реестра не найдена. Если это сетевая папка, "
                                        "возможно, она не подключена: подключите её или укажите "
                                        "другую папку кнопкой «Сменить папку…»."));
        return;
    }
    if (!file.isFile()) {
        m_records->setText(QStringLiteral("нет: нет файла table.db"));
        m_size->setText(m_records->text());
        m_state->setText(QStringLiteral("В папке реестра нет файла table.db. Если это сетевая "
                                        "папка, возможно, она не подключена или файл перенесён. "
                                        "«Открыть Lorven» предложит создать пустой реестр или "
                                        "указать файл."));
        return;
    }
    // A link's few rows, read here: the count below says why, should it fail to read.
    try {
        const std::optional<ServerLink> link = registry::serverLinkOf(table);
        m_location->setText(whereTheRegistryLives(table, link));
        m_moves->offer(true, link.has_value());
    } catch (const registry::RegistryError&) {
        m_moves->offer(false, false);
    }
    m_size->setText(sizeText(file.size()));
    // Counted off the interface thread: the engine reads every page of the table (a tenth of
    // a second for 100,000 records, longer from a slow network folder), and the window shows
    // at once without waiting for it.
    m_records->setText(QStringLiteral("считается…"));
    const QPointer<RegistryPage> self(this);
    QThread* counting = QThread::create([self, reading, table] {
        QString records;
        QString failure;
        try {
            records = kRussian.toString(registry::organizationCount(table));
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, reading, records, failure] {
                if (self) {
                    kit::runHandler([&] { self->showCount(reading, records, failure); });
                }
            },
            Qt::QueuedConnection);
    });
    counting->setParent(this);
    connect(counting, &QThread::finished, counting, &QObject::deleteLater);
    counting->start();
}

void RegistryPage::showCount(quint64 reading, const QString& records, const QString& failure)
{
    if (reading != m_reading) {
        return;
    }
    m_records->setText(failure.isEmpty() ? records : QStringLiteral("не читается"));
    if (!failure.isEmpty()) {
        kit::setShownText(m_state, QStringLiteral("Не удалось прочитать реестр: %1").arg(failure));
    }
}

void RegistryPage::changeFolder()
{
    m_desk.pickTable(this);
}
