/*
 * Implements a retained tree of views in which change requests travel up and work travels down. A
 * change such as a new frame or colour is stored at once, marks layout or display where needed,
 * and raises a counter on each ancestor until the root tells its host. prepareTreeForComposition
 * then lays out the tree before it displays marked views, since layout can mark more of them.
 * Drawing runs through displayNow, displayLayer and renderContents to an image that applyContents
 * gives to the layer, and drawingCount_ tells a finished drawing whether a newer one has begun.
 * Parents own their subviews; children point back weakly.
 */
#include "View.h"

#include "Animator.h"
#include "BasicAnimation.h"
#include "BitmapContext.h"
#include "Compositor.h"
#include "DrawingContext.h"
#include "EmbeddedEditorView.h"
#include "HostView.h"
#include "QtGeometry.h"
#include "ViewAnimation.h"
#include "Window.h"

#include <QMenu>

#include <algorithm>
#include <cmath>

namespace toolkit {

using foundation::Point;
using foundation::Rect;
using foundation::Size;

namespace {
AnimatableProperty::Values rectValues(const Rect &r) {
    return {r.x(), r.y(), r.width(), r.height()};
}
AnimatableProperty::Values colorValues(const QColor &c) {
    // An invalid colour becomes transparent black, so an animation gets four channels to work with
    // in either case.
    const QColor k = c.isValid() ? c : QColor(0, 0, 0, 0);
    return {k.redF(), k.greenF(), k.blueF(), k.alphaF()};
}
} // namespace

View::View(const Rect &frame) : frame_(frame), layer_(std::make_shared<Layer>()) {}

View::~View() {
    for (auto &s : subviews_)
        s->superview_.reset();
}

Layer &View::layer() const {
    // The delegate is tied on demand because weak_from_this() is empty during construction. A call
    // made that early finds no owner and leaves the tie to a later call.
    if (layer_->delegateExpired()) {
        if (auto self = std::const_pointer_cast<View>(
                std::static_pointer_cast<const View>(const_cast<View *>(this)->weak_from_this().lock())))
            layer_->setDelegate(self);
    }
    return *layer_;
}

// --- Hierarchy

void View::detachFromSuperview() {
    auto sup = superview();
    if (!sup) return;
    auto &list = sup->subviews_;
    // The list entry may be the last strong reference to this view, so callers hold one of their
    // own across this call.
    list.erase(std::remove_if(list.begin(), list.end(), [this](const ViewRef &v) { return v.get() == this; }),
               list.end());
    superview_.reset();
    sup->setNeedsComposite();
}

// A view that is already here is only reordered, without move hooks. One from elsewhere is
// detached from its old parent between willMoveToSuperview and didMoveToSuperview. An index past
// the end appends.
void View::insertSubview(const ViewRef &view, size_t index) {
    if (!view || view.get() == this) return;
    auto self = sharedView();
    if (view->superview().get() == this) {
        // Reordering within this view.
        auto &list = subviews_;
        // The index counts positions after this removal: moving A in [A, B, C] to index 1 gives
        // [B, A, C].
        list.erase(std::remove(list.begin(), list.end(), view), list.end());
        list.insert(list.begin() + std::min(index, list.size()), view);
        setNeedsComposite();
        return;
    }
    view->willMoveToSuperview(self);
    // Read before the detach, because hostView() climbs the superview links that are about to
    // change.
    HostView *before = view->hostView();
    if (before) before->dropHoverStateForView(*view);
    view->detachFromSuperview();
    view->superview_ = self;
    subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
    view->layer(); // ties the layer to its view
    view->didMoveToSuperview();
    view->setNeedsLayout();
    setNeedsComposite();
    // Moving between two parents under the same host is no window change, so the hook stays silent
    // then.
    if (view->hostView() != before) view->notifyWindowChange();
}

void View::addSubview(const ViewRef &view) {
    insertSubview(view, subviews_.size());
}

void View::insertSubviewBelow(const ViewRef &view, const View *sibling) {
    size_t i = 0;
    for (; i < subviews_.size(); ++i)
        if (subviews_[i].get() == sibling) break;
    if (view && view->superview().get() == this) {
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        // insertSubview takes the view out before it inserts, which shifts later siblings down by
        // one. Putting A below C in [A, B, C] finds i = 2, lowers it to 1 and yields [B, A, C].
        if (it != subviews_.end() && size_t(it - subviews_.begin()) < i) --i;
    }
    insertSubview(view, i == subviews_.size() ? 0 : i);
}

void View::insertSubviewAbove(const ViewRef &view, const View *sibling) {
    size_t i = 0;
    for (; i < subviews_.size(); ++i)
        if (subviews_[i].get() == sibling) break;
    if (view && view->superview().get() == this) {
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        // Same shift as in insertSubviewBelow: putting A above C in [A, B, C] lowers i from 2 to
        // 1, inserts at 2 and yields [B, C, A].
        if (it != subviews_.end() && size_t(it - subviews_.begin()) < i) --i;
    }
    // With an unknown sibling the view goes to the front.
    insertSubview(view, i == subviews_.size() ? subviews_.size() : i + 1);
}

namespace {
// A field leaving the tree (itself or with an ancestor) gives up first responder to the
// nearest responder of the old superview's chain that takes it, so that keys keep
// reaching the screen it was part of (Ctrl+F opens a closed find bar again).
void resignFieldLeavingTree(View &leaving, HostView &host, const std::shared_ptr<View> &oldSuperview) {
    auto field = std::dynamic_pointer_cast<EmbeddedEditorView>(host.firstResponder());
    // isDescendantOf also accepts the view itself, so a field that is removed directly counts as
    // leaving.
    if (!field || !field->isDescendantOf(leaving)) return;
    std::shared_ptr<Responder> next;
    for (std::shared_ptr<Responder> r = oldSuperview; r; r = r->nextResponder())
        if (r->acceptsFirstResponder()) {
            next = r;
            break;
        }
    // next is null when nobody in the chain accepts. If the host refuses the chosen responder, it
    // is asked to have none, so the leaving field is not kept by that refusal.
    if (!host.makeFirstResponder(next)) host.makeFirstResponder(nullptr);
}
} // namespace

void View::removeFromSuperview() {
    auto sup = superview();
    if (!sup) return;
    // The superview may hold the only strong reference, and the hooks below still run on this view
    // after the detach.
    auto keep = sharedView();
    willMoveToSuperview(nullptr);
    HostView *before = hostView();
    // Hover and focus are settled before the detach, while window() still answers the old window
    // inside the subtree.
    if (before) {
        before->dropHoverStateForView(*this);
        resignFieldLeavingTree(*this, *before, sup);
    }
    detachFromSuperview();
    didMoveToSuperview();
    // Without a host the subtree was in no window, so leaving the parent changes nothing for it.
    if (before) notifyWindowChange();
}

void View::notifyWindowChange() {
    auto keep = weak_from_this().lock();
    viewDidMoveToWindow();
    // A copy: a view may leave its superview from the hook.
    const auto children = subviews_;
    // A hook run earlier in this loop may have moved a later child elsewhere. The superview check
    // skips such a child, whose new place is no longer this walk's concern.
    for (auto &c : children)
        if (c->superview().get() == this) c->notifyWindowChange();
}

void View::bringSubviewToFront(const View &view) {
    auto it =
        std::find_if(subviews_.begin(), subviews_.end(), [&](const ViewRef &v) { return v.get() == &view; });
    if (it == subviews_.end()) return;
    // This copy keeps the view alive between the erase and the insertion.
    auto v = *it;
    subviews_.erase(it);
    subviews_.push_back(v);
    setNeedsComposite();
}

void View::sendSubviewToBack(const View &view) {
    auto it =
        std::find_if(subviews_.begin(), subviews_.end(), [&](const ViewRef &v) { return v.get() == &view; });
    if (it == subviews_.end()) return;
    auto v = *it;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), v);
    setNeedsComposite();
}

