/*
 * Paints the knob's raised body and then its title through the control's drawTitle(), so that the
 * track and the knob share one text look. The title and highlight come from the control's
 * updateKnob(); setting them does not request a redraw, so the control does that afterwards.
 */
#include "PUIToolbarSegmentedControlKnob.h"

#include "DrawingContext.h"
#include "PUIToolbarSegmentedControl.h"
#include "Path.h"

using foundation::Rect;

PUIToolbarSegmentedControlKnob::PUIToolbarSegmentedControlKnob(const Rect &frame) : toolkit::View(frame) {
    setBackgroundColor(Qt::transparent);
    setRedrawsOnKeyWindowChange(true);
}

std::shared_ptr<PUIToolbarSegmentedControl> PUIToolbarSegmentedControlKnob::segment() const {
    if (auto s = segment_.lock()) return s;
    // The cast gives null when the knob has no superview or sits in another kind of view.
    return std::dynamic_pointer_cast<PUIToolbarSegmentedControl>(superview());
}

void PUIToolbarSegmentedControlKnob::drawRect(const Rect &) {
    toolkit::DrawingContext *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    const bool key = isWindowKey();
    const Rect b = bounds();
    const auto outline = toolkit::Path::roundedRect(b, 3);
    const float top = key ? 0.92f : 0.91f, bottom = key ? 0.75f : 0.81f, line = key ? 0.45f : 0.73f;
    ctx->drawAngleGradient(outline, QColor::fromRgbF(top, top, top), QColor::fromRgbF(bottom, bottom, bottom),
                           -90);
    ctx->setStrokeColor(QColor::fromRgbF(line, line, line));
    ctx->setLineWidth(1);
    ctx->strokePath(toolkit::Path::roundedRect(b.insetBy(0.5, 0.5), 2.5));
    // Plain text is drawn at full alpha here, against 0.9 on the track.
    PUIToolbarSegmentedControl::drawTitle(*ctx, title_, b, highlighted_, key, 1.0);
}
