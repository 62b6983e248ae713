#include "PUIEmoticonView.h"

#include "DrawingContext.h"
#include "Path.h"

using foundation::Rect;

PUIEmoticonView::PUIEmoticonView(const Rect &frame) : toolkit::Control(frame) {
    setBackgroundColor(Qt::transparent);
    setOpaque(false);
}

void PUIEmoticonView::setEmoticon(const PUIEmoticonRef &e) {
    emoticon_ = e;
    setNeedsDisplay();
}

void PUIEmoticonView::drawRect(const Rect &dirty) {
    auto *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    const Rect r = bounds();
    if (isTracking()) {
        ctx->save();
        ctx->clipToPath(toolkit::Path::roundedRect(r.insetBy(1, 1), 4));
        ctx->fillRect(r, QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.5f));
        ctx->restore();
    }
    (void)dirty;
    if (emoticon_) emoticon_->drawInRect(r.insetBy(4, 4));
}

void PUIEmoticonView::mouseDown(const toolkit::Event &e) {
    toolkit::Control::mouseDown(e);
    setNeedsDisplay();
}

void PUIEmoticonView::mouseUp(const toolkit::Event &e) {
    toolkit::Control::mouseUp(e);
    setNeedsDisplay();
}
