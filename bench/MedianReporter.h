#pragma once

// A console reporter that also keeps the median real time of every benchmark
// run (in the benchmark's own unit), so that main() can print target ratios.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace benchsupport {

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // The median of the run named "function/args" ("BM_Scan/" without arguments),
    // or -1 when it did not run (filtered out, skipped with an error).
    double median(const std::string &name) const {
        const auto it = medians_.find(name);
        return it == medians_.end() ? -1.0 : it->second;
    }

private:
    std::map<std::string, double> medians_;
};

} // namespace benchsupport
