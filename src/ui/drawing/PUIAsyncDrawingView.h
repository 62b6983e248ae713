#pragma once

// A view that draws its whole layer content itself into a bitmap, on a
// background queue when the content changed and the view allows it, and puts
// the bitmap into its layer on the main thread. A generation counter lets an
// overtaken drawing give up and keeps a stale bitmap from ever being shown.
//
// Background drawing reads a snapshot, never live objects: on the main thread
// the display asks drawingSnapshot() for an immutable object and hands it to
// the drawing hook (synchronous drawings get one too). The hook draws from it,
// its arguments and shared things that are immutable or lock themselves
// (named pictures, fonts, the emoticon catalogue, the short-link cache, a text
// renderer under its lock). A view held by a drawing is released on the main
// thread.

#include "BitmapContext.h"
#include "Dispatch.h"
#include "PUIView.h"

#include <atomic>
#include <memory>

using PUIDrawingSnapshot = std::shared_ptr<const foundation::Object>;

class PUIAsyncDrawingView : public PUIView {
public:
    explicit PUIAsyncDrawingView(const foundation::Rect &frame = foundation::Rect());

    // The class-wide switch (on at start).
    static bool asyncDrawingEnabled();
    static void setAsyncDrawingEnabled(bool enabled);
    // The shared serial queue "PUIAsyncDrawingQueue", kept for the life of the process.
    static std::shared_ptr<foundation::dispatch::SerialQueue> dispatchDrawQueue();

    // Whether the next display draws in the background: the toolkit's switch, the
    // class-wide switch, no live resize of the host, contents present when
    // preventsFlashing, and contentsChangedAfterLastDrawing, in that order.
    bool drawsAsynchornously() const;
    // Replaces the toolkit's display with this view's display, drawing and apply steps.
    void displayLayer(toolkit::Layer &layer) override;
    // A bitmap of the bounds at the layer's contents scale (at least 1 × 1 pixel).
    std::unique_ptr<toolkit::BitmapContext> newCGContext() const;

    // This view's generation, 0 to 9999 (the toolkit's own counter is not used).
    uint64_t drawingCount() const { return drawingCount_.load(); }
    virtual bool contentsChangedAfterLastDrawing() const { return contentsChanged_; }
    void setContentsChangedAfterLastDrawing(bool changed) { contentsChanged_ = changed; }
    // Keeps the old bitmap visible while a background drawing runs; background
    // drawing then needs a bitmap to exist.
    bool preventsFlashing() const { return preventsFlashing_; }
    void setPreventsFlashing(bool p) { preventsFlashing_ = p; }
    double fadeDuration() const { return fadeDuration_; }
    void setFadeDuration(double seconds) { fadeDuration_ = seconds; }

    // Main thread, at each display: what the drawing hook may read. Null here.
    virtual PUIDrawingSnapshot drawingSnapshot() const { return nullptr; }
    // Draws the content into `ctx` (points, y up); true when it may be shown. Runs on
    // the drawing queue when `asynchornously`. The base draws nothing.
    virtual bool drawInContext(toolkit::DrawingContext &ctx, bool asynchornously,
                               const PUIDrawingSnapshot &snapshot) {
        return true;
    }
    virtual void drawingWillStartAsynchronously(bool asynchornously) {}
    // With success true always on the main thread. With false it may come from the
    // drawing thread (a drawing that gave up or was overtaken there).
    virtual void drawingDidFinishAsynchronously(bool asynchornously, bool success) {}

private:
    struct DrawingArgs {
        uint64_t generation;
        bool async;
        PUIDrawingSnapshot snapshot;
        foundation::Size size;
        double scale;
        bool opaque;
    };
    static std::unique_ptr<toolkit::BitmapContext> makeContext(foundation::Size size, double scale,
                                                               bool opaque);
    static void drawingStep(std::shared_ptr<PUIAsyncDrawingView> self, DrawingArgs args);
    void applyStep(const DrawingArgs &args, const QImage &image);

    std::atomic<uint64_t> drawingCount_{0};
    bool contentsChanged_ = false;
    bool preventsFlashing_ = false;
    double fadeDuration_ = 0;
};
