/*
 * Works out the chosen segment from where the knob stands, and draws the track and titles beneath
 * it. Clicks, drags and arrow keys give the knob a new frame, updateKnob() turns that frame into
 * knobIndex_, and knodIndexChangedTo() passes the choice to the delegate. Segments, titles and
 * unread counts are not stored here; they are asked of the delegate whenever they are needed. The
 * frame therefore has to be set before updateKnob() runs.
 */
#include "PUIToolbarSegmentedControl.h"

#include "Event.h"
#include "HostView.h"

#include "DrawingContext.h"
#include "PUIDrawingFunctions.h"
#include "Path.h"
#include "StringDrawing.h"
#include "ViewAnimation.h"

#include <algorithm>
#include <cmath>

using foundation::Point;
using foundation::Rect;
using foundation::Size;

PUIToolbarSegmentedControl::PUIToolbarSegmentedControl(const Rect &frame) : toolkit::View(frame) {
    setMovesWindowWhenDragged(true);
    setBackgroundColor(Qt::transparent);
    setRedrawsOnKeyWindowChange(true);
    // The knob cannot be added as a subview yet, because no shared pointer holds the control
    // during construction; attachKnob() does it later.
    knob_ = std::make_shared<PUIToolbarSegmentedControlKnob>();
}

PUIToolbarSegmentedControl::~PUIToolbarSegmentedControl() {
    if (knob_) knob_->setSegment({});
}

// The selection is read from the knob's frame, so a new knob brings its own: one with an empty
// frame at the origin selects segment 0 at the next updateKnob(). Null is accepted and leaves a
// control without a knob.
void PUIToolbarSegmentedControl::setKnob(std::shared_ptr<PUIToolbarSegmentedControlKnob> knob) {
    if (knob_) knob_->removeFromSuperview();
    knob_ = std::move(knob);
    attachKnob();
}

// Called from several places because none of them is sure to be the first after the control gets
// its shared pointer. The superview check makes repeated calls harmless.
void PUIToolbarSegmentedControl::attachKnob() {
    if (knob_ && knob_->superview().get() != this && !weak_from_this().expired()) addSubview(knob_);
}

void PUIToolbarSegmentedControl::setDelegate(std::weak_ptr<PUIToolbarSegmentedControlDelegate> d) {
    delegate_ = std::move(d);
    attachKnob();
}

void PUIToolbarSegmentedControl::willMoveToSuperview(const std::shared_ptr<toolkit::View> &newSuperview) {
    toolkit::View::willMoveToSuperview(newSuperview);
    attachKnob();
}

void PUIToolbarSegmentedControl::layoutSubviews() {
    attachKnob();
    toolkit::View::layoutSubviews();
}

toolkit::Font PUIToolbarSegmentedControl::titleFont() {
    return toolkit::Font::systemFont(12);
}

// No delegate, no answer and a negative answer all count as 0, so callers need no check for
// negative counts. The cast is there because the delegate takes a non-const control.
int64_t PUIToolbarSegmentedControl::titleCount() const {
    auto d = delegate();
    if (!d) return 0;
    auto self = const_cast<PUIToolbarSegmentedControl *>(this);
    return std::max<int64_t>(0, d->numberOfSegmentsInSegmentedControl(*self).value_or(0));
}

std::optional<QStringList> PUIToolbarSegmentedControl::titles() const {
    auto d = delegate();
    const int64_t n = titleCount();
    if (!d || n == 0) return std::nullopt;
    auto self = const_cast<PUIToolbarSegmentedControl *>(this);
    QStringList list;
    for (int64_t i = 0; i < n; ++i) {
        auto t = d->segmentedControlTitleForRow(*self, i);
        // One missing title drops the whole list, so the titles are drawn either completely or not
        // at all.
        if (!t) return std::nullopt;
        list.append(*t);
    }
    return list;
}

std::optional<int64_t> PUIToolbarSegmentedControl::unreadCount(int64_t index) const {
    auto d = delegate();
    if (!d) return std::nullopt;
    return d->segmentedControlUnreadCountForRow(*const_cast<PUIToolbarSegmentedControl *>(this), index);
}

