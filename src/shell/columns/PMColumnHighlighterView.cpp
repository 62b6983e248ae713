/*
 * Draws a column outline in an otherwise transparent view and makes it flash by animating the
 * view's alpha. flushInView() adds the view and starts flush(); each animation's completion then
 * starts the next step through flushStep(), and the final completion takes the view out again.
 * Drawing depends only on the bounds and the two edge flags, so changing a flag just asks for a
 * redraw.
 */
#include "PMColumnHighlighterView.h"

#include "DrawingContext.h"
#include "LayerTransaction.h"
#include "PUIDrawingFunctions.h"
#include "ViewAnimation.h"

using foundation::Rect;

PMColumnHighlighterView::PMColumnHighlighterView(const Rect &frame, bool firstColumn, bool lastColumn)
    : PUIView(frame), firstColumn_(firstColumn), lastColumn_(lastColumn) {
    setUserInteractionEnabled(false);
    setBackgroundColor(Qt::transparent);
    // Starts invisible, so the first step has something to fade in from.
    setAlpha(0);
    updateShapePath();
}

void PMColumnHighlighterView::setFirstColumn(bool first) {
    firstColumn_ = first;
    updateShapePath();
}

void PMColumnHighlighterView::setLastColumn(bool last) {
    lastColumn_ = last;
    updateShapePath();
}

void PMColumnHighlighterView::updateShapePath() {
    // The toolkit has no shape layers: the view strokes the path itself.
    setNeedsDisplay();
}

void PMColumnHighlighterView::drawRect(const Rect &) {
    toolkit::DrawingContext *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    // A column that is both first and last gets radius 8 on both sides, a middle one 0 on both.
    const toolkit::Path path =
        PUICreateRoundedRectPath(firstColumn_ ? kCornerRadius : 0, lastColumn_ ? kCornerRadius : 0, bounds());
    ctx->save();
    ctx->setStrokeColor(PUIColorWithHex(kStrokeHex));
    ctx->setLineWidth(kLineWidth);
    ctx->strokePath(path);
    ctx->restore();
}

void PMColumnHighlighterView::flush(std::function<void()> completion) {
    flushStep(0, std::move(completion));
}

void PMColumnHighlighterView::flushStep(int step, std::function<void()> completion) {
    // Two rounds of 0.2 s to opacity 1 and back, chained.
    if (step == 4) {
        if (completion) completion();
        return;
    }
    // The animation closures own the view until the chain ends. This needs a view already held by
    // a shared pointer, so flush() cannot be called from the constructor.
    auto self = std::static_pointer_cast<PMColumnHighlighterView>(sharedView());
    toolkit::ViewAnimation::animate(
        kStepDuration, [self, step] { self->setAlpha(step % 2 == 0 ? 1 : 0); },
        [self, step, completion = std::move(completion)](bool) mutable {
            // Whether the animation finished is not looked at, so an interrupted fade still leads
            // on to the last step and the removal.
            self->flushStep(step + 1, std::move(completion));
        },
        0, toolkit::AnimationCurve::Linear);
}

std::shared_ptr<PMColumnHighlighterView>
PMColumnHighlighterView::flushInView(const std::shared_ptr<toolkit::View> &view, bool firstColumn,
                                     bool lastColumn) {
    if (!view) return nullptr;
    auto highlighter = std::make_shared<PMColumnHighlighterView>(view->bounds(), firstColumn, lastColumn);
    toolkit::LayerTransaction::perform([&] { view->addSubview(highlighter); });
    std::weak_ptr<PMColumnHighlighterView> weak = highlighter;
    highlighter->flush([weak] {
        if (auto h = weak.lock()) h->removeFromSuperview();
    });
    return highlighter;
}
