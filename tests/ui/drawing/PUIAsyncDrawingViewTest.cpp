/*
 * Checks when a view draws on a background queue, which of several overlapping drawings reaches
 * its layer, and how the result comes on show. The fixture hands views a held queue, so a test can
 * inspect the layer between redraw() and the drawing itself; held.open() lets the work run, and
 * drainForTests() has to succeed before results are read. ProbeView notes what its hooks were told
 * and on which thread. The last tests turn to cells, which draw through a content view, and check
 * their lifetime across threads and how redraw marks and size pass down.
 */
#include "PUIAsyncDrawingView.h"
#include "Animator.h"
#include "Clock.h"
#include "HostView.h"
#include "PUITableViewCell.h"
#include "UITestSupport.h"
#include "Window.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using foundation::Box;
using foundation::Rect;
using uitest::pixelUp;

namespace {

// Needs a QCoreApplication to exist before the first call, because instance() is null without one.
bool onMainThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Draws the colour of its snapshot; records every hook call.
class ProbeView : public PUIAsyncDrawingView {
public:
    using PUIAsyncDrawingView::PUIAsyncDrawingView;
    QColor color = Qt::red; // main thread only
    struct Finish {
        bool async, success, mainThread;
    };
    // Guards finishes, since a drawing that gives up reports from its own thread while an applied
    // one reports from the main thread.
    mutable std::mutex m;
    std::vector<Finish> finishes;
    std::vector<bool> starts;
    // Atomic because the drawing thread writes these two while the test's thread may hold the
    // view.
    std::atomic<int> draws{0};
    std::atomic<bool> drewOnWorker{false};