// Rounding down keeps segments on whole points and may leave a rest at the right: 200 wide with 3
// segments gives 66 each and 2 over. The count is checked before the division, and a result here
// is at least 1, so callers can divide by it.
std::optional<double> PUIToolbarSegmentedControl::segmentWidth() const {
    const int64_t n = titleCount();
    if (n <= 0) return std::nullopt;
    const double w = std::floor(bounds().width() / double(n));
    if (w < 1) return std::nullopt;
    return w;
}

Size PUIToolbarSegmentedControl::sizeThatFits(Size) const {
    const auto list = titles();
    double widest = 0;
    if (list)
        for (const QString &t : *list)
            widest = std::max(widest, toolkit::StringDrawing::size(t, titleFont()).width);
    // With a widest title of 50 a segment takes 82, so two segments ask for 164, while a single
    // one is raised to 140. The offered size is ignored.
    const double w = widest + 32;
    return Size(std::max(140.0, w * double(list ? list->size() : 0)), 24);
}

Rect PUIToolbarSegmentedControl::knobTrackBounds() const {
    const Rect b = bounds();
    return Rect(b.minX(), b.minY() + 1, b.width(), b.height() - 1);
}

// An index out of range is held inside the track: with 200 points and a segment width of 66, index
// 1 gives x 66, index 5 gives 134 instead of 330, and -1 gives 0. Without a segment width the
// frame has no width and sits at 0.
Rect PUIToolbarSegmentedControl::knobFrameWithIndex(int64_t index) const {
    const double w = segmentWidth().value_or(0);
    const double x = std::max(0.0, std::min(knobTrackBounds().width() - w, double(index) * w));
    return Rect(x, 1, w, 23);
}

// The index is reset first, so every early return leaves 0 rather than an old choice. A missing
// title or unread count leaves the knob's present title or highlight as it is.
int64_t PUIToolbarSegmentedControl::updateKnob() {
    knobIndex_ = 0;
    const auto w = segmentWidth();
    if (knob_) knob_->setHidden(!w);
    auto d = delegate();
    if (!d || !w || !knob_) return 0;
    const int64_t n = titleCount();
    // The centre decides: a knob at x 40 that is 66 wide has its centre at 73, and 73 / 66 gives
    // segment 1. The clamp covers the rest at the right edge; n is at least 1 here because there
    // is a segment width.
    const int64_t i = std::clamp<int64_t>(int64_t(knob_->frame().midX() / *w), 0, n - 1);
    auto title = d->segmentedControlTitleForRow(*this, i);
    if (!title) return 0;
    knob_->setTitle(*title);
    if (auto unread = unreadCount(i)) knob_->setHighlighted(*unread > 0);
    knobIndex_ = i;
    return i;
}

// Needs the delegate and the width in place. Without a segment width the knob gets an empty frame
// at 0 and the selection falls back to 0, whatever index was asked for.
void PUIToolbarSegmentedControl::setSelectedSegment(int64_t index) {
    attachKnob();
    if (!knob_) return;
    knob_->setFrame(knobFrameWithIndex(index));
    updateKnob();
    knob_->redraw();
}

void PUIToolbarSegmentedControl::knodIndexChangedTo(int64_t index) {
    if (auto d = delegate()) d->segmentedControlDidSelectSegmentAtIndex(*this, index);
}

// The completion holds the control weakly, so a slide does not keep it alive, and a control gone
// by then reports nothing. It reports the index the slide was started for and ignores the flag it
// is given.
void PUIToolbarSegmentedControl::slideKnobTo(int64_t index) {
    std::weak_ptr<PUIToolbarSegmentedControl> weakSelf =
        std::static_pointer_cast<PUIToolbarSegmentedControl>(sharedView());
    toolkit::ViewAnimation::animate(
        kAnimationDuration,
        [&] {
            knob_->setFrame(knobFrameWithIndex(index));
            updateKnob();
            knob_->redraw();
        },
        [weakSelf, index](bool) {
            if (auto self = weakSelf.lock()) self->knodIndexChangedTo(index);
        });
}

