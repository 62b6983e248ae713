/*
 * Shows a short text beside a rectangle and takes it away again after a while. show() finds the
 * view to live in, measures the text, picks a side of the rectangle with room and starts the
 * entrance animations. The end of the slide animation starts the timer that leads to hide(), so
 * even toasts that do not slide run one. Text, rectangle and view must be set before show().
 */
#include "PUIToastView.h"

#include "Animator.h"
#include "BasicAnimation.h"
#include "Dispatch.h"
#include "DrawingContext.h"
#include "HostView.h"
#include "LayerTransaction.h"
#include "PUIDrawingFunctions.h"
#include "ScrollView.h"
#include "SpringAnimation.h"
#include "StringDrawing.h"
#include "ViewAnimation.h"

#include <cmath>

using foundation::EdgeInsets;
using foundation::Point;
using foundation::Rect;
using foundation::Size;
using toolkit::AnimatableProperty;

namespace {

// Puts the toast kSpacing away from the given side and centres it along the other axis. Half the
// size is rounded down: beside a rectangle at y 10 and 20 high, a toast 25 high gets y 10 + 10 -
// 12 = 8.
Rect frameForEdge(int32_t edge, const Rect &r, Size s) {
    const double w = s.width, h = s.height;
    const double sideY = r.y() + r.height() / 2 - std::floor(h / 2);
    const double middleX = r.x() + r.width() / 2 - std::floor(w / 2);
    switch (edge) {
    case PUIToastView::MinXEdge:
        return Rect(r.x() - w - PUIToastView::kSpacing, sideY, w, h);
    case PUIToastView::MinYEdge:
        return Rect(middleX, r.y() - h - PUIToastView::kSpacing, w, h);
    case PUIToastView::MaxXEdge:
        return Rect(r.x() + r.width() + PUIToastView::kSpacing, sideY, w, h);
    case PUIToastView::MaxYEdge:
        return Rect(middleX, r.y() + r.height() + PUIToastView::kSpacing, w, h);
    default:
        return Rect();
    }
}

// Touching edges count as inside.
bool contains(const Rect &outer, const Rect &inner) {
    return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY() &&
           inner.maxY() <= outer.maxY();
}

// From the preferred edge: the opposite side first, then the two sides of the other axis.
int32_t nextEdge(int32_t previous, int32_t preferred) {
    // Starting from 0 the sides tried are 2, 3, 1, 3, 1; starting from 3 they are 1, 2, 0, 2, 0.
    // For each preferred side the first three steps reach the other three.
    switch (previous) {
    case 0:
        return preferred == 2 ? 3 : 2;
    case 1:
        return preferred != 3 ? 3 : 2;
    case 2:
        return preferred == 0 ? 3 : 0;
    default:
        return preferred == 1 ? 2 : 1;
    }
}

// Rounds outwards, so that nothing is cut off: 10.4 to 30.2 becomes 10 to 31.
Rect integral(const Rect &r) {
    const double x0 = std::floor(r.minX()), y0 = std::floor(r.minY());
    return Rect(x0, y0, std::ceil(r.maxX()) - x0, std::ceil(r.maxY()) - y0);
}

} // namespace

PUIToastView::PUIToastView() : View(Rect()) {
    setOpaque(false);
    setClipsToBounds(true);
}

std::shared_ptr<PUIToastView> PUIToastView::showToast(const QString &text, const Rect &rect,
                                                      const std::shared_ptr<toolkit::View> &view) {
    auto toast = std::make_shared<PUIToastView>();
    toast->setContent(text);
    toast->setPositioningView(view);
    toast->setPositioningRect(rect);
    toast->show();
    return toast;
}

// Redraws but does not resize; the size is measured in show().
void PUIToastView::setContent(const QString &c) {
    content_ = c;
    setNeedsDisplay();
}

toolkit::Font PUIToastView::font() {
    return toolkit::Font::systemFont(12);
}

Size PUIToastView::maxSize() {
    return Size(120, 100);
}

EdgeInsets PUIToastView::textEdgeInsets() {
    return EdgeInsets(5, 10, 5, 10);
}

void PUIToastView::setFrame(const Rect &frame) {
    View::setFrame(frame);
    // Half the height makes the ends round, whatever size the text needs.
    layer().setCornerRadius(frame.height() / 2);
}

// Ignores the proposed size. The insets leave 100 by 90 for the text, so a text of 60 by 15 gives
// 80 by 25, and the result stays within maxSize().
Size PUIToastView::sizeThatFits(Size) const {
    const EdgeInsets in = textEdgeInsets();
    const Size limit(maxSize().width - in.left - in.right, maxSize().height - in.top - in.bottom);
    Size text = toolkit::StringDrawing::size(content_, font(), limit);
    text.width = std::min(text.width, limit.width);
    text.height = std::min(text.height, limit.height);
    return Size(text.width + in.left + in.right, text.height + in.top + in.bottom);
}

void PUIToastView::drawRect(const Rect &dirty) {
    auto *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    // The fill is translucent, so without clearing first, repeated drawing would darken the
    // background.
    ctx->clearRect(dirty);
    ctx->fillRect(dirty, QColor(0, 0, 0, 128));
    toolkit::TextStyle style;
    style.font = font();
    style.color = Qt::white;
    style.shadowColor = Qt::black;
    style.shadowOffset = Point(0, -1);
    style.shadowBlur = 0;
    toolkit::StringDrawing::draw(*ctx, content_, textEdgeInsets().inset(bounds()), style);
}

