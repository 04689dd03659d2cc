#pragma once

// Timing and reporting shared by the benchmarks: every figure is a ratio against a floor
// measured in the same run, printed on a line of its own that scripts/bench reads.

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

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

// The median of `values` (the mean of the middle two for an even count); 0 for none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A program's times against its floor's, taken in alternating pairs so that both meet the
// same moments of a busy machine: the median of the pairwise ratios, and each side's median.
struct Paired
{
    double ratio;
    double value;
    double floor;
};

inline Paired paired(const std::vector<double>& program, const std::vector<double>& floor)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < program.size() && i < floor.size(); ++i)
        ratios.push_back(program[i] / floor[i]);
    return {median(ratios), median(program), median(floor)};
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
