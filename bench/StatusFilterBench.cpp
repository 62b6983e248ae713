// Filtering a page of statuses through an account's filters runs on a
// background queue for every page the home timeline loads. The walk is one
// pass over the page, each status trying the filters in order, so its cost must
// grow linearly with the page size and with the number of filters. Pages come
// from the seeded timeline generator (about half of them reposts, which the
// keyword filters also look into).

#include "Dispatch.h"
#include "PliroAccount.h"
#include "PliroStatus.h"
#include "PliroStatusFilter.h"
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

std::vector<std::shared_ptr<PliroBaseStatus>> makePage(int count) {
    const QJsonDocument doc = QJsonDocument::fromJson(TimelinePageGenerator::page(count));
    const auto parsed = PliroModel::objectsWithJSONObject<PliroStatus>(doc.object(), {});
    std::vector<std::shared_ptr<PliroBaseStatus>> page;
    for (const auto &o : parsed->items())
        page.push_back(std::dynamic_pointer_cast<PliroBaseStatus>(o));
    return page;
}

// An account with `keywords` keyword filters that match nothing, so every
// status is tried against all of them (the costly case), plus the mention
// marker and the advertisement filter.
std::shared_ptr<PliroAccount> makeAccount(int keywords) {
    auto account = std::make_shared<PliroAccount>();
    auto user = std::make_shared<PliroUser>();
    user->setUserID(1);
    user->setScreenName(QStringLiteral("benchmark-account"));
    account->setUser(user);
    account->setFilterAdvertisements(true);
    for (int i = 0; i < keywords; ++i)
        account->addFilterWithKeyword(QStringLiteral("unmatched keyword %1").arg(i), 0);
    return account;
}

void walk(benchmark::State &state, int pageSize, int keywords) {
    const auto page = makePage(pageSize);
    const auto account = makeAccount(keywords);
    for (auto _ : state) {
        // As a stream does: a fresh set per page, then one pass in page order.
        const PliroStatusFilterList filters = account->allFilters();
        std::vector<std::shared_ptr<PliroBaseStatus>> visible, hidden;
        visible.reserve(page.size());
        for (const auto &status : page) {
            bool hide = false;
            for (const auto &f : filters)
                if (f->validateStatus(status)) {
                    hide = true;
                    break;
                }
            (hide ? hidden : visible).push_back(status);
        }
        benchmark::DoNotOptimize(visible.data());
        benchmark::DoNotOptimize(hidden.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(page.size()));
}

// Page size at 50 keyword filters; the filter count at a page of 200.
void BM_FilterPage(benchmark::State &state) {
    walk(state, int(state.range(0)), 50);
}
void BM_FilterCount(benchmark::State &state) {
    walk(state, 200, int(state.range(0)));
}

BENCHMARK(BM_FilterPage)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FilterCount)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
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
    const double page200 = reporter.median("BM_FilterPage/200");
    if (page200 >= 0)
        std::printf("\na page of 200 statuses through 50 keyword filters: %.1f us (%.3f us a status)\n",
                    page200, page200 / 200);
    // Linear growth: doubling the page or the filters about doubles the time.
    std::printf("doubling (target: about 2x each, linear, not quadratic)\n");
    const double p100 = reporter.median("BM_FilterPage/100"), p400 = reporter.median("BM_FilterPage/400");
    if (p100 > 0 && page200 > 0 && p400 > 0)
        std::printf("  page 100 -> 200: %.2fx, 200 -> 400: %.2fx\n", page200 / p100, p400 / page200);
    const double f25 = reporter.median("BM_FilterCount/25"), f50 = reporter.median("BM_FilterCount/50"),
                 f100 = reporter.median("BM_FilterCount/100");
    if (f25 > 0 && f50 > 0 && f100 > 0)
        std::printf("  filters 25 -> 50: %.2fx, 50 -> 100: %.2fx\n", f50 / f25, f100 / f50);
    // Work still in flight ends before the statics go, as the program does.
    foundation::dispatch::shutdown();
    benchmark::Shutdown();
    return 0;
}