bool PUIToolbarSegmentedControl::performKeyAction(const toolkit::Event &e) {
    const QString &chars = e.charactersIgnoringModifiers();
    if (chars.isEmpty() || (e.modifierFlags() & toolkit::Event::CommandKeyMask))
        return View::performKeyAction(e);
    const char16_t c = chars.at(0).unicode();
    int step = 0;
    if (c == toolkit::Event::LeftArrowFunctionKey) step = -1;
    if (c == toolkit::Event::RightArrowFunctionKey) step = 1;
    if (!step || !knob_ || !segmentWidth()) return View::performKeyAction(e);
    const int64_t i = knobIndex_ + step;
    // At either end the key is still taken: with three segments and the knob on 2, the right arrow
    // changes nothing and is not passed on.
    if (i < 0 || i >= titleCount()) return true;
    // The delegate may drop the control while it handles the choice, so a shared pointer holds it
    // until the end. Focus is requested after that call, which brings it back if the delegate
    // moved it.
    auto keep = sharedView();
    setSelectedSegment(i);
    knodIndexChangedTo(i);
    if (auto *host = hostView()) host->makeFirstResponder(keep);
    return true;
}

void PUIToolbarSegmentedControl::mouseUp(const toolkit::Event &e) {
    toolkit::View::mouseUp(e);
    const auto w = segmentWidth();
    const Point p = localPoint(e);
    // A release outside (also the end of a press that became a window move) chooses nothing.
    if (flags_.draggingKnob || !w || !knob_ || !bounds().contains(p)) return;
    // The clamp gives the rest at the right to the last segment: in 200 points with 3 segments, a
    // click at 199 computes 3 and becomes 2.
    const int64_t i = std::clamp<int64_t>(int64_t(std::floor(p.x / *w)), 0, titleCount() - 1);
    slideKnobTo(i);
}

// A press is not yet a drag, so the flag starts false and the first drag event sets it. The
// pointer and frame noted here are the fixed base for the whole drag.
void PUIToolbarSegmentedControl::mouseDownOnSubview(const toolkit::Event &e, toolkit::View &subview) {
    toolkit::View::mouseDownOnSubview(e, subview);
    if (&subview != knob_.get()) return;
    flags_.draggingKnob = false;
    mouseDownInKnob_ = localPoint(e);
    knobStartFrame_ = knob_->frame();
}

void PUIToolbarSegmentedControl::mouseDraggedOnSubview(const toolkit::Event &e, toolkit::View &subview) {
    toolkit::View::mouseDraggedOnSubview(e, subview);
    if (&subview != knob_.get() || !segmentWidth()) return;
    flags_.draggingKnob = true;
    // The distance is taken from the press, not from the previous event, so a pointer that
    // overshoots the end and returns meets the knob at the same spot. A knob starting at 66,
    // pressed at 80 and dragged to 120, moves to 106.
    const double dx = localPoint(e).x - mouseDownInKnob_.x;
    Rect f = knobStartFrame_;
    f.origin.x = std::max(
        0.0, std::min(knobTrackBounds().width() - knobStartFrame_.width(), knobStartFrame_.minX() + dx));
    knob_->setFrame(f);
    // Title and highlight follow the segment passed over, but the delegate hears nothing until the
    // release.
    updateKnob();
    knob_->setNeedsDisplay();
}

void PUIToolbarSegmentedControl::mouseUpFromSubview(const toolkit::Event &e, toolkit::View &subview) {
    toolkit::View::mouseUpFromSubview(e, subview);
    if (&subview != knob_.get()) return;
    // The flag is cleared before the early returns, since drawRect() does not align the knob while
    // it is set.
    const bool dragged = flags_.draggingKnob;
    flags_.draggingKnob = false;
    if (!segmentWidth()) return;
    if (dragged) {
        const int64_t i = updateKnob();
        const Rect target = knobFrameWithIndex(i);
        knob_->redraw();
        // A knob dropped exactly in place has nothing to slide, so the choice is reported at once.
        if (knob_->frame() == target)
            knodIndexChangedTo(i);
        else
            slideKnobTo(i);
        return;
    }
    if (titleCount() != 2) return;
    slideKnobTo(knobIndex_ == 1 ? 0 : 1);
}

