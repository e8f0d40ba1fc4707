// What every benchmark here reports the same way: wall time and the CPU time of the whole process (all
// threads), each figure measured several times with its minimum and median, and our figure beside
// its peer's from the same run.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace benchsupport {

// Runs of every figure; QE_BENCH_REPETITIONS asks for more.
inline int repetitions() {
    const char* env = std::getenv("QE_BENCH_REPETITIONS");
    return std::max(3, env ? std::atoi(env) : 3);
}

inline double minimum(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// Wall time decides the iterations; CPU time counts every thread of the process; repeated runs are
// summarised by their minimum, median and spread.
inline void honest(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Repetitions(repetitions())
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("min", minimum);
}

// The minimum and median of each benchmark, wall and process CPU, in milliseconds.
struct Figure {
    double wallMin = 0, wallMedian = 0, cpuMin = 0, cpuMedian = 0;
    bool seen = false;
};

// Prints as the console does and keeps the figures for the comparisons after the run.
class Recorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Aggregate || r.error_occurred) continue;
            const double scale = toMs(r.time_unit);
            Figure& f =
                figures_[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)];
            if (r.aggregate_name == "min") {
                f.wallMin = r.GetAdjustedRealTime() * scale;
                f.cpuMin = r.GetAdjustedCPUTime() * scale;
                f.seen = true;
            } else if (r.aggregate_name == "median") {
                f.wallMedian = r.GetAdjustedRealTime() * scale;
                f.cpuMedian = r.GetAdjustedCPUTime() * scale;
            }
        }
    }

    // The figure of a benchmark by its name (with "/arg" for an argument), if it ran.
    const Figure* find(const std::string& name) const {
        const auto it = figures_.find(name);
        return it == figures_.end() || !it->second.seen ? nullptr : &it->second;
    }

    // "what: ours wall min/median, CPU min/median beside the peer's; peer/ours (or ours/peer)".
    void compare(const std::string& what, const std::string& ours, const std::string& peer,
                 const std::string& goal = {}) const {
        const Figure* a = find(ours);
        const Figure* b = find(peer);
        if (!a) return;
        std::printf("%s\n  ours %s: wall %.1f / %.1f ms, CPU %.1f / %.1f ms (min / median)\n", what.c_str(),
                    ours.c_str(), a->wallMin, a->wallMedian, a->cpuMin, a->cpuMedian);
        if (b) {
            std::printf("  peer %s: wall %.1f / %.1f ms, CPU %.1f / %.1f ms\n", peer.c_str(), b->wallMin,
                        b->wallMedian, b->cpuMin, b->cpuMedian);
            std::printf("  ours / peer: wall %.2f (min) %.2f (median), CPU %.2f (min) %.2f (median)\n",
                        a->wallMin / b->wallMin, a->wallMedian / b->wallMedian, a->cpuMin / b->cpuMin,
                        a->cpuMedian / b->cpuMedian);
        } else if (!peer.empty()) {
            std::printf("  peer %s: not run here (left out by the filter, or its library is not installed)\n",
                        peer.c_str());
        }
        if (!goal.empty()) std::printf("  goal: %s\n", goal.c_str());
    }

    // How the time grows with the work: time(large) / time(small) against factor, the ratio of the work.
    void scaling(const std::string& what, const std::string& small, const std::string& large, double factor,
                 const std::string& goal = {}) const {
        const Figure* a = find(small);
        const Figure* b = find(large);
        if (!a || !b) return;
        std::printf("%s\n  %s: wall %.1f / %.1f ms, CPU %.1f / %.1f ms (min / median)\n", what.c_str(),
                    small.c_str(), a->wallMin, a->wallMedian, a->cpuMin, a->cpuMedian);
        std::printf("  %s: wall %.1f / %.1f ms, CPU %.1f / %.1f ms\n", large.c_str(), b->wallMin,
                    b->wallMedian, b->cpuMin, b->cpuMedian);
        std::printf(
            "  %.0f times the work takes: wall %.2f (min) %.2f (median), CPU %.2f (min) %.2f (median) "
            "times the time; against linear: wall %.2f (min) %.2f (median), CPU %.2f (min) %.2f (median)\n",
            factor, b->wallMin / a->wallMin, b->wallMedian / a->wallMedian, b->cpuMin / a->cpuMin,
            b->cpuMedian / a->cpuMedian, b->wallMin / a->wallMin / factor,
            b->wallMedian / a->wallMedian / factor, b->cpuMin / a->cpuMin / factor,
            b->cpuMedian / a->cpuMedian / factor);
        if (!goal.empty()) std::printf("  goal: %s\n", goal.c_str());
    }

private:
    static double toMs(benchmark::TimeUnit u) {
        switch (u) {
        case benchmark::kNanosecond:
            return 1e-6;
        case benchmark::kMicrosecond:
            return 1e-3;
        case benchmark::kSecond:
            return 1e3;
        default:
            return 1.0;
        }
    }
    std::map<std::string, Figure> figures_;
};

} // namespace benchsupport
