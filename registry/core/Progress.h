#pragma once

#include <QtGlobal>
#include <atomic>
#include <exception>
#include <functional>

// How far a long task has come, and the one way to stop it. A task calls advance() from the
// thread it runs on; any thread may call cancel(). After cancel() the next advance() throws
// Cancelled, which the task lets pass, undoing what it had begun: a cancelled task leaves
// nothing half done.
namespace registry {

class Cancelled : public std::exception
{
public:
    const char* what() const noexcept override { return "cancelled"; }
};

class Progress
{
public:
    // Told `done` of `total` units (records, pages); a total of 0 means not known yet. Called
    // on the task's thread, a few hundred times in a whole task at most.
    using Report = std::function<void(qint64 done, qint64 total)>;

    explicit Progress(Report report = {}) : m_report(std::move(report)) {}
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void cancel() noexcept { m_cancelled.store(true, std::memory_order_relaxed); }
    bool cancelled() const noexcept { return m_cancelled.load(std::memory_order_relaxed); }

    // Throws Cancelled once cancel() was called; reports when the task has come a step on.
    void advance(qint64 done, qint64 total);

private:
    Report m_report;
    std::atomic<bool> m_cancelled{false};
    qint64 m_reportedDone = -1;
    qint64 m_reportedTotal = -1;
};

// For the tasks' optional progress: advance when there is one.
inline void advance(Progress* progress, qint64 done, qint64 total)
{
    if (progress) {
        progress->advance(done, total);
    }
}

} // namespace registry