bool View::isDescendantOf(const View &other) const {
    for (const View *v = this; v; v = v->superview_.lock().get())
        if (v == &other) return true;
    return false;
}

ViewRef View::viewWithTag(int64_t tag) {
    if (tag_ == tag) return sharedView();
    for (auto &s : subviews_)
        if (auto found = s->viewWithTag(tag)) return found;
    return nullptr;
}

HostView *View::hostView() const {
    const View *v = this;
    while (auto sup = v->superview_.lock())
        v = sup.get();
    // Only the root's own pointer is consulted, so a host set on a nested view is not seen from
    // here. The QPointer reads null once the host is destroyed.
    return v->host_.data();
}

void View::setHostView(HostView *host) {
    if (host_.data() == host) return;
    host_ = host;
    notifyWindowChange();
}

std::shared_ptr<Window> View::window() const {
    auto *h = hostView();
    return h ? h->window() : nullptr;
}

// --- Geometry

void View::setFrame(const Rect &frame) {
    if (frame == frame_) return;
    const Rect old = frame_;
    // The starting value is the presented frame, so a change made during a running animation
    // continues from what is shown. The callback takes four numbers as a frame to present; any
    // other count clears the presented frame.
    if (ViewAnimation::isActive()) {
        ViewAnimation::record(
            weak_from_this().lock(), QStringLiteral("frame"), rectValues(presentationFrame()),
            rectValues(frame), [](foundation::Object &o, const AnimatableProperty::Values &v) {
                auto &view = static_cast<View &>(o);
                view.setPresentedFrame(v.size() == 4 ? std::optional<Rect>(Rect(v[0], v[1], v[2], v[3]))
                                                     : std::nullopt);
            });
    }
    // Stored before the subviews are resized, because resizeSubviewsWithOldSize reads frame_.size
    // as the new size. This is the final value even while an animation presents others.
    frame_ = frame;
    if (old.size != frame.size) {
        resizeSubviewsWithOldSize(old.size);
        setNeedsLayout();
        setNeedsDisplay();
    }
    setNeedsPlacementComposite();
}

