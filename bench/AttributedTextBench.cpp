// Status text becomes attributed text once per status: emoticon attachments,
// link tokens queued for expansion, coloured mentions and topics. Building the
// 200 texts of a timeline page (fresh objects each round, the status options)
// runs beside a plain scan of the same texts with the same patterns, which is
// the least any build must do; the two run in turns, and the target is a median
// ratio of the pairs of at most 2. Reading an object whose inputs did not change
// must rebuild nothing. A composer's text of 30,000 and of 300,000 characters full
// of links, mentions and topics is parsed with the composer's options: ten times
// the text must cost about ten times, not a hundred.

#include "Dispatch.h"
#include "PUIAttributedText.h"
#include "PliroEmoticonManager.h"
#include "PliroStatus.h"
#include "RegularExpression.h"
#include "ServiceSettings.h"
#include "TimelinePageGenerator.h"

#include <QApplication>
#include <QJsonDocument>

#include "MedianReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using foundation::RegularExpression;

const std::vector<QString> &pageTexts() {
    static const std::vector<QString> texts = [] {
        std::vector<QString> out;
        const QJsonDocument doc = QJsonDocument::fromJson(TimelinePageGenerator::page(200));
        const auto parsed = PliroModel::objectsWithJSONObject<PliroStatus>(doc.object(), {});
        for (const auto &status : parsed->as<PliroStatus>())
            out.push_back(status->text());
        return out;
    }();
    return texts;
}

const toolkit::Font &statusFont() {
    static const toolkit::Font font = *toolkit::Font::named(QStringLiteral("HelveticaNeue"), 14);
    return font;
}

void buildPage() {
    for (const QString &text : pageTexts()) {
        auto t = PUIAttributedText::initWithPlainText(text);
        t->setFont(statusFont());
        t->setParseOptions(PUIAttributedText::kStatusParseOptions);
        benchmark::DoNotOptimize(t->attributedString().get());
        benchmark::DoNotOptimize(t->activeRanges().get());
    }
}

void BM_BuildAttributedText(benchmark::State &state) {
    for (auto _ : state)
        buildPage();
    state.SetItemsProcessed(state.iterations() * int64_t(pageTexts().size()));
}

// The same patterns over the same texts, keeping the matches and asking the
// catalogue about each bracketed phrase; no string, attachment or colour.
class PlainScan {
public:
    PlainScan()
        : emoticons_(RegularExpression::create(QStringLiteral("\\[([^ \\[]*?)]"))),
          links_(RegularExpression::create(
              QStringLiteral("(http://%1/)([a-zA-Z0-9]+)")
                  .arg(
                      QString(foundation::ServiceSettings::current()->shortLinkHost()).replace(".", "\\.")))),
          mentions_(RegularExpression::create(QStringLiteral("@([\\x{4e00}-\\x{9fa5}A-Za-z0-9_\\-]+)"))),
          topics_(RegularExpression::create(QStringLiteral("#(.+?)#"))) {}

    void scanPage() {
        const auto &catalogue = PliroEmoticonManager::sharedManager();
        for (const QString &text : pageTexts()) {
            found_.clear();
            emoticons_->enumerateMatches(text, [&](const RegularExpression::Match &m) {
                if (catalogue->phraseExists(text.mid(m.range.location, m.range.length)))
                    found_.push_back(m.range);
                return true;
            });
            for (const auto *re : {links_.get(), mentions_.get(), topics_.get()})
                re->enumerateMatches(text, [&](const RegularExpression::Match &m) {
                    found_.push_back(m.range);
                    return true;
                });
            benchmark::DoNotOptimize(found_.data());
        }
    }

private:
    std::shared_ptr<RegularExpression> emoticons_, links_, mentions_, topics_;
    std::vector<foundation::Range> found_;
};

void BM_PlainScan(benchmark::State &state) {
    PlainScan scan;
    for (auto _ : state)
        scan.scanPage();
    state.SetItemsProcessed(state.iterations() * int64_t(pageTexts().size()));
}

