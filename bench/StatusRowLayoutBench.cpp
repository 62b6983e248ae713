// Status rows: the row layout of 1,000 statuses in a 400 pt status table (first
// layout with the text parsed, re-layout after a one-point width change, cache
// hits) beside a plain QTextLayout of the same texts, font and widths; and the
// drawing of a repost row with pictures through its real path beside its two
// text blocks drawn with QTextLayout into an image of the same size; and the
// first layout of one row holding a hostile text (1,000,000 characters without
// a break, 300,000 with links and mentions) beside a row of the page.

#include "BitmapContext.h"
#include "Dispatch.h"
#include "KQStatusCell.h"
#include "KQStatusTableView.h"
#include "MedianReporter.h"
#include "PMUserPreferences.h"
#include "PUIViewAdditions.h"
#include "PliroBaseStatus+StatusListAdditions.h"
#include "PliroLayoutCache.h"
#include "PliroStatus.h"
#include "TimelinePageGenerator.h"

#include <QApplication>
#include <QJsonDocument>
#include <QPainter>
#include <QTextLayout>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using L = PliroBaseStatusStatusListAdditions;
using Statuses = std::vector<std::shared_ptr<PliroStatus>>;
// Layouts are stored per column identifier, so table(), forget() and the drawing benchmarks must
// share this one; with another key, forget() would leave the old layouts in place.
const QString kColumn = QStringLiteral("bench-column");

// Parsed once, before any timing.
const Statuses &page(int count) {
    // Allocated once and never freed, so no status is destroyed during static teardown, after the
    // application object has gone. Benchmarks asking for the same count get the same objects, and
    // with them any text and layouts an earlier benchmark left there.
    static auto &pages = *new std::map<int, Statuses>();
    auto &list = pages[count];
    if (list.empty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(TimelinePageGenerator::page(count));
        const auto parsed = PliroModel::objectsWithJSONObject<PliroStatus>(doc.object(), {});
        for (const auto &s : parsed->as<PliroStatus>())
            list.push_back(s);
    }
    return list;
}

std::shared_ptr<KQStatusTableView> table(double width) {
    // One table serves all the benchmarks; the width given here counts only for the call that
    // creates it.
    static auto &t = *new std::shared_ptr<KQStatusTableView>(
        std::make_shared<KQStatusTableView>(foundation::Rect(0, 0, width, 800)));
    PUIViewAdditions::setColumnIdentifier(*t, kColumn);
    // Sets the width again on every call, because BM_Relayout can leave the shared table at 401
    // after an odd number of iterations.
    t->setFrame(foundation::Rect(0, 0, width, 800));
    return t;
}

// Forgets the parsed text and the layouts, as for statuses just received.
void forget(const Statuses &list) {
    for (const auto &s : list) {
        s->setAttributedText(nullptr);
        s->removeLayoutCacheWithIdentifier(kColumn);
        // A repost's quoted status keeps its own parsed text and layout, so both have to be
        // cleared or part of the next first layout would come from the cache.
        if (auto q = s->quotedBaseStatus()) {
            q->setAttributedText(nullptr);
            q->removeLayoutCacheWithIdentifier(kColumn);
        }
    }
}

void layoutAll(const Statuses &list, KQStatusTableView &t) {
    // Only the height is asked for, and DoNotOptimize keeps the compiler from dropping the call.
    // The layouts stay with the statuses, which is why callers can use an untimed pass to warm
    // them.
    for (const auto &s : list)
        benchmark::DoNotOptimize(L::heightInTableView(*s, t, 0));
}

void BM_FirstLayout(benchmark::State &state) {
    const auto &list = page(int(state.range(0)));
    auto t = table(400);
    for (auto _ : state) {
        // Clearing happens with the clock stopped, so each iteration times parsing plus layout and
        // not the freeing of the previous results.
        state.PauseTiming();
        forget(list);
        state.ResumeTiming();
        layoutAll(list, *t);
    }
}

void BM_Relayout(benchmark::State &state) {
    const auto &list = page(int(state.range(0)));
    auto t = table(400);
    // This untimed pass gets the texts parsed, which leaves only the layout at the new width for
    // the loop to measure.
    layoutAll(list, *t);
    double width = 400;
    for (auto _ : state) {
        state.PauseTiming();
        // Alternates 401, 400, 401 and so on, so no iteration asks for the width that the one
        // before it has just laid out.
        width = width == 400 ? 401 : 400;
        t->setFrame(foundation::Rect(0, 0, width, 800));
        state.ResumeTiming();
        layoutAll(list, *t);
    }
}