void View::setPresentedFrame(std::optional<Rect> f) {
    // A presented size is drawn by the view itself (its background fills it).
    const bool resized = presentationFrame().size != f.value_or(frame_).size;
    // Assigned only after the comparison above, which needs the size presented until now.
    presentedFrame_ = f;
    if (resized)
        setNeedsComposite();
    else
        setNeedsPlacementComposite();
}

void View::setBounds(const Rect &b) {
    boundsOrigin_ = b.origin;
    if (b.size != frame_.size) {
        // Bounds have no size of their own, so a new one is passed on as a frame size with the
        // frame's origin kept.
        setFrame(Rect(frame_.origin, b.size));
    } else {
        setNeedsComposite();
    }
}

void View::setCenter(Point c) {
    setFrame(Rect(c.x - frame_.width() / 2, c.y - frame_.height() / 2, frame_.width(), frame_.height()));
}

void View::setTransform(const Transform &t) {
    layer_->setTransform(t);
}

void View::resizeSubviewsWithOldSize(Size oldSize) {
    for (auto &s : subviews_)
        s->autoresizeWithOldSuperviewSize(oldSize, frame_.size);
}

// Shares the superview's growth among the flexible parts of each axis. Say its width goes from 100
// to 200 and this view has left margin 10, width 60 and right margin 30, with width and right
// margin flexible. The total is 90, so the width gains 100·60/90, about 66.7, and x stays 10.
void View::autoresizeWithOldSuperviewSize(Size oldSize, Size newSize) {
    if (autoresizing_ == AutoresizingNone) return;
    auto distribute = [](double delta, double margin0, double size, double margin1, bool f0, bool fs, bool f1,
                         double &outOrigin, double &outSize) {
        outOrigin = margin0;
        outSize = size;
        const int n = int(f0) + int(fs) + int(f1);
        if (n == 0 || delta == 0) return;
        // In proportion to the flexible parts; equal shares when they are all zero.
        double total = (f0 ? std::max(0.0, margin0) : 0) + (fs ? std::max(0.0, size) : 0) +
                       (f1 ? std::max(0.0, margin1) : 0);
        auto share = [&](bool f, double part) {
            if (!f) return 0.0;
            return total > 0 ? delta * std::max(0.0, part) / total : delta / n;
        };
        // The far margin is not returned: it is whatever the origin and size leave over.
        outOrigin = margin0 + share(f0, margin0);
        // When the superview shrinks by more than the view can give, as with size 10 and delta
        // -50, the size stops at 0.
        outSize = std::max(0.0, size + share(fs, size));
    };
    double x, w, y, h;
    const double right = oldSize.width - frame_.maxX();
    const double top = oldSize.height - frame_.maxY();
    distribute(newSize.width - oldSize.width, frame_.minX(), frame_.width(), right,
               autoresizing_ & FlexibleLeftMargin, autoresizing_ & FlexibleWidth,
               autoresizing_ & FlexibleRightMargin, x, w);
    // With y pointing up, minY is the gap below the view, so the bottom margin comes first on this
    // axis.
    distribute(newSize.height - oldSize.height, frame_.minY(), frame_.height(), top,
               autoresizing_ & FlexibleBottomMargin, autoresizing_ & FlexibleHeight,
               autoresizing_ & FlexibleTopMargin, y, h);
    setFrame(Rect(x, y, w, h));
}

