#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class Desk;
class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

namespace registry {
class Progress;
}

// Runs a page's long task off the interface thread, with a progress bar and "Отмена", then
// tells its outcome in plain text, with buttons to open the file it made and to show that
// file's folder. A task stopped by "Отмена" leaves nothing half done: the library's tasks undo
// what they had begun when their progress throws.
class TaskPanel : public QWidget
{
    Q_OBJECT

public:
    struct Outcome
    {
        QString message; // what was done, in Russian, for the user
        QString file;    // the file made, if any: offered to open and to show
    };
    // Runs on a thread of its own; reports through progress, and throws RegistryError (a
    // failure, its message shown) or Cancelled through progress.advance().
    using Work = std::function<Outcome(registry::Progress& progress)>;

    TaskPanel(Desk& desk, QWidget* parent = nullptr);
    ~TaskPanel() override; // a running task is cancelled and waited for

    // Starts work, saying `what` is being done ("Выгрузка реестра…"). One task at a time.
    // A task that cannot stop half way (its progress never throws) offers no "Отмена".
    enum class Stop
    {
        Offered,
        NotOffered
    };
    void start(const QString& what, Work work, Stop stop = Stop::Offered);
    bool isRunning() const;
    void cancel();

    // What the last task ended with, as shown.
    QString message() const;
    QString file() const { return m_file; }
    bool succeeded() const { return m_succeeded; }

signals:
    // While true, the page keeps its inputs still.
    void runningChanged(bool running);
    void finished(bool succeeded);

private:
    void report(qint64 done, qint64 total);
    // Shows message, as much of it as a label lays out.
    void say(const QString& message);
    void finish();

    Desk& m_desk;
    QLabel* m_what;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    QLabel* m_message;
    QString m_messageText; // whole, where the label shows a bounded part
    QPushButton* m_openFile;
    QPushButton* m_showFolder;

    QThread* m_thread = nullptr;
    std::shared_ptr<registry::Progress> m_progress;
    // Written by the task's thread before it ends, read once it has.
    std::shared_ptr<Outcome> m_outcome;
    std::shared_ptr<QString> m_failure;
    std::shared_ptr<bool> m_cancelled;
    QString m_file;
    bool m_succeeded = false;
};

// A label for text that comes from outside the desk's source (file names, the table's values,
// the library's messages): shown as it is, never as markup, wrapped and selectable. Such text is
// set with kit::setShownText, which lays out a bounded part of it.
QLabel* plainLabel(QWidget* parent);
