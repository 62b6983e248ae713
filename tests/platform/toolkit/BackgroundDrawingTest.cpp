/*
 * Checks how views draw their contents, on the main thread or on a worker, and which pixel format
 * a bitmap ends up with. A worker's picture reaches the layer only when the main queue runs, so
 * the tests drain the queue before looking at it. ProbeView's gate holds a drawing on the worker
 * while a newer one overtakes it. Its colour and gate flags are shared between the threads under
 * one mutex.
 */
#include "BitmapContext.h"
#include "DrawingContext.h"
#include "ToolkitTestSupport.h"
#include "View.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace toolkit;
using namespace toolkittest;
using foundation::Rect;

namespace {

// Draws its colour; records the thread of each drawing. A gate can hold the drawing.
class ProbeView : public View {
public:
    using View::View;
    // Atomic because a drawing may write these on a worker while the test reads them on the main
    // thread.
    std::atomic<QThread *> drawThread{nullptr};
    std::atomic<int> draws{0};
    QColor color = Qt::red;
    std::mutex m;
    std::condition_variable cv;
    bool hold = false;
    bool entered = false;
    void drawRect(const Rect &) override {
        QColor c;
        {
            std::unique_lock lock(m);
            // The colour is copied before the wait, so a drawing held at the gate keeps the colour
            // it started with.
            c = color;
            entered = true;
            cv.notify_all();
            // Only drawings on a worker are held.
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                cv.wait(lock, [&] { return !hold; });
        }
        drawThread = QThread::currentThread();
        // Counted after the gate: a held drawing is not in the count until it has been released.
        ++draws;
        DrawingContext::current()->fillRect(bounds(), c);
    }
    // Returns once a drawing has taken its colour; changing the colour after that cannot affect
    // it.
    void waitEntered() {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return entered; });
    }
    void release() {
        {
            std::lock_guard lock(m);
            hold = false;
        }
        cv.notify_all();
    }
};

TEST(BackgroundDrawingTest, DrawingOnAWorkerAppearsOnTheMainThread) {
    auto v = std::make_shared<ProbeView>(Rect(0, 0, 8, 8));
    v->setDrawsInBackground(true);
    v->displayIfNeeded();
    EXPECT_EQ(v->layer().contents(), nullptr); // not yet applied
    // Runs the main queue, where the worker's finished picture is put on the layer.
    ASSERT_TRUE(foundation::dispatch::drainForTests(10));
    ASSERT_NE(v->layer().contents(), nullptr);
    EXPECT_NE(v->drawThread.load(), QThread::currentThread());
    EXPECT_TRUE(isColor(pixelUp(v->layer().contents()->qimage(), 4, 4), 255, 0, 0));
}

TEST(BackgroundDrawingTest, AStaleDrawingIsNeverApplied) {
    auto v = std::make_shared<ProbeView>(Rect(0, 0, 8, 8));
    v->setDrawsInBackground(true);
    // Set before the drawing is asked for, so no worker is reading the flag yet.
    v->hold = true;
    v->displayIfNeeded(); // generation 1: red, held inside drawRect on the worker
    v->waitEntered();
    const uint64_t first = v->drawingCount();
    {
        std::lock_guard lock(v->m);
        v->color = Qt::blue;
    }
    // Generation 2 overtakes it, drawn at once on the main thread.
    v->setDrawsInBackground(false);
    v->setNeedsDisplay();
    v->displayIfNeeded();
    // Just one drawing was started since the count was taken, the blue one.
    EXPECT_EQ(v->drawingCount(), first + 1);
    ASSERT_NE(v->layer().contents(), nullptr);
    EXPECT_TRUE(isColor(pixelUp(v->layer().contents()->qimage(), 4, 4), 0, 0, 255));
    v->release(); // the red drawing finishes now and must be dropped
    ASSERT_TRUE(foundation::dispatch::drainForTests(10));
    // Both drawings ran to their end, so the red one was really finished and then left out, not
    // merely skipped.
    EXPECT_EQ(v->draws, 2);
    EXPECT_TRUE(isColor(pixelUp(v->layer().contents()->qimage(), 4, 4), 0, 0, 255));
}

TEST(BackgroundDrawingTest, SynchronousByDefaultAndAtLeastOnePixel) {
    auto v = std::make_shared<ProbeView>(Rect(0, 0, 0, 0));
    v->displayIfNeeded();
    EXPECT_EQ(v->drawThread.load(), QThread::currentThread());
    ASSERT_NE(v->layer().contents(), nullptr);
    // Empty bounds still give contents of one pixel by one.
    EXPECT_EQ(v->layer().contents()->qimage().size(), QSize(1, 1));
}

TEST(BitmapContextTest, FormatAndSizeFollowOpacityAndScale) {
    // 10.5 by 3 at scale 2 is exactly 21 by 6 pixels, so no pixel is part-covered and the opaque
    // format can be kept.
    BitmapContext opaque(foundation::Size(10.5, 3), 2.0, true);
    opaque.context().fillRect(Rect(0, 0, 1, 1), Qt::red);
    const QImage a = opaque.finish();
    EXPECT_TRUE(opaque.isOpaque());
    EXPECT_EQ(a.format(), QImage::Format_RGB32);
    EXPECT_EQ(a.size(), QSize(21, 6));
    // An edge inside a pixel: that pixel is part-filled and must blend, not show black.
    BitmapContext fractional(foundation::Size(10.2, 3), 2.0, true);
    // 10.2 at scale 2 is 20.4 pixels, rounded up to 21. Pixel 19 is fully covered and pixel 20
    // only in part, so its alpha lies strictly between 0 and 255, and the bitmap gives up being
    // opaque.
    fractional.context().fillRect(Rect(0, 0, 10.2, 3), Qt::red);
    const QImage f = fractional.finish();
    EXPECT_FALSE(fractional.isOpaque());
    EXPECT_EQ(f.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(f.size(), QSize(21, 6));
    EXPECT_EQ(qAlpha(f.pixel(19, 2)), 255);
    EXPECT_LT(qAlpha(f.pixel(20, 2)), 255);
    EXPECT_GT(qAlpha(f.pixel(20, 2)), 0);
    BitmapContext clear(foundation::Size(4, 4), 1.0, false);
    clear.context().fillRect(Rect(0, 0, 1, 1), Qt::red);
    EXPECT_EQ(clear.finish().format(), QImage::Format_ARGB32_Premultiplied);
    BitmapContext unused(foundation::Size(4, 4), 1.0, false);
    EXPECT_TRUE(unused.finish().isNull()); // nothing painted, nothing allocated
}

} // namespace