Transform View::transformToSuperview() const {
    // This is the model frame, so conversions and hit testing do not follow a presented frame
    // during an animation.
    const Size s = frame_.size;
    const Point a = layer_->anchorPoint();
    const double ax = a.x * s.width, ay = a.y * s.height;
    // Moves the anchor to the origin, applies the layer's transform there, then puts the anchor at
    // its place in the frame. For a 100 by 40 view at (10, 20) with anchor (0.5, 0.5), scale 2 and
    // no bounds offset, point (0, 0) becomes (-50, -20), then (-100, -40), then (-40, 0).
    return Transform::translation(-boundsOrigin_.x - ax, -boundsOrigin_.y - ay)
        .concat(layer_->transform())
        .concat(Transform::translation(frame_.x() + ax, frame_.y() + ay));
}

Transform View::transformToWindow() const {
    // concat applies its left side first, so the chain has to grow from this view outward.
    Transform t = transformToSuperview();
    for (auto v = superview(); v; v = v->superview())
        t = t.concat(v->transformToSuperview());
    return t;
}

Point View::convertPointToView(Point p, const View *view) const {
    const Point w = transformToWindow().apply(p);
    // If the target's transform cannot be inverted, inverted() is the identity and the point stays
    // in window coordinates.
    return view ? view->transformToWindow().inverted().apply(w) : w;
}

Point View::convertPointFromView(Point p, const View *view) const {
    const Point w = view ? view->transformToWindow().apply(p) : p;
    return transformToWindow().inverted().apply(w);
}

Rect View::convertRectToView(const Rect &r, const View *view) const {
    Transform t = transformToWindow();
    // Joining both steps into one matrix takes the bounding box once. Going through a window
    // rectangle would box a rotated view twice and enlarge the result.
    if (view) t = t.concat(view->transformToWindow().inverted());
    return t.apply(r);
}

Rect View::convertRectFromView(const Rect &r, const View *view) const {
    Transform t = view ? view->transformToWindow() : Transform();
    t = t.concat(transformToWindow().inverted());
    return t.apply(r);
}

Rect View::frameOnScreen() const {
    const Rect inWindow = convertRectToView(bounds(), nullptr);
    if (auto *h = hostView()) {
        const Point o = h->originOnScreen();
        return inWindow.offsetBy(o.x, o.y);
    }
    return inWindow;
}

// --- Layout

void View::setNeedsLayout() {
    if (!needsLayout_) {
        needsLayout_ = true;
    }
    setNeedsComposite();
}

void View::layoutIfNeeded() {
    if (needsLayout_) {
        // Cleared before the call, so a mark set during layoutSubviews survives for the next pass.
        needsLayout_ = false;
        layoutSubviews();
    }
    // Copy: layout may change the list.
    const auto subs = subviews_;
    for (auto &s : subs)
        s->layoutIfNeeded();
}

void View::layoutSubviews() {
    // A layout closure may add or remove subviews, which would invalidate iterators into the live
    // list.
    const auto subs = subviews_;
    for (auto &s : subs)
        if (s->layoutClosure_) s->setFrame(s->layoutClosure_(*s));
}

void View::sizeToFit() {
    const Size s = sizeThatFits(frame_.size);
    setFrame(Rect(frame_.origin, s));
}

// --- Drawing

void View::drawRect(const Rect &dirty) {
    if (drawingClosure_)
        if (auto *ctx = DrawingContext::current()) drawingClosure_(*this, *ctx, dirty);
}

void View::setDrawingClosure(DrawingClosure c) {
    drawingClosure_ = std::move(c);
    setNeedsDisplay();
}

void View::setNeedsDisplay() {
    needsDisplay_ = true;
    dirty_.reset(); // everything
    setNeedsComposite();
}