// The ratio from pairs run side by side, build and scan in turns (which goes first
// alternates), and the median of the pairs' ratios: a load that comes and goes
// during the run weighs on both halves of a pair alike.
double pairedRatio(int pairs) {
    PlainScan scan;
    const auto timed = [](auto &&f) {
        const auto start = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> ratios;
    ratios.reserve(size_t(pairs));
    for (int i = 0; i < pairs; ++i) {
        double build = 0, plain = 0;
        if (i % 2 == 0) {
            build = timed(buildPage);
            plain = timed([&] { scan.scanPage(); });
        } else {
            plain = timed([&] { scan.scanPage(); });
            build = timed(buildPage);
        }
        if (plain > 0) ratios.push_back(build / plain);
    }
    if (ratios.empty()) return -1;
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    return ratios[ratios.size() / 2];
}

std::vector<PUIAttributedTextRef> &builtPage() {
    static std::vector<PUIAttributedTextRef> page = [] {
        std::vector<PUIAttributedTextRef> out;
        for (const QString &text : pageTexts()) {
            auto t = PUIAttributedText::initWithPlainText(text);
            t->setFont(statusFont());
            t->setParseOptions(PUIAttributedText::kStatusParseOptions);
            t->attributedString();
            out.push_back(std::move(t));
        }
        return out;
    }();
    return page;
}

uint64_t rebuildsOf(const std::vector<PUIAttributedTextRef> &page) {
    uint64_t n = 0;
    for (const auto &t : page)
        n += t->rebuildCount();
    return n;
}

// A timeline scrolling by: every cell reads its status's text again.
void BM_ReadUnchanged(benchmark::State &state) {
    auto &page = builtPage();
    for (auto _ : state)
        for (const auto &t : page) {
            benchmark::DoNotOptimize(t->attributedString().get());
            benchmark::DoNotOptimize(t->activeRanges().get());
        }
    state.SetItemsProcessed(state.iterations() * int64_t(page.size()));
}

QString crowdedText(int length) {
    const QString piece = QStringLiteral("see https://example.org/a?b=1 @someone_here #topic# and ");
    QString t;
    while (t.size() < length)
        t += piece;
    return t;
}

void BM_ParseComposerText(benchmark::State &state) {
    const QString text = crowdedText(int(state.range(0)));
    for (auto _ : state) {
        PUIAttributedText t;
        t.setPlainText(text);
        t.setParseOptions(PUIAttributedText::kComposerParseOptions);
        benchmark::DoNotOptimize(t.attributedString().get());
    }
}

BENCHMARK(BM_ParseComposerText)
    ->Arg(30000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BuildAttributedText)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadUnchanged)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

constexpr int kPairs = 301;

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchsupport::MedianReporter reporter;
    const uint64_t before = rebuildsOf(builtPage());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const uint64_t after = rebuildsOf(builtPage());
    const double build = reporter.median("BM_BuildAttributedText/"), scan = reporter.median("BM_PlainScan/");
    if (build > 0 && scan > 0)
        std::printf("\n200 status texts: attributed text %.1f us, plain scan %.1f us, median ratio of %d "
                    "pairs run in turns %.2f (target <= 2)\n",
                    build, scan, kPairs, pairedRatio(kPairs));
    const double small = reporter.median("BM_ParseComposerText/30000"),
                 large = reporter.median("BM_ParseComposerText/300000");
    if (small > 0)
        std::printf("composer text full of links, mentions and topics: 30,000 characters %.2f ms, 300,000 "
                    "%.2f ms, ratio %.1f (target <= 15, linear)\n",
                    small, large, large / small);
    std::printf("reading 200 unchanged texts again: %.1f us, rebuilds %llu (target 0)\n",
                reporter.median("BM_ReadUnchanged/"), static_cast<unsigned long long>(after - before));
    // Work still in flight ends before the statics go, as the program does.
    foundation::dispatch::shutdown();
    benchmark::Shutdown();
    return 0;
}