void BM_CacheHit(benchmark::State &state) {
    const auto &list = page(int(state.range(0)));
    auto t = table(400);
    // Fills the layouts at the same width the loop uses; without it the first timed pass would
    // include real layout work.
    layoutAll(list, *t);
    for (auto _ : state)
        layoutAll(list, *t);
}

// The same display texts in the same font at the same widths, laid out plainly.
void BM_PlainLayout(benchmark::State &state) {
    const auto &list = page(int(state.range(0)));
    struct Text {
        QString text;
        double width;
    };
    // Texts and widths are collected before the loop so that only QTextLayout is timed. A repost
    // adds two entries, its own text and the quoted one, to match the two blocks of its row.
    std::vector<Text> texts;
    for (const auto &s : list) {
        texts.push_back({s->displayPlainText(), L::textWidthInCellWithWidth(*s, 400, 0)});
        if (auto q = s->quotedBaseStatus())
            texts.push_back({q->displayPlainText(), L::textWidthInCellWithWidth(*q, 400, 0)});
    }
    const QFont font = L::textFont().qfont();
    for (auto _ : state) {
        for (const auto &t : texts) {
            QTextLayout layout(t.text, font);
            layout.beginLayout();
            double height = 0;
            // createLine() returns an invalid line once the text is used up, which ends the loop.
            // The width has to be set before the height is read and before the next line is
            // created, since it decides where the line breaks.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(t.width);
                height += line.height();
            }
            layout.endLayout();
            benchmark::DoNotOptimize(height);
        }
    }
}

// Texts far beyond any the service allows.
QString hugeText(int kind) {
    // A single run without spaces gives the line breaker no word boundary anywhere.
    if (kind == 0) return QString(1000000, QLatin1Char('x'));
    QString t;
    const QString piece = QStringLiteral("see http://t.pliro.example/abcDEF1 @someone_here and more ");
    // Whole pieces are appended, so the length ends just past the limit: 5,173 pieces of 58
    // characters make 300,034.
    while (t.size() < 300000)
        t += piece;
    return t;
}

void BM_HugeRowFirstLayout(benchmark::State &state) {
    auto status = std::make_shared<PliroStatus>();
    status->setText(hugeText(int(state.range(0))));
    auto t = table(400);
    for (auto _ : state) {
        state.PauseTiming();
        // The temporary list holds the same shared pointer, so clearing through it resets the very
        // status that is measured next.
        forget({status});
        state.ResumeTiming();
        benchmark::DoNotOptimize(L::heightInTableView(*status, *t, 0));
    }
}

// A repost with four pictures in a prepared cell.
std::shared_ptr<KQStatusCell> reposCell() {
    // Built by whichever drawing benchmark runs first and then shared, so both measure the same
    // repost at the same size.
    static auto &cell = *new std::shared_ptr<KQStatusCell>([] {
        const auto &list = page(200);
        std::shared_ptr<PliroStatus> repost;
        // There is no break, so the last repost with at least two pictures wins. The page must
        // contain one, because the result is dereferenced below.
        for (const auto &s : list)
            if (s->quotedBaseStatus() && s->quotedBaseStatus()->pics().size() > 1) repost = s;
        auto t = table(400);
        // Besides sizing the cell, this call leaves the layout under kColumn that
        // BM_DrawPlainTexts reads its text frames from. The 200-status page has its own objects,
        // so forget() on the larger pages does not remove it.
        const double height = L::heightInTableView(*repost, *t, 0);
        auto c = KQStatusCell::create();
        c->setFrame(foundation::Rect(0, 0, 400, height));
        c->setColumnIdentifier(kColumn);
        c->setStatus(repost);
        c->setTimeText(QStringLiteral("5 mins"));
        c->content()->setAttributedText(L::attributedText(*repost));
        c->quotedContent()->setAttributedText(L::attributedText(*repost->quotedBaseStatus()));
        c->prepareForDisplay();
        return c;
    }());
    return cell;
}

void BM_DrawRepostCell(benchmark::State &state) {
    auto cell = reposCell();
    for (auto _ : state) {
        // Taking the snapshot and creating and finishing the bitmap are inside the loop, so the
        // measured time covers the whole drawing path and not just the painting.
        auto snapshot = cell->drawingSnapshot();
        toolkit::BitmapContext bitmap(cell->bounds().size, 1, true);
        benchmark::DoNotOptimize(cell->drawInContext(bitmap.context(), true, snapshot));
        benchmark::DoNotOptimize(bitmap.finish());
    }
}