void View::setNeedsDisplayInRect(const Rect &r) {
    if (needsDisplay_ && !dirty_) return; // already whole
    const Rect clipped = r.intersection(bounds());
    if (clipped.isEmpty()) return;
    // Marked parts merge into one bounding rectangle: (0, 0, 10, 10) and (90, 0, 10, 10) become
    // (0, 0, 100, 10), with the gap redrawn too.
    dirty_ = needsDisplay_ && dirty_ ? dirty_->united(clipped) : clipped;
    needsDisplay_ = true;
    setNeedsComposite();
}

void View::displayIfNeeded() {
    if (needsDisplay_) displayNow(true);
}

void View::redraw() {
    displayNow(false);
}

void View::redrawWithCrossfade(double duration) {
    ImageRef old = layer_->contents();
    displayNow(false);
    // A background drawing has not replaced the contents by now, so it shows up later without a
    // fade.
    if (duration <= 0.001 || !old || layer_->contents() == old) return;
    layer_->setCrossfade(old, 0.0);
    // The completion must not keep the layer alive, so it holds a weak reference and does nothing
    // once the layer is gone.
    std::weak_ptr<Layer> weak = layer_;
    AnimatableProperty prop(
        QStringLiteral("crossfade"),
        [](foundation::Object &o) {
            return AnimatableProperty::Values{static_cast<Layer &>(o).crossfadeProgress()};
        },
        [](foundation::Object &o, const AnimatableProperty::Values &v) {
            auto &l = static_cast<Layer &>(o);
            l.setCrossfade(l.crossfadeFrom(), v.empty() ? 1.0 : v[0]);
        });
    auto anim = BasicAnimation::make(prop, {1.0}, duration, AnimationCurve::EaseInEaseOut);
    anim->setFromValue({0.0});
    anim->setCompletion([weak](bool) {
        if (auto l = weak.lock()) l->setCrossfade(nullptr, 1.0);
    });
    Animator::shared().addAnimation(anim, layer_, QStringLiteral("crossfade"));
}

void View::displayNow(bool partial) {
    // Passes the marked part to displayLayer, whose signature does not carry it. An empty value
    // asks for the whole view.
    displayingDirty_ = partial ? dirty_ : std::nullopt;
    // The marks are cleared before drawing, so that a setNeedsDisplay made while drawing is kept
    // for the next pass.
    needsDisplay_ = false;
    dirty_.reset();
    displayLayer(layer());
    displayingDirty_.reset();
}

void View::displayLayer(Layer &layer) {
    const std::optional<Rect> dirty = displayingDirty_;
    // Cleared at once, so a displayLayer call made from within drawing does not inherit this
    // rectangle.
    displayingDirty_.reset();
    if (dirty && !drawsInBackground_ && layer.contents()) {
        // A partial redraw draws over the current contents.
        const uint64_t generation = ++drawingCount_;
        const QImage base = layer.contents()->qimage();
        QImage img = renderContents(frame_.size, layer.contentsScale(), opaque_, *dirty, base);
        // A null image here leaves the present contents in place, while the full redraw below
        // stores it and so clears them.
        if (!img.isNull() && drawingCount_ == generation) applyContents(img, layer.contentsScale());
        return;
    }
    const uint64_t generation = ++drawingCount_;
    if (drawsInBackground_) {
        drawInBackground(generation);
        return;
    }
    const QImage img = renderContents(frame_.size, layer.contentsScale(), opaque_, bounds());
    if (drawingCount_ == generation) applyContents(img, layer.contentsScale());
}

std::shared_ptr<foundation::dispatch::SerialQueue> View::sharedDrawingQueue() {
    // Allocated once and never destroyed, so drawings still running at process exit do not meet a
    // destroyed queue.
    static const auto &q = *new std::shared_ptr<foundation::dispatch::SerialQueue>(
        std::make_shared<foundation::dispatch::SerialQueue>("toolkit.drawing"));
    return q;
}

