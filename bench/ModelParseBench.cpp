// Parsing a timeline page into PliroStatus objects, beside the plain JSON parse
// of the same bytes. Target: building the models costs at most 1.5 times the
// plain parse, and the cost per status stays flat from 50 to 1000 statuses.

#include "PliroStatus.h"
#include "TimelinePageGenerator.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

const QByteArray &pageOf(int statuses) {
    static std::map<int, QByteArray> pages;
    auto &page = pages[statuses];
    if (page.isEmpty()) page = TimelinePageGenerator::page(statuses);
    return page;
}

void BM_PlainJsonParse(benchmark::State &state) {
    const QByteArray &bytes = pageOf(int(state.range(0)));
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.SetComplexityN(state.range(0));
}

void BM_StatusModels(benchmark::State &state) {
    const QByteArray &bytes = pageOf(int(state.range(0)));
    for (auto _ : state) {
        const QJsonDocument doc = QJsonDocument::fromJson(bytes);
        auto statuses = PliroModel::objectsWithJSONObject<PliroStatus>(QJsonValue(doc.object()), {});
        benchmark::DoNotOptimize(statuses);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_PlainJsonParse)
    ->Arg(50)
    ->Arg(200)
    ->Arg(1000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusModels)
    ->Arg(50)
    ->Arg(200)
    ->Arg(1000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Keeps the time per iteration of every run, so the ratios can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const auto &run : runs)
            if (run.run_type == Run::RT_Iteration) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("timeline page of 200 statuses: %lld bytes\n", static_cast<long long>(pageOf(200).size()));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int n : {50, 200, 1000}) {
        const std::string suffix = "/" + std::to_string(n);
        const auto plain = reporter.times.find("BM_PlainJsonParse" + suffix);
        const auto models = reporter.times.find("BM_StatusModels" + suffix);
        if (plain == reporter.times.end() || models == reporter.times.end()) continue;
        std::printf(
            "%4d statuses: models / plain parse = %.2f (target <= 1.5); per status %.1f us (plain %.1f us)\n",
            n, models->second / plain->second, models->second * 1000.0 / n, plain->second * 1000.0 / n);
    }
    benchmark::Shutdown();
    return 0;
}