void BM_DrawPlainTexts(benchmark::State &state) {
    auto cell = reposCell();
    auto s = cell->status();
    // The row's own text frames give the plain drawing the same line widths and positions as the
    // cell. They exist only after reposCell() has laid the row out.
    auto cache = s->layoutCacheWithIdentifier(kColumn);
    const QFont font = L::textFont().qfont();
    const QString a = s->displayPlainText(), b = s->quotedBaseStatus()->displayPlainText();
    const QSize size(int(cell->bounds().width()), int(cell->bounds().height()));
    for (auto _ : state) {
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        for (const auto &[text, frame] :
             {std::pair{a, cache->textFrame()}, std::pair{b, cache->quotedTextFrame()}}) {
            QTextLayout layout(text, font);
            layout.beginLayout();
            double y = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(frame.width());
                line.setPosition(QPointF(0, y));
                y += line.height();
            }
            layout.endLayout();
            layout.draw(&painter, QPointF(frame.x(), frame.y()));
        }
        // Ends painting before the image is handed on, so all drawing has reached it within the
        // timed iteration.
        painter.end();
        benchmark::DoNotOptimize(image);
    }
}

// The two sizes are there for the growth check in main(), which divides the 4,000 median by the
// 1,000 one.
BENCHMARK(BM_FirstLayout)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Relayout)->Arg(1000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CacheHit)->Arg(1000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainLayout)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// The arguments are the kinds of hugeText(): 0 is the unbroken run, 1 the text with links and
// mentions.
BENCHMARK(BM_HugeRowFirstLayout)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DrawRepostCell)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DrawPlainTexts)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Set before any benchmark runs, so the same preference holds for every measurement.
    PMUserPreferences::sharedPreferences()->setPrefetchImages(false);
    benchsupport::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registrations above, arguments included, and the printed units must
    // match the Unit() given there.
    const double first = reporter.median("BM_FirstLayout/1000"),
                 first4k = reporter.median("BM_FirstLayout/4000");
    const double relayout = reporter.median("BM_Relayout/1000"), hit = reporter.median("BM_CacheHit/1000");
    const double plain = reporter.median("BM_PlainLayout/1000");
    // The plain time is the divisor of all three comparisons, so they are skipped without a
    // positive one. With 10 ms plain and 0.05 ms for hits, the last line shows 0.5 %.
    if (plain > 0) {
        std::printf("\n1,000 statuses at 400 pt, plain QTextLayout %.2f ms:\n", plain);
        std::printf("  first layout %.2f ms, ratio %.2f (target <= 2.5)\n", first, first / plain);
        std::printf("  re-layout after one point %.2f ms, ratio %.2f (target <= 1.5)\n", relayout,
                    relayout / plain);
        std::printf("  cache hits %.4f ms, %.3f %% of the plain layout (target < 1 %%)\n", hit,
                    100 * hit / plain);
    }
    // Linear growth would give a ratio of 4 for four times the statuses; the target leaves a tenth
    // on top.
    if (first > 0)
        std::printf("  4,000 statuses %.2f ms, %.2f x 1,000 (target <= 4.4)\n", first4k, first4k / first);
    const double huge = reporter.median("BM_HugeRowFirstLayout/0"),
                 linked = reporter.median("BM_HugeRowFirstLayout/1");
    // Dividing by 1,000 turns the time of the whole page into the average for one row: 50 ms
    // becomes 0.050 ms.
    if (first > 0)
        std::printf("one row, first layout on the main thread: 1,000,000 characters %.2f ms, 300,000 with "
                    "links and mentions %.2f ms, a row of the page %.3f ms (target < 16.7 ms, a frame)\n",
                    huge, linked, first / 1000);
    // Benchmarks without arguments are still reported with a suffix such as "/repeats:5", hence
    // the trailing slash.
    const double cell = reporter.median("BM_DrawRepostCell/"), texts = reporter.median("BM_DrawPlainTexts/");
    if (texts > 0)
        std::printf("repost row with pictures: drawn %.1f us, two plain text blocks %.1f us, ratio %.2f "
                    "(target <= 2)\n",
                    cell, texts, cell / texts);
    // Background work has to stop while the application object still exists, since returning from
    // main() destroys it.
    foundation::dispatch::shutdown();
    benchmark::Shutdown();
    return 0;
}