void View::drawInBackground(uint64_t generation) {
    auto queue = drawingQueue_ ? drawingQueue_ : sharedDrawingQueue();
    // These values are read here on the main thread and travel with the task, since the main
    // thread may change them while the queue draws.
    const Size size = frame_.size;
    const double scale = layer_->contentsScale();
    const bool opaque = opaque_;
    const Rect all = bounds();
    ViewRef self = sharedView();
    // The lambda is mutable so that it can move its reference on to the main-thread task and keep
    // none on the queue.
    queue->async([self = std::move(self), generation, size, scale, opaque, all]() mutable {
        QImage img;
        // A stale task skips the costly rendering. The count only grows, so the check on the main
        // thread drops its null image as well.
        if (self->drawingCount() == generation) img = self->renderContents(size, scale, opaque, all);
        // The view is released on the main thread, where it lives.
        foundation::dispatch::mainAsync([self = std::move(self), generation, img, scale] {
            // Checked again because another display may have started during the rendering.
            if (self->drawingCount() == generation) self->applyContents(img, scale);
        });
    });
}

QImage View::renderContents(Size size, double scale, bool opaque, const Rect &dirty, const QImage &reuse) {
    BitmapContext bitmap(size, scale, opaque, reuse);
    DrawingContext &ctx = bitmap.context();
    // drawRect receives no context and looks it up with DrawingContext::current(), so the scope
    // must open before that call.
    DrawingContext::Scope scope(ctx);
    if (!reuse.isNull()) {
        // Without the clip, a drawRect that paints beyond `dirty` would overwrite the reused
        // pixels around it.
        ctx.clipToRect(dirty);
        // The old pixels in this part are wiped first, or translucent drawing would build up on
        // them with each redraw.
        if (bitmap.isOpaque())
            ctx.fillRect(dirty, Qt::black);
        else
            ctx.clearRect(dirty);
    }
    drawRect(dirty);
    return bitmap.finish();
}

void View::applyContents(const QImage &image, double scale) {
    layer_->setContents(image.isNull() ? nullptr : std::make_shared<Image>(image, scale));
}

void View::prepareTreeForComposition() {
    layoutIfNeeded();
    // Display every marked view; copies guard against changes made while drawing.
    std::function<void(View &)> walk = [&](View &v) {
        v.displayIfNeeded();
        const auto subs = v.subviews_;
        for (auto &s : subs)
            walk(*s);
    };
    walk(*this);
}

QImage View::renderToImage(double scale) {
    prepareTreeForComposition();
    // Background drawings started just above arrive later, so such views appear here with the
    // contents they have now.
    return Compositor::renderView(*this, scale);
}

// --- Appearance

void View::setBackgroundColor(const QColor &c) {
    if (c == background_) return;
    // As in setFrame, the start is the presented value, and a value list of any length but four
    // ends the presentation.
    if (ViewAnimation::isActive()) {
        ViewAnimation::record(weak_from_this().lock(), QStringLiteral("backgroundColor"),
                              colorValues(presentationBackgroundColor()), colorValues(c),
                              [](foundation::Object &o, const AnimatableProperty::Values &v) {
                                  auto &view = static_cast<View &>(o);
                                  if (v.size() == 4)
                                      view.setPresentedBackgroundColor(QColor::fromRgbF(
                                          float(v[0]), float(v[1]), float(v[2]), float(v[3])));
                                  else
                                      view.setPresentedBackgroundColor(std::nullopt);
                              });
    }
    background_ = c;
    setNeedsComposite();
}

void View::setPresentedBackgroundColor(std::optional<QColor> c) {
    presentedBackground_ = c;
    setNeedsComposite();
}

void View::setHidden(bool h) {
    if (h == hidden_) return;
    hidden_ = h;
    if (h)
        if (auto host = hostView()) host->dropHoverStateForView(*this);
    if (auto sup = superview()) sup->setNeedsComposite();
    setNeedsComposite();
}

void View::windowKeyStateChanged(bool isKey) {
    if (redrawsOnKeyChange_) setNeedsDisplay();
    const auto subs = subviews_;
    for (auto &s : subs)
        s->windowKeyStateChanged(isKey);
}

bool View::isWindowKey() const {
    auto w = window();
    return w ? w->isKeyWindow() : false;
}

void View::setNeedsComposite() const {
    const View *v = this;
    // Counted even when no host is attached, so a change made while the tree is offscreen still
    // shows in subtreeChangeCount().
    ++v->subtreeChanges_;
    while (auto sup = v->superview_.lock()) {
        v = sup.get();
        ++v->subtreeChanges_;
    }
    if (auto *h = v->host_.data()) h->setNeedsComposite();
}

