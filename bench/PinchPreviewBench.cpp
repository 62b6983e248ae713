// A pinch must follow the fingers: a 1280 × 800 list screen of 200 rows opens a
// row into a preview screen of 30 rows over 60 magnify steps from 1.0 to 1.75,
// sent through the window's host. Prints the median cost of one step (frames
// set, window composed) beside one blit of the whole window (target ≤ 2), and
// the views drawn and preview-screen layouts after the first step (target 0).

#include "Dispatch.h"
#include "DrawingContext.h"
#include "FrameTiming.h"
#include "HostView.h"
#include "Image.h"
#include "PUITableViewPinchPreviewController.h"
#include "PUIView.h"
#include "PUIViewController.h"
#include "QtGeometry.h"
#include "StringDrawing.h"
#include "TableView.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "Window.h"

#include <QApplication>
#include <QImage>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointingDevice>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

using foundation::Rect;

namespace {

// The same width, height and step count set up the window, the frame buffers and the plain-painter
// comparison, so both sides handle the same number of pixels.
constexpr int kWidth = 1280, kHeight = 800, kSteps = 60;
// Both counters run on from program start and are not reset; the benchmark notes their values
// after the first step and reports the difference.
std::atomic<int> gDraws{0};
int gPreviewLayouts = 0;

// The identifier the list screen hands out for a cell. A new object is made on each request, so
// two identifiers mean the same row when their numbers match, not their pointers.
class Row : public foundation::Object {
public:
    explicit Row(int n) : number(n) {}
    const int number;
};

class RowCell : public toolkit::TableViewCell {
public:
    // Opaque holds because drawRect fills the whole bounds with a solid colour before the text.
    RowCell() : TableViewCell(0, QStringLiteral("row")) { setOpaque(true); }
    int number = 0;
    void drawRect(const Rect &) override {
        // Counts rows of the list and of the preview alike, since both tables use this cell.
        ++gDraws;
        auto *ctx = toolkit::DrawingContext::current();
        ctx->fillRect(bounds(), number % 2 ? QColor(251, 251, 251) : QColor(244, 246, 250));
        toolkit::TextStyle style;
        style.font = toolkit::Font::systemFont(13);
        toolkit::StringDrawing::draw(*ctx, QStringLiteral("Row %1 of the list").arg(number),
                                     Rect(12, 12, 400, 18), style);
    }
};

class Rows : public toolkit::TableViewDataSource, public toolkit::TableViewDelegate {
public:
    explicit Rows(int count) : count_(count) {}
    qint64 numberOfRowsInSection(toolkit::TableView &, qint64) override { return count_; }
    std::shared_ptr<toolkit::TableViewCell> cellForRow(toolkit::TableView &t,
                                                       const toolkit::IndexPath &p) override {
        // A reused cell still carries the number and contents of its former row, so the number is
        // set and a redraw requested for reused and new cells alike. A table that asks for its
        // rows again during the pinch therefore shows up in the draw count.
        auto cell = std::dynamic_pointer_cast<RowCell>(t.dequeueReusableCell(QStringLiteral("row")));
        if (!cell) cell = std::make_shared<RowCell>();
        cell->number = int(p.row);
        cell->setNeedsDisplay();
        return cell;
    }
    double heightForRow(toolkit::TableView &, const toolkit::IndexPath &) override { return 40; }

private:
    int count_;
};

class CountingView : public PUIView {
public:
    using PUIView::PUIView;
    void layoutSubviews() override {
        // Counted before the base class lays out, so a pass is recorded whatever the base does
        // with it.
        ++gPreviewLayouts;
        PUIView::layoutSubviews();
    }
};

class PreviewScreen : public PUIViewController {
public:
    // The view starts 400 high and the table takes its bounds; the flexible mask lets the table
    // follow when the view is resized later. Data source and delegate are set before reloadData,
    // which needs them for row count and heights.
    void loadView() override {
        auto v = std::make_shared<CountingView>(Rect(0, 0, kWidth, 400));
        table = std::make_shared<toolkit::TableView>(v->bounds());
        table->setAutoresizingMask(toolkit::FlexibleSize);
        table->setDataSource(rows);
        table->setDelegate(rows);
        v->addSubview(table);
        table->reloadData();
        setView(v);
    }
    std::shared_ptr<Rows> rows = std::make_shared<Rows>(30);
    std::shared_ptr<toolkit::TableView> table;
};

class ListScreen : public PUIViewController, public PUITableViewPinchPreview {
public:
    std::shared_ptr<Rows> rows = std::make_shared<Rows>(200);
    std::shared_ptr<toolkit::TableView> table;
    bool
    pinchPreviewControllerWillStartPreviewForCell(PUITableViewPinchPreviewController &,
                                                  const std::shared_ptr<toolkit::TableViewCell> &) override {
        return true;
    }
    foundation::ObjectRef pinchPreviewControllerUniqueIdentifierForCell(
        PUITableViewPinchPreviewController &, const std::shared_ptr<toolkit::TableViewCell> &cell) override {
        // The unchecked cast relies on the list's cells all coming from Rows, which makes nothing
        // but RowCell.
        return std::make_shared<Row>(std::static_pointer_cast<RowCell>(cell)->number);
    }
    Rect pinchPreviewControllerFrameOfCellWithUniqueIdentifier(PUITableViewPinchPreviewController &,
                                                               const foundation::ObjectRef &id) override {
        // An identifier that is null or of another type gives an empty rectangle instead of a
        // row's frame.
        auto row = std::dynamic_pointer_cast<Row>(id);
        return row ? table->rectForRow(toolkit::IndexPath(0, row->number)) : Rect();
    }
    std::shared_ptr<PUIViewController>
    pinchPreviewControllerViewControllerForCell(PUITableViewPinchPreviewController &,
                                                const std::shared_ptr<toolkit::TableViewCell> &) override {
        // A fresh screen per request, so its loading, layouts and first drawing belong to the
        // pinch that asked for it.
        return std::make_shared<PreviewScreen>();
    }
};

// Times are in microseconds. The benchmark fills this and main prints it afterwards; blit stays 0
// if the benchmark did not run.
struct Figures {
    double step = 0, blit = 0, floorStep = 0;
    int draws = 0, layouts = 0;
    bool opened = false;
};
Figures g_figures;

// Where a step left the preview: the panel's frame (y up) and the backdrop's alpha.
struct StepLayout {
    Rect panel;
    double backdrop = 0;
};

// The pixel work of the same steps with plain QPainter calls and no view tree: the
// list's rows copied around the panel and darkened by the backdrop in bands of rows,
// as the compositor fills it; the panel's rows copied; its two edge shadows blended.
// The same order and the same sizes, at the layouts the pinch had.
double measurePixelFloor(const std::vector<StepLayout> &layouts) {
    constexpr int kRow = 40, kBand = 64;
    const auto rowsOf = [](const QColor &a, const QColor &b) {
        std::vector<QImage> rows;
        for (int i = 0; i < kHeight / kRow; ++i) {
            // RGB32 has no alpha, so drawing a row at full opacity is a copy and not a blend.
            QImage row(kWidth, kRow, QImage::Format_RGB32);
            row.fill(i % 2 ? a : b);
            rows.push_back(row);
        }
        return rows;
    };
    const std::vector<QImage> list = rowsOf(QColor(251, 251, 251), QColor(244, 246, 250));
    const std::vector<QImage> panel = rowsOf(QColor(250, 250, 250), QColor(240, 244, 248));
    const auto stretched = [](const QString &name, int height) {
        QImage img(kWidth, height, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        // If the picture is not found the strip stays transparent but keeps its size, and the
        // steps still draw it.
        if (auto picture = toolkit::Image::named(name)) p.drawImage(QRectF(img.rect()), picture->qimage());
        return img;
    };
    const QImage shadowTop = stretched(QStringLiteral("pinch-frame-top.png"), 12);
    const QImage shadowBottom = stretched(QStringLiteral("pinch-frame-bottom.png"), 54);
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    std::vector<double> steps;
    // Panel frames have y up while QPainter counts down from the top, so the edges swap: a panel
    // from y 350 to 410 in the 800 high window gets top 390 and bottom 450.
    for (const StepLayout &l : layouts) {
        // Device rows, top down.
        const int top = int(std::lround(kHeight - l.panel.maxY())),
                  bottom = int(std::lround(kHeight - l.panel.y()));
        // The painter lives inside the timed block, so its setup and end count too. The target is
        // not cleared between steps, because list and panel together cover it again.
        frametiming::recordMicros(steps, [&] {
            QPainter p(&target);
            for (int i = 0; i < int(list.size()); ++i) {
                const int y = i * kRow;
                // The part of a list row above the panel. With top 390, row 9 at y 360 gives
                // min(400, 390) - 360 = 30 lines; row 10 at y 400 gives a negative height and is
                // skipped.
                if (const int h = std::min(y + kRow, top) - y; h > 0)
                    p.drawImage(QPoint(0, y), list[i], QRect(0, 0, kWidth, h));
                // The part below the panel, read from the matching offset in the row. With bottom
                // 450, row 11 at y 440 starts at 450, skips its first 10 lines and copies 30.
                if (const int from = std::max(y, bottom); from < y + kRow)
                    p.drawImage(QPoint(0, from), list[i], QRect(0, from - y, kWidth, y + kRow - from));
            }
            p.setOpacity(l.backdrop);
            // Darkens the areas above and below the panel, not the panel itself. The last band is
            // cut to the edge: with top 390 it starts at 384 and is 6 high.
            for (const auto &[from, to] : {std::pair(0, top), std::pair(bottom, kHeight)})
                for (int y = from; y < to; y += kBand)
                    p.fillRect(QRect(0, y, kWidth, std::min(kBand, to - y)), Qt::black);
            // Without this the panel rows and shadows would be blended at the backdrop's opacity.
            p.setOpacity(1);
            // Fills the panel down to 40 lines above its bottom and cuts the last row to fit. From
            // 390 to 520 it draws 40, 40 and 10 lines, and the row after the loop takes 480 to
            // 520. A panel of 40 lines or less skips the loop.
            for (int y = top, i = 0; y < bottom - kRow; y += kRow, ++i)
                p.drawImage(QPoint(0, y), panel[i % panel.size()],
                            QRect(0, 0, kWidth, std::min(kRow, bottom - kRow - y)));
            p.drawImage(QPoint(0, std::max(0, bottom - kRow)), list[0]);
            p.drawImage(QPoint(0, top - shadowTop.height()), shadowTop);
            // The strip is 54 high and starts 26 above the panel's bottom edge, so 28 lines fall
            // below it.
            p.drawImage(QPoint(0, bottom - 26), shadowBottom);
        });
    }
    return frametiming::median(steps);
}

// 60 magnify steps from 1.0 to 1.75 through the host, each composed, beside one full blit.
void BM_PinchPreview(benchmark::State &state) {
    for (auto _ : state) {
        auto window = toolkit::Window::create(Rect(0, 0, kWidth, kHeight));
        window->makeKeyAndOrderFront();
        auto screen = std::make_shared<ListScreen>();
        screen->setInitialBounds(Rect(0, 0, kWidth, kHeight));
        window->setRootView(screen->view());
        screen->table = std::make_shared<toolkit::TableView>(Rect(0, 0, kWidth, kHeight));
        screen->table->setDataSource(screen->rows);
        screen->table->setDelegate(screen->rows);
        screen->view()->addSubview(screen->table);
        screen->table->reloadData();
        // The list screen is passed as the one that answers the pinch callbacks: may it start,
        // which row, where is it, and what to open.
        auto controller = PUITableViewPinchPreviewController::create(screen->table, screen);
        auto *host = window->hostView();
        // Must come before the gesture point is converted, since that uses the host's height.
        host->resize(kWidth, kHeight);
        host->prepareForComposition();

        // The row in the middle of the screen.
        const foundation::Point at(kWidth / 2.0, kHeight / 2.0 + 10);
        // The point is 410 up, so 390 down from the top. Without the extra 10 it would lie at 400,
        // on the border between two rows of height 40.
        const QPointF local = toolkit::QtGeometry::toQt(at, host->height());
        // sendEvent delivers before it returns, so the event can live on the stack and its
        // handling falls within the timed step.
        const auto send = [&](Qt::NativeGestureType type, double value) {
            QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, local, local,
                                  host->mapToGlobal(local), value, QPointF());
            QCoreApplication::sendEvent(host, &e);
        };

        std::vector<double> steps;
        std::vector<StepLayout> stepLayouts;
        int drawsAfterFirst = 0, layoutsAfterFirst = 0;
        // Each step composes the window into one frame buffer, as the host's paint would.
        QImage composed(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        const auto compose = [&] { frametiming::composeWindow(*window, composed); };
        // The recognizer begins on its first change and counts the scale from the next one.
        send(Qt::BeginNativeGesture, 0);
        send(Qt::ZoomNativeGesture, 0);
        for (int i = 0; i < kSteps; ++i) {
            frametiming::recordMicros(steps, [&] {
                // Zoom values are increments: 0.75 / 60 = 0.0125 per step, adding up to 0.75 over
                // the loop.
                send(Qt::ZoomNativeGesture, 0.75 / kSteps);
                compose();
            });
            // Read outside the timed block. Subview 0 is taken as the backdrop and 1 as the panel;
            // a step with fewer than two subviews is left out, so there may be fewer layouts than
            // steps.
            if (const auto &parts = controller->view()->subviews(); parts.size() >= 2)
                stepLayouts.push_back(
                    {parts[1]->presentationFrame(), parts[0]->layer().presentationOpacity()});
            // The first step's drawing and layouts become the baseline, so the reported counts
            // cover the remaining 59 steps.
            if (i == 0) {
                drawsAfterFirst = gDraws.load();
                layoutsAfterFirst = gPreviewLayouts;
            }
        }
        // Counts and percentage are taken before the end gesture, so whatever ending the pinch
        // triggers does not enter them.
        const int draws = gDraws.load() - drawsAfterFirst, layouts = gPreviewLayouts - layoutsAfterFirst;
        const bool opened = controller->lastPercentage() > 0.99;
        send(Qt::EndNativeGesture, 0);

        g_figures.draws = draws;
        g_figures.layouts = layouts;
        g_figures.opened = opened;
        // The blit is measured from an opaque copy of the last composed frame, which makes it a
        // plain copy of the window.
        const QImage prerendered = composed.convertToFormat(QImage::Format_RGB32);
        g_figures.step = frametiming::median(steps);
        g_figures.blit = frametiming::blitMs(prerendered, 301) * 1000;
        g_figures.floorStep = measurePixelFloor(stepLayouts);
        controller.reset();
        window->close();
    }
    state.counters["step_us"] = g_figures.step;
    state.counters["blit_us"] = g_figures.blit;
}
BENCHMARK(BM_PinchPreview)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    // Set before QApplication is constructed, because Qt picks its platform plugin there. A value
    // already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const Figures &f = g_figures;
    // Skips the report when nothing was measured, for example when a benchmark filter excluded the
    // run, and keeps the ratios from dividing by zero.
    if (f.blit > 0) {
        const double ratio = f.step / f.blit;
        std::printf("\npinch step median %.1f us, blit median %.1f us, ratio %.2f (target <= 2)\n", f.step,
                    f.blit, ratio);
        std::printf("the same pixel work with plain QPainter calls, no view tree: step %.1f us, ratio %.2f\n",
                    f.floorStep, f.floorStep / f.blit);
        // Zero draws and layouts would also result from a pinch that did nothing, so the line says
        // when the preview did not open.
        std::printf("after the first step: views drawn %d, preview-screen layouts %d (target 0)%s\n", f.draws,
                    f.layouts, f.opened ? "" : " (the pinch did not open the preview)");
    }
    // Runs while the QApplication still exists, as it is destroyed when main returns.
    foundation::dispatch::shutdown();
    benchmark::Shutdown();
    return 0;
}
