#include "ui/kit/EventEntry.h"

#include "base/Exception.h"
#include "ui/kit/MessageBoxes.h"

#include <exception>

namespace kit {

namespace {

// The report must not throw either: a failure while reporting ends the report.
void reportFailure(const QString& message) noexcept
{
    try {
        showErrorReport(message);
    } catch (...) {
    }
}

std::function<void()>& actionStart()
{
    static std::function<void()> start;
    return start;
}

} // namespace

void setActionStart(std::function<void()> start)
{
    actionStart() = std::move(start);
}

void runHandler(const std::function<void()>& handler) noexcept
{
    if (!handler)
        return;
    try {
        if (actionStart())
            actionStart()();
        handler();
    } catch (const Exception& failure) {
        reportFailure(failure.message());
    } catch (const std::exception& failure) {
        reportFailure(QString::fromUtf8(failure.what()));
    } catch (...) {
        reportFailure(QStringLiteral("Unknown exception"));
    }
}

} // namespace kit
