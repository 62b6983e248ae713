// A list screen of 5 000 rows of 80 pt in a 1280 × 800 window, cells drawn in the
// background: putting 200 rows on top of the row being read, and scrolling in
// 7 pt steps by scroll events through the host. Both frames are measured
// against one blit of a pre-rendered 1280 × 800 frame in the same run.
//
// Prints the median frame cost beside the blit (targets: insert <= 3, scroll
// <= 2), where row 2 700's top stands after the insert (target 30 pt), the
// rows the insert drew, and redraws per frame of rows already drawn that
// stayed visible (target 0).

#include "Clock.h"
#include "Dispatch.h"
#include "DrawingContext.h"
#include "FrameTiming.h"
#include "HostView.h"
#include "KQPullToRefreshTableView.h"
#include "PUIDrawingFunctions.h"
#include "PUITableViewAdditions.h"
#include "PUITableViewCell.h"
#include "StringDrawing.h"
#include "Window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>

using foundation::Point;
using foundation::Rect;
using toolkit::IndexPath;

namespace {

constexpr double kWidth = 1280, kHeight = 800, kRowHeight = 80;
constexpr int kRows = 5000, kInserted = 200;

std::atomic<uint64_t> g_drawings{0};
std::atomic<uint64_t> g_redraws{0}; // drawings of an item the cell already showed

struct RowSnapshot : foundation::Object {
    int64_t item = 0;
    QString text;
};

class RowCell : public PUITableViewCell {
public:
    RowCell() : PUITableViewCell(0, QStringLiteral("row")) {}
    void setItem(int64_t item) {
        if (item == item_) return; // a cell given its own item keeps its drawing
        item_ = item;
        setNeedsDisplay();
    }
    PUIDrawingSnapshot drawingSnapshot() const override {
        auto s = std::make_shared<RowSnapshot>();
        s->item = item_;
        s->text = QStringLiteral("Status %1 · drawn off the main thread, 第%1条").arg(item_);
        return s;
    }
    bool drawInContext(toolkit::DrawingContext &ctx, bool, const PUIDrawingSnapshot &snapshot) override {
        auto s = std::static_pointer_cast<const RowSnapshot>(snapshot);
        ++g_drawings;
        if (drawnItem_.exchange(s->item) == s->item) ++g_redraws;
        const Rect b(0, 0, kWidth, kRowHeight);
        PUIDrawCellBackground(ctx, 0, false, b);
        toolkit::TextStyle style;
        style.font = toolkit::Font::systemFont(14);
        style.color = QColor(40, 40, 40);
        toolkit::StringDrawing::draw(ctx, s->text, b.insetBy(14, 12), style);
        return true;
    }

private:
    int64_t item_ = -1;
    std::atomic<int64_t> drawnItem_{-1};
};

class Rows : public toolkit::TableViewDataSource, public toolkit::TableViewDelegate {
public:
    std::deque<int64_t> items;
    qint64 numberOfRowsInSection(toolkit::TableView &, qint64) override { return qint64(items.size()); }
    double heightForRow(toolkit::TableView &, const IndexPath &) override { return kRowHeight; }
    std::shared_ptr<toolkit::TableViewCell> cellForRow(toolkit::TableView &t, const IndexPath &p) override {
        auto cell = std::static_pointer_cast<RowCell>(t.dequeueReusableCell(QStringLiteral("row")));
        if (!cell) cell = std::make_shared<RowCell>();
        cell->setItem(items[size_t(p.row)]);
        return cell;
    }
};

// The list screen: a 36 pt toolbar strip over the table, the 5 pt fades at its edges.
struct Screen {
    std::shared_ptr<toolkit::Window> window = toolkit::Window::create(Rect(0, 0, kWidth, kHeight));
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<KQPullToRefreshTableView> table;

