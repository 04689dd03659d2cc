#pragma once

// Timing and reporting shared by the benchmarks: every figure is a ratio against a floor
// measured in the same run, printed on a line of its own that scripts/bench reads.

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <limits>

namespace bench {

// Milliseconds that one run of `run` takes.
template <typename Run> double elapsedMs(Run&& run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The best of `rounds` runs of `run`, in milliseconds; `prepare` runs untimed before each.
template <typename Prepare, typename Run> double bestOf(int rounds, Prepare&& prepare, Run&& run)
{
    double best = std::numeric_limits<double>::max();
    for (int round = 0; round < rounds; ++round) {
        prepare();
        best = std::min(best, elapsedMs(run));
    }
    return best;
}

// Prints "figure: <name> ratio=<ratio> target<=<target> ok" (or MISSED); returns whether
// the target is met.
inline bool figure(const char* name, double ratio, double target)
{
    const bool met = ratio <= target;
    std::printf("figure: %s ratio=%.2f target<=%g %s\n", name, ratio, target,
                met ? "ok" : "MISSED");
    return met;
}

} // namespace bench