void PUIToolbarSegmentedControl::drawTitle(toolkit::DrawingContext &ctx, const QString &title,
                                           const Rect &cell, bool unread, bool windowIsKey,
                                           double plainAlpha) {
    if (title.isEmpty()) return;
    const Size s = toolkit::StringDrawing::size(title, titleFont());
    const Rect r(std::round(cell.midX() - s.width / 2), std::round(cell.midY() - s.height / 2), s.width,
                 s.height);
    toolkit::TextStyle style;
    style.font = titleFont();
    style.alignment = toolkit::TextAlignment::Center;
    style.lineBreak = toolkit::LineBreakMode::Clip;
    ctx.save();
    if (!windowIsKey) ctx.setAlpha(0.6);
    // A text style has a single shadow and the glow uses it, so the light edge is drawn first as a
    // separate white copy, shifted by 1. The given alpha applies to plain titles only.
    if (unread) {
        toolkit::TextStyle under = style;
        under.color = QColor::fromRgbF(1, 1, 1, 0.75f);
        under.shadowColor = QColor();
        toolkit::StringDrawing::draw(ctx, title, r.offsetBy(0, -1), under);
        style.color = PUIColorWithHex(0x005FCA);
        style.shadowColor = PUIColorWithHex(0xADDAFF);
        style.shadowOffset = Point(0, 0);
        style.shadowBlur = 8;
    } else {
        style.color = QColor::fromRgbF(0.3f, 0.3f, 0.3f, float(plainAlpha));
        style.shadowColor = QColor(Qt::white);
        style.shadowOffset = Point(0, -1);
        style.shadowBlur = 1;
    }
    toolkit::StringDrawing::draw(ctx, title, r, style);
    ctx.restore();
}

void PUIToolbarSegmentedControl::drawRect(const Rect &) {
    toolkit::DrawingContext *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    const bool key = isWindowKey();
    const Rect b = bounds();
    const auto outline =
        toolkit::Path::roundedRect(Rect(b.minX(), b.minY() + 1, b.width(), b.height() - 1), 3.5);
    const float top = key ? 0.67f : 0.82f, bottom = key ? 0.79f : 0.85f, line = key ? 0.45f : 0.73f;
    const QColor lineColor = QColor::fromRgbF(line, line, line);
    // A light edge under the track.
    ctx->save();
    ctx->setShadow(Point(0, -1), 1, QColor::fromRgbF(0.863f, 0.863f, 0.863f, 0.75f));
    ctx->setFillColor(lineColor);
    ctx->fillPath(outline);
    ctx->restore();
    ctx->drawAngleGradient(outline, QColor::fromRgbF(top, top, top), QColor::fromRgbF(bottom, bottom, bottom),
                           -90);
    ctx->setStrokeColor(lineColor);
    ctx->setLineWidth(1);
    ctx->strokePath(
        toolkit::Path::roundedRect(Rect(b.minX() + 0.5, b.minY() + 1.5, b.width() - 1, b.height() - 2), 3));

    const auto w = segmentWidth();
    const auto list = titles();
    if (w && list)
        for (int64_t i = 0; i < list->size(); ++i) {
            const auto unread = unreadCount(i);
            drawTitle(*ctx, list->at(i), Rect(double(i) * *w, 1, *w, 23), unread && *unread > 0, key, 0.9);
        }
    // Redrawing also refreshes the knob from the delegate. The index is taken from the present
    // position first and the knob is then aligned to that segment, except in a drag, where it must
    // stay with the pointer.
    updateKnob();
    if (knob_ && w && !flags_.draggingKnob) {
        knob_->setFrame(knobFrameWithIndex(knobIndex_));
        knob_->setNeedsDisplay();
    }
}
