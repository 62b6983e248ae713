/*
 * Runs each display as a chain: displayLayer takes a new generation and gathers the arguments,
 * drawingStep draws the bitmap, and applyStep puts it into the layer. A synchronous display runs
 * the chain in one call; a background one hops to a queue and back to the main thread. The steps
 * share the generation counter, and each gives up once it no longer matches its own.
 */
#include "PUIAsyncDrawingView.h"

#include "Animator.h"
#include "HostView.h"
#include "ViewAnimation.h"

#include <atomic>
#include <optional>

using foundation::Rect;

namespace {
std::atomic<bool> gAsyncDrawingEnabled{true};
}

PUIAsyncDrawingView::PUIAsyncDrawingView(const Rect &frame) : PUIView(frame) {}

bool PUIAsyncDrawingView::asyncDrawingEnabled() {
    return gAsyncDrawingEnabled.load();
}

void PUIAsyncDrawingView::setAsyncDrawingEnabled(bool enabled) {
    gAsyncDrawingEnabled.store(enabled);
}

std::shared_ptr<foundation::dispatch::SerialQueue> PUIAsyncDrawingView::dispatchDrawQueue() {
    // Never destroyed: drawings may still be queued while the process exits.
    static const auto *queue = new std::shared_ptr<foundation::dispatch::SerialQueue>(
        std::make_shared<foundation::dispatch::SerialQueue>("PUIAsyncDrawingQueue"));
    return *queue;
}

bool PUIAsyncDrawingView::drawsAsynchornously() const {
    if (!drawsInBackground()) return false;
    if (!asyncDrawingEnabled()) return false;
    if (auto *host = hostView(); host && host->inLiveResize()) return false;
    // Without a bitmap there is nothing to keep on show, so such a view draws its first one
    // synchronously.
    if (preventsFlashing_ && !layer().contents()) return false;
    return contentsChangedAfterLastDrawing();
}

std::unique_ptr<toolkit::BitmapContext> PUIAsyncDrawingView::makeContext(foundation::Size size, double scale,
                                                                         bool opaque) {
    return std::make_unique<toolkit::BitmapContext>(size, scale, opaque);
}

std::unique_ptr<toolkit::BitmapContext> PUIAsyncDrawingView::newCGContext() const {
    return makeContext(bounds().size, layer().contentsScale(), isOpaque());
}

void PUIAsyncDrawingView::displayLayer(toolkit::Layer &layer) {
    const bool async = drawsAsynchornously();
    // Wraps from 9999 to 0. The steps only test generations for equality, never for order, so the
    // wrap needs no special case.
    const uint64_t generation = (drawingCount_.load() + 1) % 10000;
    drawingCount_.store(generation);
    // preventsFlashing keeps the old bitmap on show, so its opacity stays too.
    if (!(preventsFlashing_ && layer.contents())) {
        // A fade left from an earlier bitmap must go first, or it could keep changing the opacity
        // set to 0 here. applyStep brings it back to 1.
        toolkit::Animator::shared().removeAnimation(&layer, QStringLiteral("view.opacity"));
        toolkit::ViewAnimation::performWithoutAnimation([&] { layer.setOpacity(0); });
    }
    drawingWillStartAsynchronously(async);
    // Size, scale and opacity are fixed here, so drawingStep need not read them from the live view
    // later.
    DrawingArgs args{generation, async, drawingSnapshot(), bounds().size, layer.contentsScale(), isOpaque()};
    auto self = std::static_pointer_cast<PUIAsyncDrawingView>(sharedView());
    if (!async) {
        drawingStep(std::move(self), std::move(args));
        return;
    }
    // Only a background drawing empties the layer; a synchronous one replaces the bitmap before
    // this method returns.
    if (!preventsFlashing_) layer.setContents(nullptr);
    auto queue = drawingQueue() ? drawingQueue() : dispatchDrawQueue();
    queue->async([self = std::move(self), args = std::move(args)]() mutable {
        drawingStep(std::move(self), std::move(args));
    });
}

void PUIAsyncDrawingView::drawingStep(std::shared_ptr<PUIAsyncDrawingView> self, DrawingArgs args) {
    std::optional<QImage> image;
    {
        auto bitmap = makeContext(args.size, args.scale, args.opaque);
        toolkit::DrawingContext::Scope scope(bitmap->context());
        // Tested before drawing to skip work already overtaken, and again afterwards because a new
        // display may have started meanwhile.
        const bool ok = self->drawingCount() == args.generation &&
                        self->drawInContext(bitmap->context(), args.async, args.snapshot);
        if (ok && self->drawingCount() == args.generation) image = bitmap->finish();
    }
    // Reports failure on the thread that drew, before the hop to the main thread.
    if (!image) self->drawingDidFinishAsynchronously(args.async, false);
    if (!args.async) {
        if (image) self->applyStep(args, *image);
        return;
    }
    // The view and its snapshot are released on the main thread, where they live.
    foundation::dispatch::mainAsync(
        [self = std::move(self), args = std::move(args), image = std::move(image)] {
            if (image) self->applyStep(args, *image);
        });
}

void PUIAsyncDrawingView::applyStep(const DrawingArgs &args, const QImage &image) {
    // A display may also come between the posting of this step and its run, so the bitmap is
    // checked once more.
    if (drawingCount() != args.generation) {
        drawingDidFinishAsynchronously(args.async, false);
        return;
    }
    applyContents(image, args.scale);
    if (args.async && fadeDuration_ > 0.001)
        toolkit::ViewAnimation::animate(fadeDuration_, [this] { setAlpha(1); });
    else
        toolkit::ViewAnimation::performWithoutAnimation([this] { setAlpha(1); });
    // Cleared only once a bitmap is applied: a drawing that failed or was overtaken leaves the
    // flag set, so the next display can still go to the background.
    contentsChanged_ = false;
    drawingDidFinishAsynchronously(args.async, true);
}