void View::setNeedsPlacementComposite() const {
    // A root has no superview to count from, so it counts the move itself and still reaches its
    // host.
    if (auto sup = superview())
        sup->setNeedsComposite();
    else
        setNeedsComposite();
}

// --- Events

std::shared_ptr<Responder> View::nextResponder() const {
    // An explicitly set responder wins over the superview. It is held weakly, so the chain falls
    // back to the superview once it is gone.
    if (auto n = nextResponder_.lock()) return n;
    return superview();
}

ViewRef View::hitTest(Point point) {
    if (hidden_ || !userInteraction_ || alpha() <= 0.01) return nullptr;
    // Tested before the subviews, so a subview part that sticks out of this view takes no hits
    // there, whether or not the view clips.
    if (!pointInside(point)) return nullptr;
    // Front to back as the compositor stacks them: a higher z-position is in front.
    std::vector<ViewRef> sorted;
    const bool layered = std::any_of(subviews_.begin(), subviews_.end(),
                                     [](const ViewRef &s) { return s->layer().zPosition() != 0; });
    if (layered) {
        sorted = subviews_;
        // Stability keeps list order among equal positions: A, B, C at z 0, 5, 0 sort to A, C, B,
        // and the reverse walk below asks B first.
        std::stable_sort(sorted.begin(), sorted.end(), [](const ViewRef &a, const ViewRef &b) {
            return a->layer().zPosition() < b->layer().zPosition();
        });
    }
    const std::vector<ViewRef> &order = layered ? sorted : subviews_;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        auto &s = *it;
        const Point local = s->transformToSuperview().inverted().apply(point);
        if (auto hit = s->hitTest(local)) return hit;
    }
    return sharedView();
}

bool View::isTrackingPointerInside() const {
    auto *h = hostView();
    return h && h->isTrackingPointerInside(*this);
}

void View::mouseDown(const Event &e) {
    if (auto s = superview()) s->mouseDownOnSubview(e, *this);
}
void View::mouseUp(const Event &e) {
    if (auto s = superview()) s->mouseUpFromSubview(e, *this);
}
void View::mouseDragged(const Event &e) {
    if (auto s = superview()) s->mouseDraggedOnSubview(e, *this);
}
void View::mouseEntered(const Event &e) {
    if (auto d = viewDelegate()) d->viewMouseEntered(*this, e);
    if (auto s = superview()) s->mouseEnteredOnSubview(e, *this);
}
void View::mouseExited(const Event &e) {
    if (auto d = viewDelegate()) d->viewMouseExited(*this, e);
    if (auto s = superview()) s->mouseExitedFromSubview(e, *this);
}
void View::rightMouseDown(const Event &e) {
    // A menu uses up the click even when there is no host to show it. Without one, the base class
    // handles the event.
    if (auto menu = menuForEvent(e)) {
        if (auto *h = hostView()) h->showContextMenu(menu, e.locationInWindow());
        return;
    }
    Responder::rightMouseDown(e);
}
// Passes the original subview along unchanged, so an ancestor that overrides this learns which
// view was pressed, not which one forwarded it. The four handlers below do the same.
void View::mouseDownOnSubview(const Event &e, View &subview) {
    if (auto s = superview()) s->mouseDownOnSubview(e, subview);
}
void View::mouseUpFromSubview(const Event &e, View &subview) {
    if (auto s = superview()) s->mouseUpFromSubview(e, subview);
}
void View::mouseDraggedOnSubview(const Event &e, View &subview) {
    if (auto s = superview()) s->mouseDraggedOnSubview(e, subview);
}
void View::mouseEnteredOnSubview(const Event &e, View &subview) {
    if (auto s = superview()) s->mouseEnteredOnSubview(e, subview);
}
void View::mouseExitedFromSubview(const Event &e, View &subview) {
    if (auto s = superview()) s->mouseExitedFromSubview(e, subview);
}

bool View::performKeyEquivalent(const Event &e) {
    // The copy keeps views alive if a key action changes the tree. The order is that of the list
    // alone, without z-positions, and a hidden view is skipped with its whole subtree.
    const auto subs = subviews_;
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (!(*it)->isHidden() && (*it)->performKeyEquivalent(e)) return true;
    return false;
}

} // namespace toolkit
