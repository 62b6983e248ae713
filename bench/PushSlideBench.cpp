// A column pushes a screen with its slide: a 640 × 800 column whose root screen
// shows 40 rows with cached contents takes a new screen of 40 rows, animated,
// frame by frame at 60 Hz on virtual time. Each slide frame (animation step and
// the window composed into one frame buffer) is measured beside a still frame
// of the same window in the same run.
//
// Prints the median slide frame beside the median still frame (target <= 1.3)
// and the rows drawn after each slide's first frame (target 0): the slide
// moves cached contents, it does not draw them again.

#include "Animator.h"
#include "Clock.h"
#include "Dispatch.h"
#include "DrawingContext.h"
#include "FrameTiming.h"
#include "HostView.h"
#include "Image.h"
#include "PMColumnViewController.h"
#include "PUIView.h"
#include "PUIViewController.h"
#include "StringDrawing.h"
#include "TableView.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "Window.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using foundation::Rect;

namespace {

constexpr int kWidth = 640, kHeight = 800, kRowHeight = 20, kRows = 200, kPushes = 12, kStill = 20;
constexpr int kShadow = 112; // the width of a screen's shadow
uint64_t gDraws = 0;         // rows drawn (the contents of the screens)

class RowCell : public toolkit::TableViewCell {
public:
    RowCell() : TableViewCell(0, QStringLiteral("row")) { setOpaque(true); }
    int number = 0;
    void drawRect(const Rect &) override {
        ++gDraws;
        auto *ctx = toolkit::DrawingContext::current();
        ctx->fillRect(bounds(), number % 2 ? QColor(251, 251, 251) : QColor(244, 246, 250));
        toolkit::TextStyle style;
        style.font = toolkit::Font::systemFont(12);
        toolkit::StringDrawing::draw(*ctx,
                                     QStringLiteral("Status %1 of the column, with its text").arg(number),
                                     Rect(10, 3, kWidth - 20, 15), style);
    }
};

class Rows : public toolkit::TableViewDataSource, public toolkit::TableViewDelegate {
public:
    qint64 numberOfRowsInSection(toolkit::TableView &, qint64) override { return kRows; }
    std::shared_ptr<toolkit::TableViewCell> cellForRow(toolkit::TableView &t,
                                                       const toolkit::IndexPath &p) override {
        auto cell = std::dynamic_pointer_cast<RowCell>(t.dequeueReusableCell(QStringLiteral("row")));
        if (!cell) cell = std::make_shared<RowCell>();
        if (cell->number != int(p.row) || !cell->layer().contents()) {
            cell->number = int(p.row);
            cell->setNeedsDisplay();
        }
        return cell;
    }
    double heightForRow(toolkit::TableView &, const toolkit::IndexPath &) override { return kRowHeight; }
};

// A list screen: an opaque view filled by its table.
class ListScreen : public PUIViewController {
public:
    void viewDidLoad() override {
        PUIViewController::viewDidLoad();
        view()->setBackgroundColor(Qt::white);
        table = std::make_shared<toolkit::TableView>(view()->bounds());
        table->setAutoresizingMask(toolkit::FlexibleSize);
        table->setDataSource(rows);
        table->setDelegate(rows);
        view()->addSubview(table);
        table->reloadData();
    }
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<toolkit::TableView> table;
};

struct Figures {
    double slide = 0, still = 0, firstFrame = 0, slideFirstFrame = 0;
    double displaysAfterFirst = 0, framesPerSlide = 0;
    double floorSlide = 0, floorStill = 0;
};
Figures g_figures;

// The pixel work of the same frames with plain QPainter calls and no view tree, in
// the same order: a still frame copies the 40 rows; a slide frame copies the rows
// left of the sliding screen, then the screen from one picture, and blends its
// shadow from that picture, at the edges the slide had. What the compositor costs
// beyond this is the tree's.
void measurePixelFloor(const std::vector<std::vector<double>> &slides) {
    std::vector<QImage> rows;
    for (int i = 0; i < kHeight / kRowHeight; ++i) {
        QImage row(kWidth, kRowHeight, QImage::Format_RGB32);
        row.fill(i % 2 ? QColor(251, 251, 251) : QColor(244, 246, 250));
        rows.push_back(row);
    }
    QImage picture(kWidth + 2 * kShadow + 1, kHeight, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.fillRect(QRect(kShadow, 0, kWidth, kHeight), Qt::white);
        if (auto shadow = toolkit::Image::named(QStringLiteral("column-shadow.png"))) {
            p.setOpacity(0.75);
            p.drawImage(QRectF(0, 0, kShadow, kHeight), shadow->qimage());
        }
    }
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    const auto copyRows = [&](QPainter &p) {
        for (size_t i = 0; i < rows.size(); ++i)
            p.drawImage(QPoint(0, int(i) * kRowHeight), rows[i]);
    };
    std::vector<double> still, slide;
    for (const auto &edges : slides) {
        for (int i = 0; i < kStill; ++i)
            frametiming::recordMicros(still, [&] {
                QPainter p(&target);
                copyRows(p);
            });
        for (const double edge : edges)
            frametiming::recordMicros(slide, [&] {
                const int x = int(std::lround(edge));
                QPainter p(&target);
                p.save();
                p.setClipRect(QRect(0, 0, x, kHeight));
                copyRows(p);
                p.restore();
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.drawImage(QPoint(x, 0), picture, QRect(kShadow, 0, kWidth - x, kHeight));
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                p.drawImage(QPoint(x - kShadow, 0), picture, QRect(0, 0, kShadow, kHeight));
            });
    }
    g_figures.floorSlide = frametiming::median(slide);
    g_figures.floorStill = frametiming::median(still);
}

void BM_PushSlide(benchmark::State &state) {
    auto clock = foundation::VirtualClock::installNew();
    for (auto _ : state) {
        auto column = std::make_shared<PMColumnViewController>();
        auto window = toolkit::Window::create(Rect(0, 0, kWidth, kHeight));
        window->setRootView(column->view());
        window->makeKeyAndOrderFront();
        auto *host = window->hostView();
        host->resize(kWidth, kHeight);
        column->view()->setFrame(Rect(0, 0, kWidth, kHeight));
        auto root = std::make_shared<ListScreen>();
        column->setRootViewController(root, false, false);

        // One frame composed into a buffer reused from frame to frame, as a backing store is.
        QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        const auto compose = [&] { frametiming::composeWindow(*window, target); };
        const auto step = [&] {
            clock->advance(toolkit::Animator::kFrameInterval);
            toolkit::Animator::shared().tick();
        };
        for (int i = 0; i < 10; ++i) {
            compose();
            step();
        }
        foundation::dispatch::drainForTests(5);

        std::vector<double> still, slide, first, slideFirst;
        std::vector<std::vector<double>> edges; // where the sliding screen stood, frame by frame
        uint64_t lateDisplays = 0;
        int slideFrames = 0;
        std::vector<std::shared_ptr<ListScreen>> pushed;
        for (int push = 0; push < kPushes; ++push) {
            // Still frames of the root screen, then one slide, then back without animation.
            for (int i = 0; i < kStill; ++i)
                frametiming::recordMicros(still, compose);
            auto next = std::make_shared<ListScreen>();
            pushed.push_back(next);
            frametiming::recordMicros(first, [&] {
                column->pushViewController(next, true);
                compose();
            });
            const uint64_t before = gDraws;
            edges.emplace_back();
            while (column->animatingPush()) {
                frametiming::recordMicros(slide, [&] {
                    step();
                    edges.back().push_back(next->view()->presentationFrame().x());
                    compose();
                });
                // The first frame of a slide makes the screen's picture.
                if (edges.back().size() == 1) slideFirst.push_back(slide.back());
                ++slideFrames;
            }
            lateDisplays += gDraws - before;
            column->popViewControllerAnimated(false);
            compose();
            foundation::dispatch::drainForTests(5);
        }
        g_figures.still = frametiming::median(still);
        g_figures.slide = frametiming::median(slide);
        g_figures.firstFrame = frametiming::median(first);
        g_figures.slideFirstFrame = frametiming::median(slideFirst);
        g_figures.displaysAfterFirst = double(lateDisplays) / kPushes;
        g_figures.framesPerSlide = double(slideFrames) / kPushes;
        window->close();
        measurePixelFloor(edges);
    }
    foundation::Clock::install(nullptr);
    state.counters["slide_us"] = g_figures.slide;
    state.counters["still_us"] = g_figures.still;
}
BENCHMARK(BM_PushSlide)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const Figures &f = g_figures;
    if (f.still > 0) {
        std::printf("\npush slide: median frame %.1f us, still frame %.1f us, ratio %.2f (target <= 1.3); "
                    "first frame (push and new screen drawn) %.1f us, %.1f frames per slide\n",
                    f.slide, f.still, f.slide / f.still, f.firstFrame, f.framesPerSlide);
        std::printf("a slide's first frame (its screen's picture made): %.1f us\n", f.slideFirstFrame);
        std::printf("the same pixel work with plain QPainter calls, no view tree: slide frame %.1f us, "
                    "still frame %.1f us, ratio %.2f\n",
                    f.floorSlide, f.floorStill, f.floorStill > 0 ? f.floorSlide / f.floorStill : 0.0);
        std::printf("rows drawn after a slide's first frame: %.1f per slide (target 0)\n",
                    f.displaysAfterFirst);
    }
    foundation::dispatch::shutdown();
    benchmark::Shutdown();
    return 0;
}