    Screen() {
        window->orderFront();
        auto root = window->rootView();
        table = std::make_shared<KQPullToRefreshTableView>(Rect(0, 0, kWidth, kHeight - 36), 1);
        table->setDataSource(rows);
        table->setDelegate(rows);
        root->addSubview(table);
        auto toolbar = std::make_shared<toolkit::View>(Rect(0, kHeight - 36, kWidth, 36));
        toolbar->setDrawingClosure([](toolkit::View &v, toolkit::DrawingContext &ctx, const Rect &) {
            PUIDrawToolbarBackground(ctx, true, v.bounds());
        });
        root->addSubview(toolbar);
        auto top = std::make_shared<toolkit::View>(Rect(0, kHeight - 36 - 5, kWidth, 5));
        top->setDrawingClosure([](toolkit::View &v, toolkit::DrawingContext &ctx, const Rect &) {
            ctx.drawLinearGradient(QColor(0, 0, 0, 25), QColor(0, 0, 0, 0), Point(0, 5), Point(0, 0));
        });
        top->setUserInteractionEnabled(false);
        root->addSubview(top);
        auto bottom = std::make_shared<toolkit::View>(Rect(0, 0, kWidth, 5));
        bottom->setDrawingClosure([](toolkit::View &v, toolkit::DrawingContext &ctx, const Rect &) {
            ctx.drawLinearGradient(QColor(0, 0, 0, 0), QColor(0, 0, 0, 25), Point(0, 5), Point(0, 0));
        });
        bottom->setUserInteractionEnabled(false);
        root->addSubview(bottom);
    }
    toolkit::HostView &host() { return *window->hostView(); }
    // One frame: what is marked is laid out and displayed, then the tree is composed
    // into the frame buffer (reused, as a window's backing store is).
    QImage target{int(kWidth), int(kHeight), QImage::Format_ARGB32_Premultiplied};
    void compose() { frametiming::composeWindow(*window, target); }
    // Renders until every row on show has its background drawing.
    void settle() {
        for (int i = 0; i < 50; ++i) {
            compose();
            foundation::dispatch::drainForTests(5);
            QApplication::processEvents();
        }
    }
    void reset() {
        rows->items.clear();
        for (int i = 0; i < kRows; ++i)
            rows->items.push_back(kInserted + i);
        table->reloadData();
        const Rect r = table->rectForRow(IndexPath(0, 2500));
        table->setContentOffset(Point(0, table->frame().height() - r.maxY() - 30));
        settle();
    }
    double topOfRowBelowViewTop(qint64 row) const {
        return table->frame().height() -
               (table->contentOffset().y + table->rectForRow(IndexPath(0, row)).maxY());
    }
};

Screen &screen() {
    static Screen &s = *new Screen;
    return s;
}

using frametiming::blitMs;
using frametiming::median;

struct Figures {
    double blit = 0, insert = 0, scroll = 0;
    double row2700Top = 0, insertDrawings = 0, scrollRedrawsPerFrame = 0, scrollDrawingsPerFrame = 0;
};
Figures g_figures;

void BM_ListScreen(benchmark::State &state) {
    Screen &s = screen();
    for (auto _ : state) {
        s.reset();
        s.compose();
        const QImage frame = s.target.convertToFormat(QImage::Format_RGB32);
        g_figures.blit = blitMs(frame, 60);

        // Insert: 200 rows on top of the data, then one frame.
        std::vector<double> inserts;
        uint64_t drawn = 0;
        for (int run = 0; run < 9; ++run) {
            s.reset();
            for (int i = 0; i < kInserted; ++i)
                s.rows->items.push_front(kInserted - 1 - i);
            const uint64_t before = g_drawings;
            QElapsedTimer t;
            t.start();
            PUITableViewAdditions::pushNewRowsWithCount(*s.table, kInserted);
            s.compose();
            inserts.push_back(t.nsecsElapsed() / 1e6);
            s.settle();
            drawn += g_drawings - before;
            g_figures.row2700Top = s.topOfRowBelowViewTop(2700);
        }
        g_figures.insert = median(inserts);
        g_figures.insertDrawings = double(drawn) / 9;

        // Scroll: 7 pt steps through the host, as a touchpad gesture.
        const QPointF at(kWidth / 2, kHeight / 2);
        QWheelEvent begin(at, at, QPoint(0, 0), QPoint(0, 0), Qt::NoButton, Qt::NoModifier, Qt::ScrollBegin,
                          false);
        QApplication::sendEvent(&s.host(), &begin);
        s.settle();
        std::vector<double> frames;
        const uint64_t drawings0 = g_drawings, redraws0 = g_redraws;
        const int count = 240;
        for (int i = 0; i < count; ++i) {
            QElapsedTimer t;
            t.start();
            QWheelEvent step(at, at, QPoint(0, -7), QPoint(0, -21), Qt::NoButton, Qt::NoModifier,
                             Qt::ScrollUpdate, false);
            QApplication::sendEvent(&s.host(), &step);
            s.compose();
            frames.push_back(t.nsecsElapsed() / 1e6);
            if (i % 8 == 0) foundation::dispatch::drainForTests(5);
        }
        QWheelEvent end(at, at, QPoint(0, 0), QPoint(0, 0), Qt::NoButton, Qt::NoModifier, Qt::ScrollEnd,
                        false);
        QApplication::sendEvent(&s.host(), &end);
        s.settle();
        g_figures.scroll = median(frames);
        g_figures.scrollRedrawsPerFrame = double(g_redraws - redraws0) / count;
        g_figures.scrollDrawingsPerFrame = double(g_drawings - drawings0) / count;
    }
    state.counters["insert_ms"] = g_figures.insert;
    state.counters["scroll_ms"] = g_figures.scroll;
    state.counters["blit_ms"] = g_figures.blit;
}
BENCHMARK(BM_ListScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const Figures &f = g_figures;
    if (f.blit > 0) {
        std::printf("\nblit of a pre-rendered 1280 x 800 frame: %.3f ms\n", f.blit);
        std::printf("insert 200 rows on top: median frame %.3f ms, ratio %.2f (target <= 3); row 2700's top "
                    "%.1f pt below the top (target 30); rows drawn by the insert %.1f\n",
                    f.insert, f.insert / f.blit, f.row2700Top, f.insertDrawings);
        std::printf("scroll in 7 pt steps: median frame %.3f ms, ratio %.2f (target <= 2); %.3f drawings per "
                    "frame, %.3f redraws of rows already drawn per frame (target 0)\n",
                    f.scroll, f.scroll / f.blit, f.scrollDrawingsPerFrame, f.scrollRedrawsPerFrame);
    }
    foundation::dispatch::shutdown();
    benchmark::Shutdown();
    return 0;
}
