// Scrolling a table whose cells draw text in the background, and laying out a
// status text with attachments against a plain QTextLayout of the same text.
//
// Prints the median time per scrolled frame, the cell drawings per frame once
// the rows are drawn (target: no redraw of a visible cell that is already
// drawn), and the layout ratio (target at most 1.3).

#include "AttributedString.h"
#include "Compositor.h"
#include "DrawingContext.h"
#include "HostView.h"
#include "TableView.h"
#include "TextRenderer.h"

#include "Dispatch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

using namespace toolkit;
using foundation::Point;
using foundation::Range;
using foundation::Rect;
using foundation::Size;

namespace {

// A scroll run puts Rows behind a TableView in a HostView, moves the offset a little at a time and
// renders after each move. Meanwhile g_drawings counts calls of TextCell::drawRect and Rows::shown
// counts the cells handed out; their difference is the redraw figure. The counter is atomic
// because the cells are set to draw in the background. Layout is timed by two registered
// benchmarks and again by timePerLayout, whose two modes main alternates to print the ratio. The
// dispatch is shut down only after the last measurement.
std::atomic<uint64_t> g_drawings{0};

class TextCell : public TableViewCell {
public:
    // The identifier "text" must stay the one Rows::cellForRow asks for, or no cell is found for
    // reuse.
    TextCell() : TableViewCell(0, QStringLiteral("text")) {
        setDrawsInBackground(true);
        setOpaque(true);
        renderer_ = std::make_shared<TextRenderer>();
    }
    // Gives the renderer a new string and marks the cell for drawing, so a row handed out should
    // cost one drawing; scrollTable subtracts exactly that.
    void setRow(qint64 row) {
        auto s = std::make_shared<AttributedString>(
            QStringLiteral("Row %1: scrolling text drawn off the main thread, 第%1行").arg(row));
        s->setFont(Font::systemFont(14));
        s->setColor(QColor(40, 40, 40));
        renderer_->setAttributedString(s);
        setNeedsDisplay();
    }
    // Ignores the rectangle it is given and fills the whole bounds, as the cell was declared
    // opaque and must leave no pixel unpainted.
    void drawRect(const Rect &) override {
        ++g_drawings;
        auto *ctx = DrawingContext::current();
        ctx->fillRect(bounds(), Qt::white);
        renderer_->setFrame(bounds().insetBy(12, 10));
        renderer_->drawInContext(*ctx);
    }

private:
    std::shared_ptr<TextRenderer> renderer_;
};

// 2000 rows of 80 make 160000 in height, while 240 frames of 7 move only 1680, so a run never
// comes near the last row.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    qint64 numberOfRowsInSection(TableView &, qint64) override { return 2000; }
    double heightForRow(TableView &, const IndexPath &) override { return 80; }
    std::shared_ptr<TableViewCell> cellForRow(TableView &t, const IndexPath &p) override {
        // The static cast holds because TextCell is the only kind of cell made here under this
        // identifier.
        auto cell = std::static_pointer_cast<TextCell>(t.dequeueReusableCell(QStringLiteral("text")));
        if (!cell) cell = std::make_shared<TextCell>();
        cell->setRow(p.row);
        // Counts reused cells as well as new ones, because both get a new row to draw.
        ++shown;
        return cell;
    }
    uint64_t shown = 0;
};

// Called before the counter is read, so that drawings still on their way are included.
void settle() {
    // Background drawings land on the main queue.
    foundation::dispatch::drainForTests(5);
}

struct ScrollResult {
    double medianMs = 0;
    double drawingsPerFrame = 0;
    double redrawsOfDrawnCells = 0;
};

// Needs at least one frame: the median is taken by index and the totals are divided by the count.
ScrollResult scrollTable(int frames) {
    HostView host;
    host.resize(1280, 800);
    auto rows = std::make_shared<Rows>();
    auto table = std::make_shared<TableView>(Rect(0, 0, 1280, 800));
    table->setDataSource(rows);
    table->setDelegate(rows);
    host.rootView()->addSubview(table);
    table->reloadData();
    // The opening rows are asked for and drawn before the counts start; otherwise a whole screen
    // of first drawings would be charged to the scrolling.
    host.renderImage();
    settle();
    host.renderImage();
    std::vector<double> times;
    // g_drawings is global and keeps growing from run to run, so only the difference from this
    // point counts.
    const uint64_t drawings0 = g_drawings, shown0 = rows->shown;
    QElapsedTimer timer;
    for (int i = 0; i < frames; ++i) {
        timer.start();
        // Rows of 80 at 7 per frame bring in a new one about every eleventh frame. Over 240 frames
        // that is 1680 / 80 = 21 rows, or about 0.09 drawings per frame if each is drawn once.
        table->setContentOffset(Point(0, table->contentOffset().y + 7));
        host.renderImage();
        times.push_back(timer.nsecsElapsed() / 1e6);
        // Runs after the time has been taken, so waiting for the background work isn't part of a
        // frame's time.
        if (i % 8 == 0) settle();
    }
    settle();
    std::sort(times.begin(), times.end());
    ScrollResult r;
    // For 240 sorted times this is index 120, the upper of the two middle values.
    r.medianMs = times[times.size() / 2];
    const double drawings = double(g_drawings - drawings0);
    const double newRows = double(rows->shown - shown0);
    r.drawingsPerFrame = drawings / frames;
    // 25 drawings for 21 rows handed out in 240 frames give 4 / 240, about 0.017. The floor at
    // zero covers rows handed out but not drawn.
    r.redrawsOfDrawnCells = std::max(0.0, drawings - newRows) / frames;
    return r;
}

