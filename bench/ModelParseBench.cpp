// Parsing a timeline page into PliroStatus objects, beside the plain JSON parse
// of the same bytes. Target: building the models costs at most 1.3 times the
// plain parse, and the cost per status stays flat from 50 to 1000 statuses.

#include "AllocationCounter.h"
#include "Dispatch.h"
#include "PliroJSONDocument.h"
#include "PliroStatus.h"
#include "TimelinePageGenerator.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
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
}

// The program's path from an answer's bytes to its models: the answer is read
// once into a PliroJSONDocument (PliroHTTPResponse) and the statuses step builds
// the models from it.
void BM_StatusModels(benchmark::State &state) {
    const QByteArray &bytes = pageOf(int(state.range(0)));
    for (auto _ : state) {
        const auto document = PliroJSONDocument::fromJson(bytes);
        auto statuses = PliroModel::objectsWithJSONObject<PliroStatus>(document->root(), {});
        benchmark::DoNotOptimize(statuses);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

double threadCpuMicroseconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// Where the model path's time goes, per status (CPU us): the parse, building the
// models, freeing them, freeing the document; beside the plain parse and its
// freeing in the same loop.
void BM_StatusModelPhases(benchmark::State &state) {
    const QByteArray &bytes = pageOf(int(state.range(0)));
    double plain = 0, parse = 0, build = 0, freeModels = 0, freeDocument = 0;
    int64_t parseAllocations = 0, modelAllocations = 0;
    for (auto _ : state) {
        const double p0 = threadCpuMicroseconds();
        {
            QJsonDocument plainDocument = QJsonDocument::fromJson(bytes);
            benchmark::DoNotOptimize(plainDocument);
        }
        plain += threadCpuMicroseconds() - p0;
        const int64_t a0 = allocationcounter::count();
        const double t0 = threadCpuMicroseconds();
        std::shared_ptr<const PliroJSONDocument> doc = PliroJSONDocument::fromJson(bytes);
        const double t1 = threadCpuMicroseconds();
        const int64_t a1 = allocationcounter::count();
        auto statuses = PliroModel::objectsWithJSONObject<PliroStatus>(doc->root(), {});
        const double t2 = threadCpuMicroseconds();
        const int64_t a2 = allocationcounter::count();
        parseAllocations += a1 - a0;
        modelAllocations += a2 - a1;
        statuses.reset();
        const double t3 = threadCpuMicroseconds();
        doc.reset();
        const double t4 = threadCpuMicroseconds();
        parse += t1 - t0;
        build += t2 - t1;
        freeModels += t3 - t2;
        freeDocument += t4 - t3;
    }
    const double n = double(state.iterations()) * double(state.range(0));
    state.counters["0_plain"] = plain / n;
    state.counters["1_parse"] = parse / n;
    state.counters["2_models"] = build / n;
    state.counters["3_freeModels"] = freeModels / n;
    state.counters["4_freeDoc"] = freeDocument / n;
    // Allocations per status of the parse and of building the models.
    state.counters["allocParse"] = double(parseAllocations) / n;
    state.counters["allocModels"] = double(modelAllocations) / n;
}

BENCHMARK(BM_PlainJsonParse)
    ->Arg(50)
    ->Arg(200)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StatusModels)
    ->Arg(50)
    ->Arg(200)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_StatusModelPhases)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

// Keeps the median CPU time of every benchmark, so the ratios can be printed.
// Both paths run on one thread; CPU time leaves out the waits of a busy machine,
// which real time adds to whichever run they happen to hit.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const auto &run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                times[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedCPUTime();
            if (run.run_type == Run::RT_Iteration && run.run_name.function_name == "BM_StatusModelPhases") {
                const auto at = [&](const char *name) {
                    const auto it = run.counters.find(name);
                    return it == run.counters.end() ? 0.0 : double(it->second);
                };
                const double plain = at("0_plain");
                if (plain > 0)
                    interleaved[run.run_name.args] =
                        (at("1_parse") + at("2_models") + at("3_freeModels") + at("4_freeDoc")) / plain;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
    // The same ratio from the phases of one loop, which a busy machine disturbs less.
    std::map<std::string, double> interleaved;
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
        std::printf("%4d statuses: models / plain parse = %.2f (target <= 1.3); per status %.1f us (plain "
                    "%.1f us), CPU time\n",
                    n, models->second / plain->second, models->second * 1000.0 / n,
                    plain->second * 1000.0 / n);
        const auto phases = reporter.interleaved.find(std::to_string(n));
        if (phases != reporter.interleaved.end())
            std::printf("               the same from the phases of one loop = %.2f\n", phases->second);
    }
    // Work still in flight ends before the statics go, as the program does.
    foundation::dispatch::shutdown();
    benchmark::Shutdown();
    return 0;
}
