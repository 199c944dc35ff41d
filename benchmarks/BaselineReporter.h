#pragma once

// Each figure is read against a baseline measured in the same run, so the
// ratio, not the absolute time, is what carries from one machine to another.
// A baseline is registered under its figure's name followed by
// ":baseline(<what it is>)"; after the usual table the reporter prints one
// line per figure with its baseline and the ratio of the two.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace orvel::bench {

inline std::string baselineName(const std::string& figure, const std::string& what) {
    return figure + ":baseline(" + what + ")";
}

class BaselineReporter : public benchmark::ConsoleReporter {
public:
    BaselineReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            // Nanoseconds of wall time per iteration.
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            // The registered name, without the "/real_time" and the like
            // that the options add.
            const auto& name = run.run_name.function_name;
            times_[name] = seconds * 1e9;
            order_.push_back(name);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-44s %12s   %-34s %12s %8s\n", "figure", "time", "baseline", "time", "ratio");
        for (const auto& name : order_) {
            const auto at = name.find(":baseline(");
            if (at != std::string::npos) continue;
            std::string baseline;
            for (const auto& [other, time] : times_)
                if (other.rfind(name + ":baseline(", 0) == 0) baseline = other;
            if (baseline.empty()) {
                std::printf("%-44s %12s\n", name.c_str(), format(times_[name]).c_str());
                continue;
            }
            const auto what = baseline.substr(name.size() + 10, baseline.size() - name.size() - 11);
            std::printf("%-44s %12s   %-34s %12s %7.2fx\n", name.c_str(), format(times_[name]).c_str(), what.c_str(),
                        format(times_[baseline]).c_str(), times_[name] / times_[baseline]);
        }
        std::fflush(stdout);
    }

private:
    static std::string format(double nanoseconds) {
        char text[32];
        if (nanoseconds >= 1e6)
            std::snprintf(text, sizeof text, "%.2f ms", nanoseconds / 1e6);
        else if (nanoseconds >= 1e3)
            std::snprintf(text, sizeof text, "%.2f us", nanoseconds / 1e3);
        else
            std::snprintf(text, sizeof text, "%.0f ns", nanoseconds);
        return text;
    }

    std::map<std::string, double> times_;
    std::vector<std::string> order_;
};

// The main of every benchmark executable that reads figures against baselines.
inline int runWithBaselines(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BaselineReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace orvel::bench