// Prefers the closest enclosing scroll view, then the host's root view, then the superview, and
// last the view itself. The bounds of the result are what chooseFrame() fits the toast into.
std::shared_ptr<toolkit::View> PUIToastView::targetView() const {
    auto from = positioningView();
    if (!from) return nullptr;
    if (auto scroll = from->closestSuperviewOfClass<toolkit::ScrollView>()) return scroll;
    if (auto *host = from->hostView())
        if (auto root = host->rootView()) return root;
    if (auto super = from->superview()) return super;
    return from;
}

Rect PUIToastView::chooseFrame(const Rect &rect, Size size, const Rect &bounds, int32_t preferred) {
    // An edge that names no side would give an empty frame: take the default side.
    if (preferred < MinXEdge || preferred > MaxYEdge) preferred = MaxXEdge;
    Rect frame = frameForEdge(preferred, rect, size);
    if (contains(bounds, frame)) return integral(frame);
    int32_t edge = preferred;
    for (int i = 0; i < 5; ++i) {
        edge = nextEdge(edge, preferred);
        const Rect f = frameForEdge(edge, rect, size);
        if (contains(bounds, f)) return integral(f);
    }
    // Fits nowhere: pushed inside as far as the bounds allow.
    frame.origin.x = std::max(frame.x(), bounds.minX());
    frame.origin.y = std::max(frame.y(), bounds.minY());
    // The far edges are checked last and win when the toast is too big: 120 wide in bounds from 0
    // to 100 gives x -20. A toast 80 wide that starts at 60 is moved to 20.
    if (frame.maxX() > bounds.maxX()) frame.origin.x = bounds.maxX() - size.width;
    if (frame.maxY() > bounds.maxY()) frame.origin.y = bounds.maxY() - size.height;
    return integral(frame);
}

// The slide moves the layer's transform while frame() stays at the starting place, so the
// translation is added here.
Rect PUIToastView::shownFrame() const {
    const toolkit::Transform &t = layer().transform();
    return frame().offsetBy(t.tx, t.ty);
}

void PUIToastView::show() {
    auto from = positioningView();
    auto target = targetView();
    if (!from || !target) return;
    const Rect r = from->convertRectToView(positioningRect_, target.get());
    const Size size = sizeThatFits(Size());
    const Rect chosen = chooseFrame(r, size, target->bounds(), preferredEdge_);
    const int64_t type = animationType_;
    const bool slides = type == Slide || type == SpringSlide;

    target->addSubview(sharedView());
    // Stays 0 for None: the animations then take no time, but the slide's completion still starts
    // the timer.
    double plainDuration = 0;
    toolkit::LayerTransaction::perform([&] {
        if (type != None) {
            plainDuration = animationDuration_;
            // Pop keeps its opacity and grows from a tenth of its size instead; the other animated
            // types fade in from 0.
            if (type != Pop) setAlpha(0);
        }
        // A sliding toast starts centred over the rectangle and travels to the chosen frame. Other
        // types are placed there at once, so the offset d below is zero.
        if (slides)
            setFrame(Rect(std::round(r.midX() - size.width / 2), std::round(r.midY() - size.height / 2),
                          size.width, size.height));
        else
            setFrame(chosen);
        if (type == Pop) layer().setTransform(toolkit::Transform::scale(0.1, 0.1));
    });
    const Point to = PUIRectCenter(chosen), now = PUIRectCenter(frame());
    const AnimatableProperty::Values d{to.x - now.x, to.y - now.y};

    std::shared_ptr<toolkit::Animation> slide;
    if (type == SpringSlide)
        slide = toolkit::SpringAnimation::make(AnimatableProperty::layerTranslationXY(), d, 18, 10);
    else
        slide = toolkit::BasicAnimation::make(AnimatableProperty::layerTranslationXY(), d, plainDuration);
    std::weak_ptr<PUIToastView> weak = std::static_pointer_cast<PUIToastView>(shared_from_this());
    // Read now, so a later change of duration_ does not affect a toast already shown.
    const double stay = duration_;
    slide->setCompletion([weak, stay](bool) {
        foundation::dispatch::after(stay, [weak] {
            if (auto self = weak.lock()) self->hide();
        });
    });
    auto &animator = toolkit::Animator::shared();
    // Added for every type, because its completion is what schedules hide().
    animator.addAnimation(slide, layerRef(), QStringLiteral("slide"));
    if (type == Pop)
        animator.addAnimation(
            toolkit::SpringAnimation::make(AnimatableProperty::layerScaleXY(), {1, 1}, 18, 14), layerRef(),
            QStringLiteral("spring"));
    else
        animator.addAnimation(
            toolkit::BasicAnimation::make(AnimatableProperty::layerOpacity(), {1}, plainDuration), layerRef(),
            QStringLiteral("alpha"));
}

void PUIToastView::hide() {
    // The completion holds this strong reference, so the toast lives until it has been removed
    // from its superview.
    auto self = sharedView();
    if (animationType_ == None) {
        removeFromSuperview();
        return;
    }
    const int64_t type = animationType_;
    toolkit::ViewAnimation::animate(
        animationDuration_,
        [&] {
            // The fade applies to each animated type. Pop also shrinks, and a toast that slid out
            // returns to its frame over the rectangle as its translation is reset.
            setAlpha(0);
            if (type == Pop)
                layer().setTransform(toolkit::Transform::scale(0.1, 0.1));
            else if (type == Slide || type == SpringSlide)
                layer().setTransform(toolkit::Transform::identity());
        },
        [self](bool) { self->removeFromSuperview(); });
}
