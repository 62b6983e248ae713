// Composition of a 1280 × 800 window of 40 stacked 1280 × 20 views whose layers
// have cached contents, against one blit of a pre-rendered 1280 × 800 image (the
// floor for that frame). Target: compose median ≤ 2 × blit median. Moving the
// views (new frames, same sizes) must redraw no layer contents.

#include "Compositor.h"
#include "Dispatch.h"
#include "DrawingContext.h"
#include "StringDrawing.h"
#include "View.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace toolkit;
using foundation::Rect;

namespace {

// 40 rows of 20 fill the height of 800 exactly, so the rows cover the whole frame.
constexpr int kWidth = 1280, kHeight = 800, kRows = 40, kRowHeight = 20;
// Counts the drawings of all rows in all scenes, so a reader has to compare two readings rather
// than use the total.
std::atomic<int> gDraws{0};

class RowView : public View {
public:
    // The row can be declared opaque because drawRect fills its whole bounds first.
    RowView(const Rect &frame, int index) : View(frame), index_(index) { setOpaque(true); }
    void drawRect(const Rect &) override {
        ++gDraws;
        auto *ctx = DrawingContext::current();
        ctx->fillRect(bounds(), index_ % 2 ? QColor(251, 251, 251) : QColor(247, 247, 247));
        ctx->fillRect(Rect(0, 0, bounds().width(), 1), QColor(235, 235, 235));
        TextStyle style;
        style.font = Font::systemFont(12);
        StringDrawing::draw(*ctx, QStringLiteral("Row %1").arg(index_), Rect(8, 2, 200, 16), style);
    }

private:
    int index_;
};

// Composes once while being built, so a finished Scene already has its rows drawn and later
// compose() calls measure cached contents.
struct Scene {
    std::shared_ptr<View> root = std::make_shared<View>(Rect(0, 0, kWidth, kHeight));
    QImage target{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
    Scene() {
        for (int i = 0; i < kRows; ++i)
            root->addSubview(std::make_shared<RowView>(Rect(0, i * kRowHeight, kWidth, kRowHeight), i));
        // A new QImage holds undefined pixels until it is filled.
        target.fill(Qt::white);
        compose(); // draws every row once
    }
    // The tree is prepared before anything is painted. A new painter on each call starts from a
    // clean transform, so the y-up setup does not add up over frames, and its end releases the
    // target for reading.
    void compose() {
        root->prepareTreeForComposition();
        QPainter p(&target);
        DrawingContext::setUpYUp(p, kHeight, 1.0);
        Compositor::composeView(p, *root);
    }
    // Shifts every row by `step` places and wraps at the end, so the rows still cover the window
    // without overlap. With step 1, row 0 goes to y 20 and row 39 to y 0. The step must not be
    // negative, since % would then give a negative position.
    void moveRows(int step) {
        const auto &subs = root->subviews();
        for (size_t i = 0; i < subs.size(); ++i)
            subs[i]->setFrame(Rect(0, double(((int(i) + step) % kRows) * kRowHeight), kWidth, kRowHeight));
    }
};

// Takes the blitted frame from a real Scene, so both sides of the ratio show the same picture.
// Without alpha it can be copied and not blended.
QImage prerendered() {
    Scene s;
    return s.target.convertToFormat(QImage::Format_RGB32);
}

void blit(QImage &target, const QImage &frame) {
    QPainter p(&target);
    p.drawImage(QPointF(0, 0), frame);
}

void BM_ComposeCachedRows(benchmark::State &state) {
    // Built outside the loop, which keeps the first drawing of the rows out of the timing.
    Scene s;
    for (auto _ : state) {
        s.compose();
        benchmark::DoNotOptimize(s.target.constBits());
    }
}
BENCHMARK(BM_ComposeCachedRows)->Unit(benchmark::kMicrosecond);

void BM_BlitPrerenderedFrame(benchmark::State &state) {
    const QImage frame = prerendered();
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        blit(target, frame);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_BlitPrerenderedFrame)->Unit(benchmark::kMicrosecond);

// Times each call on its own and passes it the run's index. `runs` must be at least 1; an even
// number gives the upper of the two middle values.
template <class F> double medianMicros(int runs, F &&f) {
    std::vector<double> t;
    t.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        const auto a = std::chrono::steady_clock::now();
        f(i);
        const auto b = std::chrono::steady_clock::now();
        t.push_back(std::chrono::duration<double, std::micro>(b - a).count());
    }
    // Only the middle element has to be in its sorted place, so a full sort is not needed. With
    // 301 runs that is t[150], with 150 values on either side.
    std::nth_element(t.begin(), t.begin() + runs / 2, t.end());
    return t[runs / 2];
}

} // namespace

int main(int argc, char **argv) {
    // Has to come before QApplication, which reads the variable when it is made. A platform
    // already chosen in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    Scene scene;
    const QImage frame = prerendered();
    QImage blitTarget(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    constexpr int kRuns = 301;
    const double compose = medianMicros(kRuns, [&](int) { scene.compose(); });
    const double floor = medianMicros(kRuns, [&](int) { blit(blitTarget, frame); });
    const double ratio = compose / floor;
    std::printf("compose median %.1f us, blit median %.1f us, ratio %.2f (target <= 2): %s\n", compose, floor,
                ratio, ratio <= 2 ? "met" : "NOT met");

    // Read after both scenes above have drawn their rows, so the difference covers the moving runs
    // alone.
    const int before = gDraws.load();
    const double moving = medianMicros(kRuns, [&](int i) {
        // Starting at 1 makes even the first run a real move. Step 40 brings the rows back to
        // their first places, but from those of step 39, so it is a move as well.
        scene.moveRows(i + 1);
        scene.compose();
    });
    const int redraws = gDraws.load() - before;
    std::printf("moving rows: compose median %.1f us, layer drawings %d (target 0): %s\n", moving, redraws,
                redraws == 0 ? "met" : "NOT met");
    // Work still in flight ends before the statics go, as the program does.
    foundation::dispatch::shutdown();
    benchmark::Shutdown();
    return 0;
}
