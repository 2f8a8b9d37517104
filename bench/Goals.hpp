#pragma once

// Runs the registered benchmarks, then prints each goal beside what was measured: the
// ratio of two cases' times per item (both from this run), or one case's time per item.
// With --benchmark_repetitions the medians are compared.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

/// A goal: `subject` at most `limit` times `baseline`, or, without a baseline, at most
/// `limit` nanoseconds per item.
struct Goal {
    std::string subject;
    std::string baseline;
    double limit;
    std::string what;
};

/// Keeps the time per item of every case (its median when repeated).
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(std::vector<Run> const& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (Run const& run : runs) {
            if (run.error_occurred ||
                (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median"))
                continue;
            std::string name = run.run_name.str();
            auto items = run.counters.find("items_per_second");
            double const perItem = items != run.counters.end() && items->second.value > 0
                                       ? 1e9 / items->second.value
                                       : run.GetAdjustedRealTime() * toNanoseconds(run.time_unit);
            if (run.run_type == Run::RT_Aggregate || !m_perItem.count(name))
                m_perItem[name] = perItem;
        }
    }

    bool has(std::string const& name) const { return m_perItem.count(name) != 0; }
    double perItem(std::string const& name) const { return m_perItem.at(name); }

private:
    static double toNanoseconds(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1;
        case benchmark::kMicrosecond:
            return 1e3;
        case benchmark::kMillisecond:
            return 1e6;
        case benchmark::kSecond:
            return 1e9;
        }
        return 1;
    }

    std::map<std::string, double> m_perItem;
};

inline std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

/// Prints one line per goal whose cases ran; returns the number of goals not met.
inline int printGoals(Collector const& c, std::vector<Goal> const& goals) {
    int missed = 0;
    std::printf("\nGoals (load average %s):\n", loadAverage().c_str());
    for (Goal const& g : goals) {
        if (!c.has(g.subject) || (!g.baseline.empty() && !c.has(g.baseline)))
            continue;
        double const value = c.perItem(g.subject);
        bool met;
        if (g.baseline.empty()) {
            met = value <= g.limit;
            std::printf("  %-46s %10.1f ns/item   goal <= %.1f ns   %s\n", g.what.c_str(), value,
                        g.limit, met ? "met" : "NOT MET");
        } else {
            double const ratio = value / c.perItem(g.baseline);
            met = ratio <= g.limit;
            std::printf("  %-46s %10.2fx (%.1f vs %.1f ns/item)   goal <= %.2fx   %s\n",
                        g.what.c_str(), ratio, value, c.perItem(g.baseline), g.limit,
                        met ? "met" : "NOT MET");
        }
        missed += met ? 0 : 1;
    }
    return missed;
}

/// The whole program: runs what the filter selects (`defaultFilter` when the caller
/// gives none), then prints the goals and whatever `more` prints. Always exits 0: a
/// benchmark informs, never fails.
inline int run(int argc, char** argv, std::vector<Goal> const& goals,
               std::string const& defaultFilter = "",
               std::function<void(Collector const&)> const& more = {}) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::string filter = benchmark::GetBenchmarkFilter();
    if ((filter.empty() || filter == "all") && !defaultFilter.empty())
        filter = defaultFilter;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector, filter);
    printGoals(collector, goals);
    if (more)
        more(collector);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
