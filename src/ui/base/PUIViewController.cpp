/*
 * Gives the screens of the interface their common behaviour: a default view, keyboard focus while
 * on screen, side shadows and access to the column that shows them. The column is never stored but
 * found by walking up the parents on each call, so the answers follow a controller that is moved.
 * The shadows are likewise found by their tags in the view tree and not through fields.
 */
#include "PUIViewController.h"

#include "AutoresizingMask.h"
#include "ClassRegistry.h"
#include "DrawingContext.h"
#include "HostView.h"
#include "Image.h"
#include "PUIView.h"

using foundation::Rect;

namespace {
const foundation::ClassRegistration<PUIViewController> reg("PUIViewController");

// The first view with the tag below `view` (the view itself is not tested).
std::shared_ptr<toolkit::View> taggedSubview(toolkit::View &view, int64_t tag) {
    for (const auto &s : view.subviews())
        if (auto found = s->viewWithTag(tag)) return found;
    return nullptr;
}

// The view ignores user interaction, so the shadow does not take events from what lies beneath it.
// If the image cannot be found, the view stays clear.
std::shared_ptr<toolkit::View> makeShadowView(const Rect &frame, int64_t tag) {
    auto shadow = std::make_shared<toolkit::View>(frame);
    shadow->setBackgroundColor(Qt::transparent);
    shadow->setAlpha(0.75);
    shadow->setTag(tag);
    shadow->setUserInteractionEnabled(false);
    shadow->setDrawingClosure([](toolkit::View &v, toolkit::DrawingContext &ctx, const Rect &) {
        ctx.clearRect(v.bounds());
        if (auto img = toolkit::Image::named(QStringLiteral("column-shadow.png")))
            ctx.drawImage(*img, v.bounds());
    });
    return shadow;
}
} // namespace

void PUIViewController::loadView() {
    if (isViewLoaded()) return;
    // Empty initial bounds fall back to 100 by 100, so the view does not start without a size.
    const Rect frame = initialBounds_.isEmpty() ? Rect(0, 0, 100, 100) : initialBounds_;
    auto v = std::make_shared<PUIView>(frame);
    v->layer().setAnchorPoint(foundation::Point(0, 0.5));
    setView(v);
}

void PUIViewController::viewDidAppear(bool animated) {
    toolkit::ViewController::viewDidAppear(animated);
    // The controller itself, not its view, takes the focus. shared_from_this needs the controller
    // to be owned by a shared_ptr.
    if (auto *host = view()->hostView())
        host->makeFirstResponder(std::static_pointer_cast<toolkit::Responder>(shared_from_this()));
}

void PUIViewController::viewWillDisappear(bool animated) {
    toolkit::ViewController::viewWillDisappear(animated);
    auto v = view();
    auto *host = v->hostView();
    // Outside a host there is no hover state or focus to give up.
    if (!host) return;
    host->dropHoverStateForView(*v);
    const auto first = host->firstResponder();
    // Gives up the focus only when this controller or its own view has it; a first responder
    // elsewhere, such as a subview, is left alone.
    if (first && (first.get() == this || first == v)) host->makeFirstResponder(nullptr);
}

void PUIViewController::setParentViewController(const std::shared_ptr<toolkit::ViewController> &parent) {
    toolkit::ViewController::setParentViewController(parent);
    // The identifier is copied once, on attachment: a later change in the parent does not arrive
    // here, and a null parent leaves the old value in place.
    if (auto p = std::dynamic_pointer_cast<PUIViewController>(parent))
        setColumnIdentifier(p->columnIdentifier());
}

void PUIViewController::relayoutIfNeeded() {
    if (!needsRelayout_) return;
    relayout();
    // Cleared after the layout, so a request made while relayout runs is cleared with it.
    needsRelayout_ = false;
}

void PUIViewController::appendBoxShadow() {
    if (boxShadowAppended()) return;
    // Only one of the two shadows may be left at this point; it goes first, so that the pair is
    // not doubled on one side.
    removeBoxShadow();
    auto v = view();
    const Rect f = v->frame();
    // The shadows lie just outside the view: at a width of 320 the left one covers x from -112 to
    // 0 and the right one 320 to 432. The flexible outer sides of the masks keep each at its edge
    // when the view is resized.
    auto left = makeShadowView(Rect(-112, 0, 112, f.height()), kLeftShadowTag);
    left->setAutoresizingMask(toolkit::FlexibleHeight | toolkit::FlexibleRightMargin);
    v->addSubview(left);
    auto right = makeShadowView(Rect(f.width(), 0, 112, f.height()), kRightShadowTag);
    // Both sides draw the same image, so the right one is mirrored.
    right->setTransform(toolkit::Transform::scale(-1, 1));
    right->setAutoresizingMask(toolkit::FlexibleHeight | toolkit::FlexibleLeftMargin);
    v->addSubview(right);
}

void PUIViewController::removeBoxShadow() {
    auto v = view();
    for (int64_t tag : {kLeftShadowTag, kRightShadowTag})
        while (auto s = taggedSubview(*v, tag))
            s->removeFromSuperview();
}

bool PUIViewController::boxShadowAppended() {
    auto v = view();
    return taggedSubview(*v, kLeftShadowTag) && taggedSubview(*v, kRightShadowTag);
}

// The search starts at the parent, so a controller is never its own column, and the nearest column
// wins. Null outside a column, which the methods below test for.
std::shared_ptr<PUIColumnContainer> PUIViewController::columnViewController() const {
    for (auto p = parentViewController(); p; p = p->parentViewController())
        if (auto column = std::dynamic_pointer_cast<PUIColumnContainer>(p)) return column;
    return nullptr;
}

void PUIViewController::popBack() {
    if (auto column = columnViewController()) column->popViewControllerAnimated(true);
}

// Compares with this very controller: a child nested inside a screen is neither root nor top, even
// while its screen is.
bool PUIViewController::isRootViewController() const {
    auto column = columnViewController();
    return column && column->isRoot(*this);
}

bool PUIViewController::isTopViewController() const {
    auto column = columnViewController();
    return column && column->topViewController().get() == this;
}

// Makes a PUIViewController even when a subclass inherits this method, so what the subclass adds
// is not carried over.
std::shared_ptr<toolkit::ViewController> PUIViewController::copy() const {
    return std::make_shared<PUIViewController>(*this);
}

// The title is all that is stored here, and its key must stay the same as the one initWithCoder
// reads.
void PUIViewController::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    coder.encodeString(title(), QStringLiteral("title"));
}

foundation::ObjectRef PUIViewController::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                       foundation::ObjectRef self) {
    setTitle(coder.decodeString(QStringLiteral("title")));
    return self;
}