    // Boxes the colour at the moment of the call. drawInContext() reads this box and not the color
    // field, so the main thread may change color while a drawing is pending.
    PUIDrawingSnapshot drawingSnapshot() const override { return Box<QColor>::make(color); }
    bool drawInContext(toolkit::DrawingContext &ctx, bool, const PUIDrawingSnapshot &snapshot) override {
        ++draws;
        if (!onMainThread()) drewOnWorker = true;
        // The cast is unchecked and relies on the snapshot being the box made by
        // drawingSnapshot(). The fill covers the whole 8 by 8 bounds that the tests give a
        // ProbeView.
        ctx.fillRect(Rect(0, 0, 8, 8), std::static_pointer_cast<const Box<QColor>>(snapshot)->value());
        return true;
    }
    void drawingWillStartAsynchronously(bool async) override { starts.push_back(async); }
    void drawingDidFinishAsynchronously(bool async, bool success) override {
        std::lock_guard lock(m);
        finishes.push_back({async, success, onMainThread()});
    }
    // Samples one pixel near the middle. Without contents it returns an invalid QColor, so a
    // comparison with a real colour fails instead of dereferencing null.
    QColor shown() const {
        auto c = layer().contents();
        return c ? pixelUp(c->qimage(), 4, 4) : QColor();
    }
};

class PUIAsyncDrawingViewTest : public ::testing::Test {
protected:
    void SetUp() override { clock = foundation::VirtualClock::installNew(); }
    // The queue is opened first, because drawings still held in it could not finish during the
    // drain. The class switch is static and would otherwise stay off for the next test.
    void TearDown() override {
        held.open();
        foundation::dispatch::drainForTests(10);
        PUIAsyncDrawingView::setAsyncDrawingEnabled(true);
        foundation::Clock::install(nullptr);
    }
    // The changed flag is part of the setup: a view whose contents are unchanged draws
    // synchronously and would never reach the held queue. Applying a drawing clears the flag, so
    // set it again before another background redraw.
    std::shared_ptr<ProbeView> backgroundView() {
        auto v = std::make_shared<ProbeView>(Rect(0, 0, 8, 8));
        v->setDrawsInBackground(true);
        v->setDrawingQueue(held.queue);
        v->setContentsChangedAfterLastDrawing(true);
        return v;
    }
    // Time moves before the tick, so that the animator works out its values for the new time.
    void advance(double s) {
        clock->advance(s);
        toolkit::Animator::shared().tick();
    }
    std::shared_ptr<foundation::VirtualClock> clock;
    uitest::HeldQueue held;
};

// Both displays are queued before either can draw: red first, then blue. When the queue opens, the
// red one finds itself overtaken, so draws ends at 1 and blue is shown.
TEST_F(PUIAsyncDrawingViewTest, OnlyTheLastOfTwoDisplaysIsApplied) {
    auto v = backgroundView();
    v->redraw();
    v->color = Qt::blue;
    v->setContentsChangedAfterLastDrawing(true);
    v->redraw();
    EXPECT_EQ(v->starts, (std::vector<bool>{true, true}));
    // With no earlier bitmap to show, the layer stays transparent while the drawing is pending;
    // applying the result brings the opacity back to 1.0.
    EXPECT_EQ(v->layer().opacity(), 0.0);
    EXPECT_EQ(v->layer().contents(), nullptr);
    held.open();
    // An ASSERT, because the checks below read finishes without its lock and need the drawings to
    // be over.
    ASSERT_TRUE(foundation::dispatch::drainForTests(10));
    EXPECT_EQ(v->draws, 1); // the overtaken drawing gave up before drawing
    EXPECT_TRUE(v->drewOnWorker);
    EXPECT_EQ(v->shown(), QColor(Qt::blue));
    EXPECT_EQ(v->layer().opacity(), 1.0);
    EXPECT_FALSE(v->contentsChangedAfterLastDrawing());
    ASSERT_EQ(v->finishes.size(), 2u);
    EXPECT_FALSE(v->finishes[0].success);
    EXPECT_FALSE(v->finishes[0].mainThread); // reported from the drawing thread
    EXPECT_TRUE(v->finishes[1].success);
    EXPECT_TRUE(v->finishes[1].mainThread);
}

// The snapshot is taken during redraw(), not when the worker starts. The colour is already green
// when the queue opens, yet the bitmap comes out red.
TEST_F(PUIAsyncDrawingViewTest, TheBackgroundDrawingSeesItsDisplaysSnapshot) {
    auto v = backgroundView();
    v->redraw();
    v->color = Qt::green; // a change after the display, without a new one
    held.open();
    ASSERT_TRUE(foundation::dispatch::drainForTests(10));
    EXPECT_EQ(v->shown(), QColor(Qt::red));
}

TEST_F(PUIAsyncDrawingViewTest, WhenItDrawsInTheBackground) {
    struct Case {
        const char *name;
        bool inBackground, classSwitch, liveResize, preventsFlashing, hasContents, changed, async;
    };
    // The first row meets every condition, and the synchronous rows each break one. Preventing
    // flashing forces a synchronous drawing just while the layer is empty, hence its two rows.
    const std::vector<Case> cases = {
        {"all pass", true, true, false, false, false, true, true},
        {"toolkit switch off", false, true, false, false, false, true, false},
        {"class switch off", true, false, false, false, false, true, false},
        {"live resize", true, true, true, false, false, true, false},
        {"prevents flashing, no contents", true, true, false, true, false, true, false},
        {"prevents flashing, contents", true, true, false, true, true, true, true},
        {"contents unchanged", true, true, false, false, true, false, false},
    };
    auto window = toolkit::Window::create(Rect(100, 100, 100, 100));
    window->orderFront();
    for (const auto &c : cases) {
        auto v = std::make_shared<ProbeView>(Rect(0, 0, 8, 8));
        // The view must sit in the window, because the live resize state is set on that window's
        // host view.
        window->rootView()->addSubview(v);
        v->setDrawsInBackground(c.inBackground);
        PUIAsyncDrawingView::setAsyncDrawingEnabled(c.classSwitch);
        window->hostView()->setInLiveResize(c.liveResize);
        v->setPreventsFlashing(c.preventsFlashing);
        // The pixels are left uninitialised, as the rows only need contents to be present. The one
        // such row that goes on to draw replaces them with red before shown() reads them.
        if (c.hasContents)
            v->layer().setContents(std::make_shared<toolkit::Image>(QImage(8, 8, QImage::Format_ARGB32)));
        v->setContentsChangedAfterLastDrawing(c.changed);
        EXPECT_EQ(v->drawsAsynchornously(), c.async) << c.name;
        if (!c.async) {
            // A synchronous drawing is applied at once and clears the flag.
            v->redraw();
            EXPECT_EQ(v->shown(), QColor(Qt::red)) << c.name;
            EXPECT_FALSE(v->contentsChangedAfterLastDrawing()) << c.name;
            EXPECT_EQ(v->starts, std::vector<bool>{false}) << c.name;
        }
        v->removeFromSuperview();
    }
    window->hostView()->setInLiveResize(false);
}

// The first redraw finishes although the queue is still held, which shows that it did not use the
// queue. During the second, red stays up at full opacity until blue is ready, where a view without
// this setting would be transparent only if it had nothing to show.
TEST_F(PUIAsyncDrawingViewTest, PreventsFlashingKeepsTheOldBitmapOnShow) {
    auto v = backgroundView();
    v->setPreventsFlashing(true);
    v->redraw(); // no contents yet: synchronous
    EXPECT_EQ(v->shown(), QColor(Qt::red));
    v->color = Qt::blue;
    v->setContentsChangedAfterLastDrawing(true);
    v->redraw(); // in the background now
    EXPECT_EQ(v->shown(), QColor(Qt::red));
    EXPECT_EQ(v->layer().opacity(), 1.0);
    held.open();
    ASSERT_TRUE(foundation::dispatch::drainForTests(10));
    EXPECT_EQ(v->shown(), QColor(Qt::blue));
}

// The count runs from 0 to 9999 and then starts again, so a newer drawing can carry a smaller
// number. Compare counts for equality, not for order.
TEST_F(PUIAsyncDrawingViewTest, GenerationWrapsAfter9999) {
    auto v = std::make_shared<PUIAsyncDrawingView>(Rect(0, 0, 1, 1));
    for (int i = 0; i < 9999; ++i)
        v->redraw();
    EXPECT_EQ(v->drawingCount(), 9999u);
    v->redraw();
    EXPECT_EQ(v->drawingCount(), 0u);
    // Zero-size bounds still get one pixel.
    auto empty = std::make_shared<PUIAsyncDrawingView>(Rect(0, 0, 0, 0));
    EXPECT_EQ(empty->newCGContext()->pixelSize(), QSize(1, 1));
}

TEST_F(PUIAsyncDrawingViewTest, BackgroundDrawingsFadeInOnTheClock) {
    struct Case {
        const char *name;
        bool async;
        double fade;
        bool fades;
    };
    const std::vector<Case> cases = {
        {"fade", true, 0.4, true},
        {"too short to fade", true, 0.001, false},
        {"synchronous never fades", false, 0.4, false},
    };
    // Opened up front, so that each case only has to drain before its result is in place.
    held.open();
    for (const auto &c : cases) {
        auto v = std::make_shared<ProbeView>(Rect(0, 0, 8, 8));
        v->setDrawsInBackground(c.async);
        v->setDrawingQueue(held.queue);
        v->setContentsChangedAfterLastDrawing(true);
        v->setFadeDuration(c.fade);
        v->redraw();
        ASSERT_TRUE(foundation::dispatch::drainForTests(10));
        // The layer's own opacity jumps to 1.0 at once; a fade shows only in
        // presentationOpacity().
        EXPECT_EQ(v->layer().opacity(), 1.0) << c.name;
        // Halfway through a 0.4 fade. The wide bounds below accept different easing curves. The
        // later step of 0.3 brings the total to 0.5, past the end of the fade.
        advance(0.2);
        const double shown = v->layer().presentationOpacity();
        if (c.fades) {
            EXPECT_GT(shown, 0.05) << c.name;
            EXPECT_LT(shown, 0.95) << c.name;
        } else {
            EXPECT_EQ(shown, 1.0) << c.name;
        }
        advance(0.3);
        EXPECT_EQ(v->layer().presentationOpacity(), 1.0) << c.name;
    }
}

// Marking a 2 by 2 corner must still run a whole counted display, or a pending background drawing
// would not notice that it had been overtaken. This view draws synchronously, so the counts can be
// read at once.
TEST_F(PUIAsyncDrawingViewTest, APartialRedrawGoesThroughTheReplacedDisplay) {
    auto v = std::make_shared<ProbeView>(Rect(0, 0, 8, 8));
    v->redraw();
    ASSERT_EQ(v->draws, 1);
    const uint64_t before = v->drawingCount();
    v->setNeedsDisplayInRect(Rect(0, 0, 2, 2));
    v->displayIfNeeded();
    EXPECT_EQ(v->draws, 2);
    EXPECT_EQ(v->drawingCount(), before + 1);
}

// Cells ---------------------------------------------------------------------

class ProbeCell : public PUITableViewCell {
public:
    // The pointer is written by the destructor, so its target must outlive the cell.
    ProbeCell(std::atomic<QThread *> *diedOn) : diedOn_(diedOn) {}
    ~ProbeCell() override { *diedOn_ = QThread::currentThread(); }
    std::mutex m;
    std::condition_variable cv;
    // Both flags are guarded by m: entered tells the test that the drawing is under way, proceed
    // tells the drawing to go on.
    bool entered = false, proceed = false;
    bool drawInContext(toolkit::DrawingContext &ctx, bool, const PUIDrawingSnapshot &) override {
        std::unique_lock lock(m);
        entered = true;
        cv.notify_all();
        // Waiting releases m, which lets the test take it to set proceed. The predicate covers
        // spurious wakeups and a signal that came before the wait.
        cv.wait(lock, [&] { return proceed; });
        ctx.fillRect(Rect(0, 0, 4, 4), Qt::red);
        return true;
    }

private:
    std::atomic<QThread *> *diedOn_;
};

TEST_F(PUIAsyncDrawingViewTest, ACellDroppedMidDrawingDiesOnTheMainThread) {
    std::atomic<QThread *> diedOn{nullptr};
    auto cell = std::make_shared<ProbeCell>(&diedOn);
    auto content = cell->contentView();
    content->setDrawsInBackground(true);
    content->setDrawingQueue(held.queue);
    content->setContentsChangedAfterLastDrawing(true);
    cell->redraw();
    held.open();
    {
        std::unique_lock lock(cell->m);
        // Dropping the cell before the drawing has entered would not test a release in the middle
        // of it.
        cell->cv.wait(lock, [&] { return cell->entered; });
    }
    // The raw pointer may be used up to the drain: the worker is blocked inside the cell, and the
    // cell is to be destroyed on this thread, which does not happen before the drain runs.
    ProbeCell *raw = cell.get();
    cell.reset(); // the drawing thread now holds the last reference
    {
        std::lock_guard lock(raw->m);
        raw->proceed = true;
    }
    raw->cv.notify_all();
    ASSERT_TRUE(foundation::dispatch::drainForTests(10));
    EXPECT_EQ(diedOn.load(), QThread::currentThread());
    EXPECT_EQ(content->cell(), nullptr);
    // The drawing itself still finished for the content view, which outlives its cell here.
    EXPECT_NE(content->layer().contents(), nullptr);
}

TEST_F(PUIAsyncDrawingViewTest, MarkingTheCellMarksItsContentView) {
    auto cell = std::make_shared<PUITableViewCell>(0, QStringLiteral("probe"));
    auto content = cell->contentView();
    EXPECT_EQ(content->superview(), cell);
    EXPECT_EQ(content->frame(), cell->bounds());
    // Clears the mark, so that the next check can only be met by the change that follows it. The
    // same is done before the partial mark below.
    content->redraw();
    EXPECT_FALSE(content->needsDisplay());
    cell->setSelected(true, false); // the toolkit marks the cell
    EXPECT_TRUE(content->needsDisplay());
    content->redraw();
    cell->setNeedsDisplayInRect(Rect(0, 0, 5, 5));
    EXPECT_TRUE(content->needsDisplay());
    const uint64_t before = content->drawingCount();
    cell->redraw();
    EXPECT_EQ(content->drawingCount(), before + 1);
    // Resizing the cell resizes its content view.
    cell->setFrame(Rect(0, 0, 500, 60));
    EXPECT_EQ(content->frame(), Rect(0, 0, 500, 60));
}

} // namespace
