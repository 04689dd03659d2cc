#include "desk/TaskPanel.h"

#include "desk/Desk.h"
#include "registry/core/Progress.h"
#include "registry/core/Registry.h"
#include "ui/kit/EventEntry.h"
#include "ui/kit/MessageBoxes.h"
#include "ui/kit/ShownText.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

TaskPanel::TaskPanel(Desk& desk, QWidget* parent)
    : QWidget(parent), m_desk(desk), m_what(new QLabel(this)), m_bar(new QProgressBar(this)),
      m_cancel(new QPushButton(QStringLiteral("О&тмена"), this)), m_message(new QLabel(this)),
      m_openFile(new QPushButton(QStringLiteral("Открыть фа&йл"), this)),
      m_showFolder(new QPushButton(QStringLiteral("Показать папк&у"), this))
{
    m_what->setTextFormat(Qt::PlainText);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* running = new QHBoxLayout;
    running->addWidget(m_bar, 1);
    running->addWidget(m_cancel);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_openFile);
    buttons->addWidget(m_showFolder);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_what);
    layout->addLayout(running);
    layout->addWidget(m_message);
    layout->addLayout(buttons);

    for (QWidget* widget : {static_cast<QWidget*>(m_what), static_cast<QWidget*>(m_bar),
                            static_cast<QWidget*>(m_cancel), static_cast<QWidget*>(m_openFile),
                            static_cast<QWidget*>(m_showFolder)}) {
        widget->hide();
    }
    kit::connectEvent(m_cancel, &QPushButton::clicked, this, &TaskPanel::cancel);
    kit::connectEvent(m_openFile, &QPushButton::clicked, this, [this] {
        if (!m_desk.seams().openFile(m_file)) {
            kit::tell(this, QStringLiteral("Открыть файл"),
                      QStringLiteral("Не найдена программа, которая открывает такие файлы.\n"
                                     "Файл сохранён здесь: %1")
                          .arg(QDir::toNativeSeparators(m_file)));
        }
    });
    kit::connectEvent(m_showFolder, &QPushButton::clicked, this, [this] {
        const QString folder = QFileInfo(m_file).absolutePath();
        if (!m_desk.seams().showFolder(folder)) {
            kit::tell(this, QStringLiteral("Показать папку"),
                      QStringLiteral("Папка файла: %1").arg(QDir::toNativeSeparators(folder)));
        }
    });
}

TaskPanel::~TaskPanel()
{
    if (m_thread) {
        m_progress->cancel();
        m_thread->wait();
    }
}

bool TaskPanel::isRunning() const
{
    return m_thread != nullptr;
}

QString TaskPanel::message() const
{
    return m_messageText;
}

void TaskPanel::say(const QString& message)
{
    m_messageText = message;
    kit::setShownText(m_message, message);
}

void TaskPanel::cancel()
{
    if (m_progress) {
        m_progress->cancel();
        m_cancel->setEnabled(false);
    }
}

void TaskPanel::start(const QString& what, Work work, Stop stop)
{
    Q_ASSERT(!isRunning());
    m_file.clear();
    m_succeeded = false;
    say({});
    m_openFile->hide();
    m_showFolder->hide();
    kit::setShownText(m_what, what);
    m_what->show();
    m_bar->setRange(0, 0); // busy until the task tells its total
    m_bar->show();
    m_cancel->setEnabled(true);
    m_cancel->setVisible(stop == Stop::Offered);

    // The progress reports from the task's thread reach the panel as queued calls; the
    // QPointer drops those that come after the panel is gone.
    QPointer<TaskPanel> self(this);
    m_progress = std::make_shared<registry::Progress>([self](qint64 done, qint64 total) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, done, total] {
                if (self) {
                    kit::runHandler([&] { self->report(done, total); });
                }
            },
            Qt::QueuedConnection);
    });
    m_outcome = std::make_shared<Outcome>();
    m_failure = std::make_shared<QString>();
    m_cancelled = std::make_shared<bool>(false);
    m_thread = QThread::create([work = std::move(work), progress = m_progress, outcome = m_outcome,
                                failure = m_failure, cancelled = m_cancelled] {
        try {
            *outcome = work(*progress);
        } catch (const registry::Cancelled&) {
            *cancelled = true;
        } catch (const std::exception& error) {
            *failure = QString::fromStdString(error.what());
        }
    });
    kit::connectEvent(m_thread, &QThread::finished, this, &TaskPanel::finish);
    m_thread->start();
    emit runningChanged(true);
}

void TaskPanel::report(qint64 done, qint64 total)
{
    if (!isRunning()) {
        return;
    }
    if (total <= 0) {
        m_bar->setRange(0, 0);
        return;
    }
    // The bar counts in thousandths: a QProgressBar's range is an int.
    m_bar->setRange(0, 1000);
    m_bar->setValue(static_cast<int>(std::min(done, total) * 1000 / total));
}

void TaskPanel::finish()
{
    m_thread->deleteLater();
    m_thread = nullptr;
    m_bar->hide();
    m_cancel->hide();
    m_what->hide();
    if (*m_cancelled) {
        say(QStringLiteral("Отменено. Ничего не изменено."));
    } else if (!m_failure->isEmpty()) {
        say(QStringLiteral("Не удалось: %1").arg(*m_failure));
    } else {
        m_succeeded = true;
        m_file = m_outcome->file;
        say(m_outcome->message);
        m_openFile->setVisible(!m_file.isEmpty());
        m_showFolder->setVisible(!m_file.isEmpty());
    }
    m_progress.reset();
    emit runningChanged(false);
    emit finished(m_succeeded);
}

QLabel* plainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}
