// Adding a newer page to a stream drops the statuses it already lists. With a
// set of the listed IDs this is one pass over the list and one over the page,
// so the cost grows with list size plus page size, not with their product.
// Filtering a page (off the main thread, through the account's filters) is one
// pass over the page. Pages repeat half of the statuses already listed.

#include "Dispatch.h"
#include "PliroAccount.h"
#include "PliroAccountStream.h"
#include "PliroCallback.h"
#include "PliroStatus.h"
#include "PliroUser.h"
#include "TimelinePageGenerator.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include "MedianReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::shared_ptr<PliroStatus> status(uint64_t id) {
    auto s = std::make_shared<PliroStatus>();
    s->setSid(id);
    s->setCreatedAt(int64_t(id));
    return s;
}

class FilteredStream : public PliroAccountStream {
public:
    bool appliesStatusFilter() const override { return true; }
};

// A list of `listSize` statuses (IDs listSize..1) and a page of `pageSize`
// whose every other status is already listed.
void addNewer(benchmark::State &state) {
    const auto listSize = uint64_t(state.range(0));
    const auto pageSize = uint64_t(state.range(1));
    PliroStatusList list;
    for (uint64_t id = listSize; id >= 1; --id)
        list.push_back(status(id));
    PliroStatusList page;
    for (uint64_t i = 0; i < pageSize; ++i)
        page.push_back(i % 2 ? status(1 + (i * 7919) % listSize) : status(listSize + 1 + i));
    auto stream = std::make_shared<PliroAccountStream>();
    for (auto _ : state) {
        state.PauseTiming();
        stream->setStatuses(list);
        state.ResumeTiming();
        stream->addStatuses(page, 0);
        benchmark::DoNotOptimize(stream->statuses()->data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(listSize + pageSize));
}

PliroStatusList generatedPage(int count) {
    const QJsonDocument doc = QJsonDocument::fromJson(TimelinePageGenerator::page(count));
    const auto parsed = PliroModel::objectsWithJSONObject<PliroStatus>(doc.object(), {});
    return parsed->as<PliroBaseStatus>();
}

// The stream's own filtering step: filters taken on the main thread, the walk
// on a global queue, the visible statuses handed back on the main thread.
void filterPage(benchmark::State &state) {
    const int pageSize = int(state.range(0));
    auto account = std::make_shared<PliroAccount>();
    auto user = std::make_shared<PliroUser>();
    user->setUserID(1);
    user->setScreenName(QStringLiteral("benchmark-account"));
    account->setUser(user);
    for (int i = 0; i < 50; ++i)
        account->addFilterWithKeyword(QStringLiteral("unmatched keyword %1").arg(i), 0);
    auto stream = std::make_shared<FilteredStream>();
    stream->setAccount(account);
    auto array = std::make_shared<foundation::ObjectArray>();
    for (const auto &s : generatedPage(pageSize))
        array->append(s);
    for (auto _ : state) {
        bool done = false;
        auto inner = PliroCallbackForBlock(
            [&done](const foundation::ObjectRef &, const foundation::ObjectRef &) { done = true; });
        stream->filteringCallbackWithCallback(inner)->invoke(array);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(array->size()));
}

BENCHMARK(addNewer)
    ->Args({500, 200})
    ->Args({5000, 200})
    ->Args({5000, 2000})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(filterPage)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

using benchsupport::MedianReporter;

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double small = reporter.median("addNewer/500/200"), large = reporter.median("addNewer/5000/200"),
                 wide = reporter.median("addNewer/5000/2000");
    std::printf(
        "\nAdding a newer page of 200 (half duplicates): %.1f us into 500 statuses, %.1f us into 5000\n",
        small, large);
    std::printf("  list 500 -> 5000:  x%.2f (sum of sizes predicts x%.2f, their product x%.2f)\n",
                large / small, 5200.0 / 700.0, 10.0);
    std::printf("  page 200 -> 2000 into 5000: x%.2f (sum predicts x%.2f, product x%.2f)\n", wide / large,
                7000.0 / 5200.0, 10.0);
    const double f100 = reporter.median("filterPage/100"), f200 = reporter.median("filterPage/200"),
                 f400 = reporter.median("filterPage/400");
    std::printf(
        "Filtering through 50 keyword filters: %.1f us for 100, %.1f us for 200, %.1f us for 400 statuses\n",
        f100, f200, f400);
    std::printf("  page 200 -> 400: x%.2f (linear predicts x2.00)\n", f400 / f200);
    // Work still in flight ends before the statics go, as the program does.
    foundation::dispatch::shutdown();
    benchmark::Shutdown();
    return 0;
}