const QString &statusText() {
    static const QString t = QStringLiteral(
        "今天天气不错 [smile] going out with @friend_01 to see #sunset# http://t.cn/abc123 "
        "[heart][heart] and later http://t.cn/xyz789 more text here for the rest ok [cool] end");
    return t;
}

AttributedStringRef statusString() {
    auto s = std::make_shared<AttributedString>(statusText());
    s->setFont(Font::systemFont(14));
    s->setColor(QColor(30, 30, 30));
    const QString &t = statusText();
    // Listed from the back of the text to the front. "[heart]" stands twice because the text holds
    // it twice, and each pass takes the last one still there.
    for (const QString &phrase : {QStringLiteral("[cool]"), QStringLiteral("[heart]"),
                                  QStringLiteral("[heart]"), QStringLiteral("[smile]")}) {
        const qsizetype at = s->string().lastIndexOf(phrase);
        if (at < 0) continue;
        auto a = std::make_shared<TextAttachment>();
        a->setContentSize(Size(18, 18));
        a->setPlaceholderSize(Size(20, 18));
        // Ascent 14 and descent -4 span the 18 of the content height; the placeholder is 2 wider
        // than the content.
        a->setFontAscent(14);
        a->setFontDescent(-4);
        s->replaceWithAttachment(Range(at, phrase.size()), a);
    }
    // Colours come after the attachments, because a replacement can shift what follows it; each
    // range is looked up in the string as it now stands.
    for (const QString &link : {QStringLiteral("@friend_01"), QStringLiteral("#sunset#"),
                                QStringLiteral("http://t.cn/abc123"), QStringLiteral("http://t.cn/xyz789")}) {
        const qsizetype at = s->string().indexOf(link);
        if (at >= 0) s->setColor(QColor(20, 100, 200), Range(at, link.size()));
    }
    ParagraphStyle ps;
    ps.minimumLineHeight = 18;
    ps.maximumLineHeight = 21;
    s->setParagraphStyle(ps, s->wholeRange());
    (void)t;
    return s;
}

void BM_TableScroll(benchmark::State &state) {
    ScrollResult r;
    for (auto _ : state)
        r = scrollTable(240);
    state.counters["median_frame_ms"] = r.medianMs;
    state.counters["drawings_per_frame"] = r.drawingsPerFrame;
    state.counters["redraws_of_drawn_cells_per_frame"] = r.redrawsOfDrawnCells;
    std::printf("table scroll: median %.3f ms per frame, %.3f cell drawings per frame, %.3f redraws of drawn "
                "visible cells per frame (target 0)\n",
                r.medianMs, r.drawingsPerFrame, r.redrawsOfDrawnCells);
}
// One iteration is enough, since scrollTable already takes its median over 240 frames; the
// counters hold the result, while the reported time also includes building the table.
BENCHMARK(BM_TableScroll)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RendererLayout(benchmark::State &state) {
    auto s = statusString();
    for (auto _ : state) {
        // A new renderer each time keeps a layout made in one pass from serving the next.
        TextRenderer r;
        r.setAttributedString(s);
        benchmark::DoNotOptimize(r.sizeConstrainedToWidth(300));
    }
}
BENCHMARK(BM_RendererLayout);

void BM_PlainTextLayout(benchmark::State &state) {
    const QString text = statusText();
    const QFont font = Font::systemFont(14).qfont();
    for (auto _ : state) {
        QTextLayout layout(text, font);
        layout.beginLayout();
        double y = 0;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            // The width has to be set before the height is read, since it decides how much text
            // the line takes; 300 matches the renderer's width.
            line.setLineWidth(300);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        benchmark::DoNotOptimize(y);
    }
}
BENCHMARK(BM_PlainTextLayout);

// Returns the mean nanoseconds of one layout, including construction of the renderer or the
// QTextLayout, but not of the string.
double timePerLayout(bool renderer) {
    auto s = statusString();
    const QString text = statusText();
    const QFont font = Font::systemFont(14).qfont();
    const int n = 3000;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        if (renderer) {
            TextRenderer r;
            r.setAttributedString(s);
            benchmark::DoNotOptimize(r.sizeConstrainedToWidth(300));
        } else {
            QTextLayout layout(text, font);
            layout.beginLayout();
            double y = 0;
            for (;;) {
                QTextLine line = layout.createLine();
                if (!line.isValid()) break;
                line.setLineWidth(300);
                line.setPosition(QPointF(0, y));
                y += line.height();
            }
            layout.endLayout();
            benchmark::DoNotOptimize(y);
        }
    }
    return double(t.nsecsElapsed()) / n;
}

} // namespace

int main(int argc, char **argv) {
    // Must come before QApplication, which picks its platform plugin when constructed; a value set
    // by the caller wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Interleaved, to even out caches and frequency changes.
    double a = 0, b = 0;
    for (int i = 0; i < 3; ++i) {
        a += timePerLayout(true);
        b += timePerLayout(false);
    }
    // Each sum holds three means in nanoseconds, so dividing by 3000 averages the rounds and turns
    // them into microseconds: 3 × 12000 gives 12.0.
    std::printf(
        "status text layout: renderer %.1f us, plain QTextLayout %.1f us, ratio %.2f (target at most 1.3)\n",
        a / 3000.0, b / 3000.0, a / b);
    // Work still in flight ends before the statics go, as the program does.
    foundation::dispatch::shutdown();
    benchmark::Shutdown();
    return 0;
}
