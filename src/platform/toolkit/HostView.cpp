/*
 * Joins a Qt widget to a tree of views whose y axis points up. Qt's handlers turn their input into
 * toolkit events and pass them to a dispatch method, which picks the receiver by hit test,
 * remembered target or first responder and calls it inside deliver. Painting goes the other way:
 * the tree is prepared, embedded editors are placed, and background, views and focus ring are
 * composed in that order. Hover chain, pressed view and scroll, gesture and drag targets are kept
 * between events as weak references, so they are locked before use and may have gone.
 */
#include "HostView.h"

#include "Clock.h"
#include "Compositor.h"
#include "ContextMenuPresenter.h"
#include "Dispatch.h"
#include "DrawingContext.h"
#include "EmbeddedEditorView.h"
#include "PointerHover.h"
#include "QtEventTranslator.h"
#include "QtGeometry.h"
#include "TextRenderer.h"
#include "TextUtils.h"
#include "UnhandledKeys.h"
#include "ViewController.h"
#include "Window.h"
#include "WindowButtons.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace toolkit {

using foundation::Point;
using foundation::Rect;

// Holds a strong reference to the window for as long as an event is being handled. Scopes nest,
// since event() opens one and deliver opens another inside it, so the host keeps a depth rather
// than a flag.
class HostView::HandlingScope {
public:
    explicit HandlingScope(HostView &host) : host_(host), window_(host.window()) { ++host_.handlingDepth_; }
    ~HandlingScope() {
        // The window is let go before the count drops, so anything its destruction runs still sees
        // a depth above zero. The host has to be alive after this line, because the next one
        // writes to it.
        window_.reset();
        --host_.handlingDepth_;
    }
    // A copy would lower the depth a second time for a single increment.
    HandlingScope(const HandlingScope &) = delete;
    HandlingScope &operator=(const HandlingScope &) = delete;

private:
    HostView &host_;
    std::shared_ptr<Window> window_;
};

HostView::HostView(QWidget *parent)
    : QWidget(parent), scrollPhases_([this](const std::shared_ptr<Event> &e) { dispatchScroll(e); }) {
    // Without tracking, Qt reports moves only while a button is held, and hover, cursor and tool
    // tips would stand still.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAcceptDrops(true);
    // The host starts with an empty root view, so input and painting work before a caller supplies
    // its own tree.
    setRootView(std::make_shared<View>(Rect(0, 0, width(), height())));
}

// The root is shared and may outlive the host, so its back pointer is cleared here. The timer is
// stopped for the same reason: it would otherwise run on after the host.
HostView::~HostView() {
    if (liveResizeTimer_) liveResizeTimer_->invalidate();
    if (root_) root_->setHostView(nullptr);
}

// Setting the same root again does nothing. A null root is allowed: the methods that use the root
// test for it.
void HostView::setRootView(const std::shared_ptr<View> &root) {
    if (root_ == root) return;
    if (root_) root_->setHostView(nullptr);
    // The old tree's hover and press are forgotten without sending its views an exit or a release.
    hovered_.clear();
    pressed_.reset();
    root_ = root;
    if (root_) {
        root_->setHostView(this);
        root_->setFrame(Rect(0, 0, width(), height()));
        root_->setNeedsLayout();
        root_->setNeedsDisplay();
    }
    update();
}

void HostView::setNeedsComposite() {
    update();
}

// Has to run before a QPainter is opened on the result: paintEvent and both image renderers call
// it first, so that layout is settled and editors sit at their final frames when drawing starts.
void HostView::prepareForComposition() {
    if (root_) root_->prepareTreeForComposition();
    // Embedded editors follow their views' frames and visible parts.
    EmbeddedEditorView::placeEditors(*this);
}

// Renders at a scale applied through the painter's transform; the image itself keeps a pixel ratio
// of 1. Sizes are cut down to whole pixels, so a width of 101 at scale 1.5 gives 151. The lower
// bound of 1 keeps an empty widget from producing a null image, which could not be painted on.
QImage HostView::renderImage(double scale) {
    prepareForComposition();
    QImage img(std::max(1, int(width() * scale)), std::max(1, int(height() * scale)),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    composeWindow(p, scale);
    return img;
}

// Here the ratio belongs to the image, so drawing stays in widget units and composes at scale 1.
// Sizes are rounded up, so a width of 101 at ratio 1.5 gives 152 pixels and the last partial
// column is kept.
QImage HostView::renderImageAtDevicePixelRatio(double ratio) {
    prepareForComposition();
    QImage img(std::max(1, int(std::ceil(width() * ratio))), std::max(1, int(std::ceil(height() * ratio))),
               QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens on the image, which takes its unit scale from this ratio.
    img.setDevicePixelRatio(ratio);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    composeWindow(p, 1.0);
    return img;
}

// Shared by the screen and both image renderers. The flip to y up comes first, because everything
// drawn afterwards, including the highlight that paintEvent adds, uses window coordinates counted
// from the bottom left.
void HostView::composeWindow(QPainter &p, double scale) {
    DrawingContext::setUpYUp(p, height(), scale);
    drawWindowBackground(p, scale);
    if (root_) Compositor::composeView(p, *root_);
    drawKeyFocus(p);
}

void HostView::drawWindowBackground(QPainter &p, double scale) {
    auto w = window();
    // Only the window's own host view paints its background; any other host that belongs to the
    // window leaves the area as it is.
    if (!w || w->hostView() != this) return;
    p.save();
    DrawingContext ctx(p, scale);
    w->drawBackground(ctx, Rect(0, 0, width(), height()));
    p.restore();
}

Point HostView::originOnScreen() const {
    // The origin of a y-up view is its bottom left corner, which in Qt's y-down coordinates is the
    // point (0, height()).
    const QPoint bottomLeft = mapToGlobal(QPoint(0, height()));
    return QtGeometry::screenPointFromQt(bottomLeft);
}

void HostView::paintEvent(QPaintEvent *) {
    prepareForComposition();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    composeWindow(p, 1.0);
    // Drawn here and not in composeWindow, so the highlight shows on screen but is absent from
    // rendered images. The painter still carries the y-up transform, which is why window
    // coordinates can be used directly.
    if (auto f = focus_.lock(); f && f->hostView() == this && !f->isHidden()) {
        // A negative inset grows the rectangle: a view of 100 by 20 gets an outline of 104 by 24.
        const Rect r = f->convertRectToView(f->bounds(), nullptr).insetBy(-2, -2);
        p.setPen(QPen(palette().highlight().color(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(r.minX(), r.minY(), r.width(), r.height()), 3, 3);
    }
}

// Each resize restarts a single 0.3 second timer, so live resize ends 0.3 seconds after the last
// size change and not after the first. A resize while hidden sets the root's frame but does not
// count as live.
void HostView::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    if (root_) root_->setFrame(Rect(0, 0, width(), height()));
    if (isVisible()) {
        setInLiveResize(true);
        if (liveResizeTimer_) liveResizeTimer_->invalidate();
        // The callback may fire when the host has gone; the guarded pointer then reads as null.
        QPointer<HostView> self(this);
        liveResizeTimer_ = foundation::Timer::scheduled(0.3, false, [self](foundation::Timer &) {
            if (self) self->setInLiveResize(false);
        });
    }
}

void HostView::setInLiveResize(bool live) {
    if (live == liveResize_) return;
    liveResize_ = live;
    // Only the end of a live resize asks for a full redraw; the start merely changes the flag.
    if (!live && root_) root_->setNeedsDisplay();
}

// --- Key views

namespace {
// Looks upward from one view: a single hidden, almost transparent or disabled ancestor is enough
// to make it unreachable. It applies the same three conditions as collectKeyViews, which tests
// them on the way down, so the two need to change together.
bool shownInTree(const View &v) {
    for (const View *a = &v; a; a = a->superview().get())
        if (a->isHidden() || a->alpha() <= 0.01 || !a->isUserInteractionEnabled()) return false;
    return true;
}

void collectKeyViews(const std::shared_ptr<View> &v, std::vector<std::shared_ptr<View>> &out) {
    // Returning here drops the whole subtree, so a visible control inside a hidden container is no
    // key view.
    if (v->isHidden() || v->alpha() <= 0.01 || !v->isUserInteractionEnabled()) return;
    if (v->canBecomeKeyView()) out.push_back(v);
    for (const auto &sub : v->subviews())
        collectKeyViews(sub, out);
}

// The view a first responder stands for: itself, or a controller's view.
std::shared_ptr<View> viewOfResponder(const std::shared_ptr<Responder> &r) {
    if (auto v = std::dynamic_pointer_cast<View>(r)) return v;
    // A controller whose view is not loaded has no place in the tree, so it counts as no view at
    // all.
    if (auto c = std::dynamic_pointer_cast<ViewController>(r); c && c->isViewLoaded()) return c->view();
    return nullptr;
}
} // namespace

// Builds the Tab order afresh on each call from where the views are now, so nothing has to be kept
// up to date when views move, hide or scroll. The result may be empty.
std::vector<std::shared_ptr<View>> HostView::keyViewLoop() const {
    std::vector<std::shared_ptr<View>> views;
    if (!root_) return views;
    collectKeyViews(root_, views);
    const Rect shown(0, 0, width(), height());
    std::vector<std::pair<Rect, std::shared_ptr<View>>> placed;
    for (auto &v : views) {
        // The candidates have different superviews, so their bounds are compared in window
        // coordinates. Views lying wholly outside the host, such as rows scrolled away, are not
        // stops.
        const Rect r = v->convertRectToView(v->bounds(), nullptr);
        if (!r.intersection(shown).isEmpty()) placed.emplace_back(r, std::move(v));
    }
    // Top edges first (y up); stops whose tops lie within a few points share a line, read left to right.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto &a, const auto &b) { return a.first.maxY() > b.first.maxY(); });
    // The tolerance is applied after sorting and not inside the comparison, where it would not
    // give a consistent order. It is measured from the first stop of a line, so lines do not
    // creep: with tops at 300, 296 and 293, the second joins the first (4 apart), while the third
    // (7 apart) starts a new line.
    constexpr double kLineTolerance = 6;
    for (size_t i = 0; i < placed.size();) {
        size_t j = i + 1;
        while (j < placed.size() && placed[i].first.maxY() - placed[j].first.maxY() <= kLineTolerance)
            ++j;
        // Only the run from i up to j is reordered. Being stable, the sort leaves stops with equal
        // left edges in the order they had.
        std::stable_sort(placed.begin() + qsizetype(i), placed.begin() + qsizetype(j),
                         [](const auto &a, const auto &b) { return a.first.minX() < b.first.minX(); });
        i = j;
    }
    views.clear();
    for (auto &p : placed)
        views.push_back(std::move(p.second));
    return views;
}

// Tells selectNextKeyView whether Tab at the end of the loop has anywhere else to go in the
// top-level widget.
bool HostView::windowHasOtherTabStops() const {
    const QWidget *top = QWidget::window();
    for (const QWidget *w : top->findChildren<QWidget *>()) {
        // Widgets inside this host, such as embedded editors, do not count as other stops, nor do
        // ones that are hidden or disabled.
        if (w == this || isAncestorOf(w) || !w->isVisible() || !w->isEnabled()) continue;
        if (w->focusPolicy() & Qt::TabFocus) return true;
    }
    return false;
}

// Returns false when there is no stop, when the loop would wrap although other widgets in the
// window take Tab, or when the first responder change is refused. The caller in event() then lets
// Qt move the focus on.
bool HostView::selectNextKeyView(bool forward, const std::shared_ptr<View> &from) {
    const auto loop = keyViewLoop();
    if (loop.empty()) return false;
    // An explicit starting view wins over the first responder.
    const auto current = from ? from : viewOfResponder(firstResponder());
    std::optional<size_t> at;
    if (current) {
        for (size_t i = 0; i < loop.size(); ++i)
            if (loop[i] == current) at = i;
        // A screen or a container has the keys: Tab goes to its first stop, Shift+Tab before it.
        if (!at)
            for (size_t i = 0; i < loop.size(); ++i)
                if (loop[i]->isDescendantOf(*current)) {
                    if (forward) return makeFirstResponder(loop[i]);
                    at = i;
                    break;
                }
    }
    // With no usable starting point, Tab enters at the first stop and Shift+Tab at the last.
    if (!at) return makeFirstResponder(forward ? loop.front() : loop.back());
    const bool wraps = forward ? *at + 1 >= loop.size() : *at == 0;
    if (wraps && windowHasOtherTabStops()) return false;
    // With three stops, Tab from index 2 gives (2 + 1) % 3 = 0, and Shift+Tab from index 0 gives
    // (0 + 3 - 1) % 3 = 2. The size is added before subtracting because the index is unsigned and
    // would wrap below zero.
    const size_t next = forward ? (*at + 1) % loop.size() : (*at + loop.size() - 1) % loop.size();
    return makeFirstResponder(loop[next]);
}

void HostView::drawKeyFocus(QPainter &p) {
    auto control = std::dynamic_pointer_cast<View>(firstResponder());
    // Only a first responder that is itself a view gets a ring; a controller holding the role
    // fails the cast and draws none.
    if (!control || !control->drawsKeyFocusRing() || control->hostView() != this || !shownInTree(*control))
        return;
    // A ring in the desktop's highlight colour around the control, apart from any default button's fill.
    const Rect r = control->convertRectToView(control->bounds(), nullptr).insetBy(-2, -2);
    p.save();
    p.setPen(QPen(palette().highlight().color(), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(r.minX(), r.minY(), r.width(), r.height()), 4, 4);
    p.restore();
}

// --- Responders

bool HostView::makeFirstResponder(const std::shared_ptr<Responder> &responder) {
    // The old responder is asked to resign first, then the role is emptied, then the new one is
    // asked to accept. A refusal by the old one changes nothing, but a refusal by the new one
    // leaves the role empty.
    auto current = firstResponder();
    if (current == responder) {
        // Asked again (a field enabled again): its editor takes back the keys it may have lost.
        if (std::dynamic_pointer_cast<EmbeddedEditorView>(current)) EmbeddedEditorView::placeEditors(*this);
        return true;
    }
    if (current && !current->resignFirstResponder()) return false;
    // Lets this call notice a nested one. If this change is number 7 and the responder passes the
    // role on while becoming it, the nested call makes the count 8, and the test below then leaves
    // the inner choice in place.
    const uint64_t change = ++firstResponderChanges_;
    // Emptied before the new responder is called, so a nested change does not ask the old one to
    // resign a second time.
    firstResponder_.reset();
    // Keys typed next come to the host, and from there to the new first responder.
    if (auto editor = std::dynamic_pointer_cast<EmbeddedEditorView>(current)) {
        QWidget *w = editor->editorWidget();
        // Focus is taken back only if the editor holds it, or would get it once its inactive
        // window is activated. Otherwise a widget elsewhere could lose the keyboard.
        if (w && w->parentWidget() == this && (w->hasFocus() || QWidget::window()->focusWidget() == w))
            setFocus(Qt::OtherFocusReason);
    }
    if (!responder) return true;
    if (!responder->acceptsFirstResponder() || !responder->becomeFirstResponder()) return false;
    // A responder that handed the role on while becoming it (a screen to its table) keeps that choice.
    if (firstResponderChanges_ == change) firstResponder_ = responder;
    setNeedsComposite(); // the focus ring moves
    return true;
}

// --- Hover and press

bool HostView::isTrackingPointerInside(const View &view) const {
    // The hover chain holds the hit view and its ancestors, so a container counts as hovered while
    // the pointer is over its contents.
    return std::any_of(hovered_.begin(), hovered_.end(),
                       [&](const auto &w) { return w.lock().get() == &view; });
}

// True while the press began within this view and the pointer is over the pressed view itself;
// being elsewhere inside the container is not enough.
bool HostView::isTrackingPressInside(const View &view) const {
    auto p = pressed_.lock();
    if (!p || !p->isDescendantOf(view)) return false;
    return isTrackingPointerInside(*p);
}

// Forgets hover and press for the view's descendants without calling their exit or release
// handlers, and sweeps out entries whose views have already gone.
void HostView::dropHoverStateForView(const View &view) {
    hovered_.erase(std::remove_if(hovered_.begin(), hovered_.end(),
                                  [&](const auto &w) {
                                      auto v = w.lock();
                                      return !v || v->isDescendantOf(view);
                                  }),
                   hovered_.end());
    if (auto p = pressed_.lock(); p && p->isDescendantOf(view)) pressed_.reset();
}

std::shared_ptr<View> HostView::hitView(Point windowLocation) const {
    if (!root_) return nullptr;
    // The root's own transform is undone first, because the hit test is made in the root's
    // coordinates and not in the window's.
    const Point local = root_->transformToSuperview().inverted().apply(windowLocation);
    return root_->hitTest(local);
}

// Compares the chain under the pointer with the previous one and tells only the views that differ.
// Moving from a button to a label in the same row sends an exit to the button and an enter to the
// label, and the row hears nothing. No location means that the pointer left, so all remaining
// hovered views get an exit.
void HostView::updateHover(std::optional<Point> location, const Event &e) {
    std::vector<std::shared_ptr<View>> chain;
    if (location)
        for (auto v = hitView(*location); v; v = v->superview())
            chain.push_back(v);
    // Both lists hold strong references, so a handler that removes views from the tree cannot
    // destroy one that is still to be told.
    std::vector<std::shared_ptr<View>> old;
    for (auto &w : hovered_)
        if (auto v = w.lock()) old.push_back(v);
    // The new chain is stored before any handler runs, so a view that asks about the pointer from
    // its exit or enter handler gets the new state.
    hovered_.clear();
    for (auto &v : chain)
        hovered_.push_back(v);
    auto contains = [](const std::vector<std::shared_ptr<View>> &list, const View *v) {
        return std::any_of(list.begin(), list.end(), [&](const auto &x) { return x.get() == v; });
    };
    Event exitEvent = e;
    exitEvent.setType(EventType::MouseExited);
    for (auto &v : old)
        if (!contains(chain, v.get())) v->mouseExited(exitEvent);
    Event enterEvent = e;
    enterEvent.setType(EventType::MouseEntered);
    // Outermost first, so that containers see the pointer arrive before their contents.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (!contains(old, it->get())) (*it)->mouseEntered(enterEvent);
    updateCursor(location ? chain : std::vector<std::shared_ptr<View>>(), location.value_or(Point()));
    updateToolTip(chain);
}

// The chain runs from the innermost view outward, so the closest view with a tip wins over its
// containers.
void HostView::updateToolTip(const std::vector<std::shared_ptr<View>> &chain) {
    std::shared_ptr<View> tipView;
    for (const auto &v : chain)
        if (!v->toolTip().isEmpty()) {
            tipView = v;
            break;
        }
    // Moving within the same tip view neither restarts the delay nor hides a tip already showing.
    if (tipView == toolTipView_.lock()) return;
    toolTipView_ = tipView;
    // Raised before the early return below, so leaving for a view without a tip also cancels a tip
    // that is waiting: its callback finds another number and stops.
    const uint64_t generation = ++toolTipGeneration_;
    if (QToolTip::isVisible()) QToolTip::hideText();
    if (!tipView) return;
    QPointer<HostView> self(this);
    foundation::dispatch::after(tipView->toolTipDelay(), [self, generation] {
        if (!self || self->toolTipGeneration_ != generation) return;
        auto v = self->toolTipView_.lock();
        if (!v || v->toolTip().isEmpty() || !self->isVisible()) return;
        // One bounded line within the screen: the tip's window is as wide as its text.
        QString tip = foundation::boundedLine(v->toolTip());
        if (QScreen *screen = self->screen()) {
            // Three quarters of the screen's usable width, but at least 200: a width of 1920
            // allows 1440, and a width of 240 gives 200 instead of 180.
            const int widest = std::max(200, screen->availableGeometry().width() * 3 / 4);
            const QFontMetrics metrics(QToolTip::font());
            if (metrics.horizontalAdvance(tip) > widest)
                tip = metrics.elidedText(tip, Qt::ElideRight, widest);
        }
        QToolTip::showText(QCursor::pos(), tip, self);
    });
}

// The pointing hand over what a click on text would open, the arrow elsewhere. Only
// the hand is ours: a cursor set by anyone else is left alone.
void HostView::updateCursor(const std::vector<std::shared_ptr<View>> &chain, Point windowLocation) {
    bool clickable = false;
    for (const auto &v : chain) {
        // Each view is asked in its own coordinates, but the renderer it returns may belong to
        // another view, so the point is converted again below before attachments and ranges are
        // looked up.
        auto r = v->textRendererAtPoint(v->convertPointFromView(windowLocation, nullptr));
        if (!r) continue;
        const auto rv = r->view();
        const Point p = rv ? rv->convertPointFromView(windowLocation, nullptr) : windowLocation;
        const auto att = r->attachmentAtPoint(p);
        if ((att && att->isUserInteractionEnabled()) || r->activeRangeAtPoint(p)) {
            clickable = true;
            break;
        }
    }
    // The attribute tells a cursor set on this widget from one inherited from its parent. No extra
    // state is kept, so the hand is set or removed only when the answer changes.
    const bool showsHand = testAttribute(Qt::WA_SetCursor) && cursor().shape() == Qt::PointingHandCursor;
    if (clickable && !showsHand)
        setCursor(Qt::PointingHandCursor);
    else if (!clickable && showsHand)
        unsetCursor();
}

// --- Focus highlight

void HostView::beginFocusHighlight(const std::shared_ptr<View> &view, std::function<void()> completion) {
    // Ending the previous highlight first runs its completion before the new view and completion
    // are stored.
    endFocusHighlight();
    focus_ = view;
    focusCompletion_ = std::move(completion);
    update();
}

void HostView::endFocusHighlight() {
    // A highlight whose view has been destroyed still has to end if its completion has not run.
    if (focus_.expired() && !focusCompletion_) return;
    focus_.reset();
    // The completion is taken out and the state cleared before it is called, so it may begin
    // another highlight without that one being wiped or itself being run twice.
    auto c = std::move(focusCompletion_);
    focusCompletion_ = nullptr;
    update();
    if (c) c();
}

// Blocks in a nested event loop until the menu closes. The host may be destroyed meanwhile, hence
// the guarded pointer that is tested before the hover is refreshed.
void HostView::showContextMenu(const std::shared_ptr<QMenu> &menu, Point windowLocation) {
    if (!menu) return;
    const QPoint global = mapToGlobal(QtGeometry::toQt(windowLocation, height()).toPoint());
    auto keep = menu; // alive while shown
    ContextMenuPresenter::boundLines(*menu);
    QPointer<HostView> self(this);
    menu->exec(global);
    if (self) PointerHover::refresh(*self);
}

// --- Delivery

void HostView::deliver(const std::shared_ptr<Event> &e, const std::function<void()> &f) {
    // An action may let go of the window's last owner (an alert's button): the window
    // and this host outlive the event.
    HandlingScope scope(*this);
    // Deliveries can nest: a context menu runs an event loop inside the delivery of its right
    // press. Restoring the previous event, instead of clearing it, gives the outer handler its own
    // event back.
    auto previous = Event::currentEvent();
    Event::setCurrentEvent(e);
    f();
    Event::setCurrentEvent(previous);
}

// The height is passed along because Qt counts y down from the top while the views count up from
// the bottom. Qt reports no button for plain moves, so those carry button number 0, as the left
// button does.
std::shared_ptr<Event> HostView::mouseEvent(EventType type, const QMouseEvent &qe) const {
    auto e = std::make_shared<Event>(type);
    e->setLocationInWindow(QtGeometry::fromQt(qe.position(), height()));
    e->setModifierFlags(QtEventTranslator::modifierFlags(qe.modifiers()));
    e->setTimestamp(foundation::Clock::current().now());
    e->setButtonNumber(qe.button() == Qt::RightButton ? 1 : qe.button() == Qt::MiddleButton ? 2 : 0);
    e->setClickCount(clickCount_);
    e->setWindow(window_);
    return e;
}

void HostView::dispatchMouse(const std::shared_ptr<Event> &e) {
    // Some events arrive without a window, such as the exit built by leaveEvent, and get it here.
    if (!e->window()) e->setWindow(window_);
    deliver(e, [&] {
        switch (e->type()) {
        case EventType::LeftMouseDown: {
            auto hit = hitView(e->locationInWindow());
            // A press outside the highlighted view ends the highlight; a press within it leaves it
            // on.
            if (auto f = focus_.lock(); f && !(hit && hit->isDescendantOf(*f))) endFocusHighlight();
            pressed_ = hit;
            pressedRenderer_.reset();
            if (!hit) return;
            // The pressed view and the hover chain are both current before any mouseDown runs, so
            // a control that asks isTrackingPressInside from its handler already gets the right
            // answer.
            updateHover(e->locationInWindow(), *e);
            // Text renderers along the hit chain take presses on their ranges and attachments.
            for (auto v = hit; v; v = v->superview())
                if (auto r = v->textRendererAtPoint(v->localPoint(*e)); r && r->mouseDown(*e)) {
                    // The renderer now owns the press: drags and the release go to it, and neither
                    // the first responder nor the view's mouseDown is touched.
                    pressedRenderer_ = r;
                    return;
                }
            if (hit->acceptsFirstResponderOnClick()) makeFirstResponder(hit);
            hit->mouseDown(*e);
            break;
        }
        // Drags go to whatever took the press, even when the pointer is over another view. Hover
        // is updated first so that the receiver can tell whether the pointer is still inside.
        case EventType::LeftMouseDragged:
            updateHover(e->locationInWindow(), *e);
            if (pressedRenderer_)
                pressedRenderer_->mouseDragged(*e);
            else if (auto p = pressed_.lock())
                p->mouseDragged(*e);
            break;
        case EventType::LeftMouseUp:
            if (auto r = std::move(pressedRenderer_)) {
                pressedRenderer_.reset();
                pressed_.reset();
                r->mouseUp(*e);
            } else if (auto p = pressed_.lock()) {
                // Cleared before the handler runs, so isTrackingPressInside is already false
                // inside mouseUp. The local reference keeps the view alive through the call.
                pressed_.reset();
                p->mouseUp(*e);
            }
            // Hover is worked out again after the release, since the action may have changed the
            // tree under the pointer.
            updateHover(e->locationInWindow(), *e);
            if (auto d = delegate()) d->hostViewMouseUp(*this, *e);
            break;
        case EventType::RightMouseDown:
            // The delegate is asked before any view and can keep the event from them entirely; for
            // releases and moves it is told last.
            if (auto d = delegate(); d && d->hostViewRightMouseDown(*this, *e)) return;
            if (auto hit = hitView(e->locationInWindow())) {
                // An attachment's own menu comes first.
                for (auto v = hit; v; v = v->superview())
                    if (auto r = v->textRendererAtPoint(v->localPoint(*e)))
                        if (auto menu = r->menuForEvent(*e)) {
                            showContextMenu(menu, e->locationInWindow());
                            return;
                        }
                hit->rightMouseDown(*e);
            }
            break;
        case EventType::RightMouseUp:
            if (auto hit = hitView(e->locationInWindow())) hit->rightMouseUp(*e);
            break;
        case EventType::MouseMoved:
            updateHover(e->locationInWindow(), *e);
            // Moves go only to the innermost hovered view; its containers get enters and exits
            // alone.
            if (!hovered_.empty())
                if (auto v = hovered_.front().lock()) v->mouseMoved(*e);
            if (auto d = delegate()) d->hostViewMouseMoved(*this, *e);
            break;
        case EventType::MouseExited:
            updateHover(std::nullopt, *e);
            if (auto d = delegate()) d->hostViewMouseExited(*this, *e);
            break;
        default:
            break;
        }
    });
}

void HostView::dispatchScroll(const std::shared_ptr<Event> &e) {
    if (!e->window()) e->setWindow(window_);
    deliver(e, [&] {
        // A gesture stays with the view it began over, as trackpad scrolling does.
        if (auto d = delegate(); d && d->hostViewScrollWheel(*this, *e)) return;
        // The condition below looks up the remembered target only when the phase is not a
        // beginning. The hit test then replaces it if a gesture begins, or if the old target is
        // gone or belongs to another host.
        std::shared_ptr<View> target;
        // A view that left the window meanwhile (a row scrolled out and reused) passes
        // nothing on: the rest of the gesture goes to the view now under the pointer.
        if (e->phase() == Event::PhaseBegan || e->phase() == Event::PhaseMayBegin ||
            !(target = scrollTarget_.lock()) || target->hostView() != this)
            target = hitView(e->locationInWindow());
        scrollTarget_ = target;
        if (target) target->scrollWheel(*e);
        if (e->phase() == Event::PhaseEnded || e->phase() == Event::PhaseCancelled) {
            if (e->momentumPhase() == Event::PhaseNone) {
                // Momentum may follow; keep the target until the next gesture.
            }
        }
    });
}

void HostView::dispatchGesture(const std::shared_ptr<Event> &e) {
    if (!e->window()) e->setWindow(window_);
    deliver(e, [&] {
        std::shared_ptr<View> target;
        // An event with no remembered target, such as a swipe outside a gesture, goes to the view
        // under the pointer but is not remembered; only a beginning sets the target.
        if (e->type() == EventType::BeginGesture || !(target = gestureTarget_.lock()))
            target = hitView(e->locationInWindow());
        if (e->type() == EventType::BeginGesture) gestureTarget_ = target;
        // The member is cleared before the view hears of the end, while the local reference still
        // delivers the event to it.
        if (e->type() == EventType::EndGesture) gestureTarget_.reset();
        if (!target) return;
        switch (e->type()) {
        case EventType::Magnify:
            target->magnifyWithEvent(*e);
            break;
        case EventType::BeginGesture:
            target->beginGestureWithEvent(*e);
            break;
        case EventType::EndGesture:
            target->endGestureWithEvent(*e);
            break;
        case EventType::Swipe:
            target->swipeWithEvent(*e);
            break;
        default:
            break;
        }
    });
}

namespace {
// One fallback serves all hosts in the process. Being created on first use, it is ready however
// early a caller sets it.
HostView::KeyEquivalentFallback &keyEquivalentFallback() {
    static HostView::KeyEquivalentFallback f;
    return f;
}
} // namespace

void HostView::setKeyEquivalentFallback(KeyEquivalentFallback fallback) {
    keyEquivalentFallback() = std::move(fallback);
}

// A key press is offered in a fixed order: for Command keys the view tree and then the
// process-wide fallback, after that the first responder or else the root, and last the window's
// buttons. Releases go to the first responder or the root alone.
void HostView::dispatchKey(const std::shared_ptr<Event> &e) {
    if (!e->window()) e->setWindow(window_);
    deliver(e, [&] {
        if (e->type() == EventType::KeyDown) {
            // Shortcuts with Command go to the whole tree first.
            if ((e->modifierFlags() & Event::CommandKeyMask) && root_ && root_->performKeyEquivalent(*e))
                return;
            if ((e->modifierFlags() & Event::CommandKeyMask) && !pressedKeys_.isEmpty() &&
                keyEquivalentFallback() && keyEquivalentFallback()(pressedKeys_))
                return;
            // The handlers return nothing, so an unhandled key is recognised by this count having
            // changed once they are done.
            const uint64_t untaken = UnhandledKeys::count();
            if (auto r = firstResponder())
                r->keyDown(*e);
            else if (root_)
                root_->keyDown(*e);
            // What no responder took may press one of the window's buttons (Return, Escape).
            if (UnhandledKeys::count() != untaken)
                if (auto w = window(); w && w->hostView() == this) WindowButtons::performKey(*w, *e);
        } else if (e->type() == EventType::KeyUp) {
            if (auto r = firstResponder())
                r->keyUp(*e);
            else if (root_)
                root_->keyUp(*e);
        } else if (e->type() == EventType::FlagsChanged) {
            // Modifier changes have no fallback to the root; without a first responder they are
            // dropped.
            if (auto r = firstResponder()) r->flagsChanged(*e);
        }
    });
}

// --- Qt input

void HostView::mousePressEvent(QMouseEvent *qe) {
    // The count stays until the next press, so the release that follows a double click also
    // reports 2.
    clickCount_ = 1;
    if (qe->button() == Qt::RightButton) {
        dispatchMouse(mouseEvent(EventType::RightMouseDown, *qe));
        return;
    }
    if (qe->button() != Qt::LeftButton) return;
    // A frameless resizable window resizes from a band along its edges; the window
    // manager keeps it within the widget's size limits.
    if (const Qt::Edges edges = resizeEdgesAt(qe->position()); edges) {
        QWindow *handle = QWidget::window()->windowHandle();
        // If the platform refuses to start a resize, the press carries on as an ordinary click.
        if (handle && handle->startSystemResize(edges)) return;
    }
    auto e = mouseEvent(EventType::LeftMouseDown, *qe);
    auto hit = hitView(e->locationInWindow());
    // A click into a window that is not key only activates it, unless the view takes the first mouse.
    if (auto w = window();
        w && w->canBecomeKey() && !w->isKeyWindow() && !(hit && hit->acceptsFirstMouse(*e))) {
        // The activating click stops here: no view gets a mouseDown and no window drag is
        // prepared.
        w->makeKeyAndOrderFront();
        return;
    }
    // State left from an earlier drag is cleared before this press is judged.
    pressMovesWindow_ = false;
    movingWindow_ = false;
    systemMovingWindow_ = false;
    movingWindowItself_ = false;
    for (auto v = hit; v; v = v->superview())
        if (v->movesWindowWhenDragged()) {
            // Only a press directly on the draggable view moves the window; one on a subview
            // inside it stays with that subview.
            pressMovesWindow_ = v == hit;
            break;
        }
    if (auto w = window(); w && w->isMovableByWindowBackground() && (!hit || hit == root_))
        pressMovesWindow_ = true;
    // Global coordinates are used because widget coordinates shift as the window itself moves. The
    // window's origin is kept in both systems, as the two ways of moving it need different ones.
    pressGlobal_ = qe->globalPosition();
    windowPosAtPress_ = QWidget::window()->pos();
    if (auto w = window()) frameOriginAtPress_ = w->frame().origin;
    dispatchMouse(e);
}

// Works in Qt's y-down coordinates, so a small y is the top. In a 200 by 100 widget the point (2,
// 1) gives left and top together, a corner, and the right band begins at x = 196.
Qt::Edges HostView::resizeEdgesAt(QPointF p) const {
    constexpr double band = 4;
    auto w = window();
    if (!w || !(w->styleMask() & Window::Resizable) || (w->styleMask() & Window::Titled) ||
        w->isFullScreen() || w->attachedSheet())
        return {};
    // Equal limits with a real width mean a fixed size, which leaves nothing to resize.
    if (w->minSize() == w->maxSize() && w->minSize().width > 0) return {};
    Qt::Edges edges;
    if (p.x() < band) edges |= Qt::LeftEdge;
    if (p.x() >= width() - band) edges |= Qt::RightEdge;
    if (p.y() < band) edges |= Qt::TopEdge;
    if (p.y() >= height() - band) edges |= Qt::BottomEdge;
    return edges;
}

// Qt sends this in place of the second press, so the second click has to be started here as
// another mouse down. It skips the window move and activation checks made for a first press.
void HostView::mouseDoubleClickEvent(QMouseEvent *qe) {
    clickCount_ = 2;
    if (qe->button() != Qt::LeftButton) return;
    dispatchMouse(mouseEvent(EventType::LeftMouseDown, *qe));
}

void HostView::mouseReleaseEvent(QMouseEvent *qe) {
    if (qe->button() == Qt::RightButton) {
        dispatchMouse(mouseEvent(EventType::RightMouseUp, *qe));
        return;
    }
    if (qe->button() != Qt::LeftButton) return;
    // The flags are copied and cleared before anything is dispatched, so a release handler that
    // runs an event loop does not leave the window being dragged.
    const bool moved = movingWindow_, movedItself = movingWindowItself_;
    pressMovesWindow_ = movingWindow_ = systemMovingWindow_ = movingWindowItself_ = false;
    // A press that moved the window has ended already.
    if (!moved) dispatchMouse(mouseEvent(EventType::LeftMouseUp, *qe));
    if (movedItself)
        if (auto w = window()) w->endLiveDrag();
}

void HostView::mouseMoveEvent(QMouseEvent *qe) {
    if (qe->buttons() & Qt::LeftButton) {
        // Only a real drag moves the window, so that a shaky click still clicks.
        if (pressMovesWindow_ && !movingWindow_ &&
            (qe->globalPosition() - pressGlobal_).manhattanLength() >= QApplication::startDragDistance())
            startWindowMove(*qe);
        if (movingWindow_) {
            // The offset is taken from the press and not from the last move, so rounding does not
            // build up.
            const QPointF d = qe->globalPosition() - pressGlobal_;
            // A window that follows every proposed origin (snapping, docking) is moved here.
            if (movingWindowItself_) {
                // The y offset is subtracted because frame origins count upward: dragging down by
                // 30 from an origin y of 500 proposes 470.
                if (auto w = window())
                    w->setFrameOrigin(
                        foundation::Point(frameOriginAtPress_.x + d.x(), frameOriginAtPress_.y - d.y()));
            } else if (!systemMovingWindow_) {
                QWidget::window()->move(windowPosAtPress_ + d.toPoint());
            }
            // Once the window is moving, views get no drag events, whoever does the moving.
            return;
        }
        dispatchMouse(mouseEvent(EventType::LeftMouseDragged, *qe));
        return;
    }
    dispatchMouse(mouseEvent(EventType::MouseMoved, *qe));
}

void HostView::enterEvent(QEnterEvent *qe) {
    QWidget::enterEvent(qe);
    if (auto w = window()) w->pointerEntered();
}

void HostView::startWindowMove(const QMouseEvent &qe) {
    // Set before the release is dispatched, so a move event arriving while that is handled cannot
    // start a second window move. It also makes mouseReleaseEvent skip the real release, as the
    // press is ended here.
    movingWindow_ = true;
    // The press ends without a click: a release far outside every view.
    auto up = mouseEvent(EventType::LeftMouseUp, qe);
    up->setLocationInWindow(Point(-1e6, -1e6));
    dispatchMouse(up);
    if (auto w = window(); w && w->movesItselfWhenDragged()) {
        movingWindowItself_ = true;
        w->beginLiveDrag();
        return;
    }
    // Let the window manager move the window; move it ourselves where it cannot.
    QWindow *handle = QWidget::window()->windowHandle();
    // A false result, from a missing window handle or a refusal, makes mouseMoveEvent move the
    // widget by itself.
    systemMovingWindow_ = handle && handle->startSystemMove();
}

void HostView::leaveEvent(QEvent *qe) {
    QWidget::leaveEvent(qe);
    if (auto w = window()) w->pointerExited();
    auto e = std::make_shared<Event>(EventType::MouseExited);
    e->setTimestamp(foundation::Clock::current().now());
    dispatchMouse(e);
}

void HostView::wheelEvent(QWheelEvent *qe) {
    auto e = std::make_shared<Event>(EventType::ScrollWheel);
    e->setLocationInWindow(QtGeometry::fromQt(qe->position(), height()));
    e->setModifierFlags(QtEventTranslator::modifierFlags(qe->modifiers()));
    e->setTimestamp(foundation::Clock::current().now());
    e->setWindow(window_);
    const QPoint pixels = qe->pixelDelta();
    const QPoint angle = qe->angleDelta();
    // y up: wheel away from the user scrolls content down, as on the desktop the screens were made for.
    if (!pixels.isNull()) {
        e->setHasPreciseScrollingDeltas(true);
        e->setScrollingDelta(pixels.x(), pixels.y());
        // The coarse delta is a tenth of the pixel distance: 30 pixels give 3.
        e->setDelta(pixels.x() / 10.0, pixels.y() / 10.0);
    } else {
        // Qt reports a usual wheel notch as 120, so one notch becomes 1.0.
        e->setScrollingDelta(angle.x() / 120.0, angle.y() / 120.0);
        e->setDelta(angle.x() / 120.0, angle.y() / 120.0);
    }
    // Devices without phases take a separate path; the handler given in the constructor sends the
    // resulting events to dispatchScroll.
    if (qe->phase() == Qt::NoScrollPhase)
        scrollPhases_.plainWheel(e);
    else
        scrollPhases_.phasedWheel(e, qe->phase());
}

void HostView::keyPressEvent(QKeyEvent *qe) {
    // Held only during the dispatch, for the shortcut fallback. A key event dispatched any other
    // way finds it empty and skips that step.
    pressedKeys_ = QKeySequence(qe->keyCombination());
    dispatchKey(QtEventTranslator::keyEvent(*qe));
    pressedKeys_ = QKeySequence();
}
void HostView::keyReleaseEvent(QKeyEvent *qe) {
    dispatchKey(QtEventTranslator::keyEvent(*qe));
}

bool HostView::event(QEvent *qe) {
    // A deferred delete ends in `delete this`: the scope would outlive the object.
    if (qe->type() == QEvent::DeferredDelete) return QWidget::event(qe);
    HandlingScope scope(*this);
    if (qe->type() == QEvent::WindowActivate || qe->type() == QEvent::FocusIn) {
        // The window coming back, or a click on a view that takes no first responder,
        // leaves the keys with the first responder's editor (placement focuses it).
        const bool handled = QWidget::event(qe);
        EmbeddedEditorView::placeEditors(*this);
        return handled;
    }
    if (qe->type() == QEvent::KeyPress) {
        // Tab goes to the views first (a question's buttons take the focus in turn); only
        // what they leave moves the focus between widgets.
        auto *k = static_cast<QKeyEvent *>(qe);
        const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
        if (tab && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const uint64_t untaken = UnhandledKeys::count();
            keyPressEvent(k);
            // An unchanged count means that a responder took the Tab, for instance to insert it as
            // text, so the focus stays.
            if (UnhandledKeys::count() == untaken) return true;
            const bool back = k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier);
            if (!selectNextKeyView(!back)) focusNextPrevChild(!back);
            // Returned even when no focus moved, since Qt's own handling would otherwise act on
            // the same Tab again.
            return true;
        }
    }
    if (qe->type() == QEvent::NativeGesture) {
        auto *g = static_cast<QNativeGestureEvent *>(qe);
        // Starts out as a magnify event, so the zoom case fills in only the amount while the
        // others replace the type.
        auto e = std::make_shared<Event>(EventType::Magnify);
        e->setLocationInWindow(QtGeometry::fromQt(g->position(), height()));
        e->setTimestamp(foundation::Clock::current().now());
        e->setModifierFlags(QtEventTranslator::modifierFlags(g->modifiers()));
        switch (g->gestureType()) {
        case Qt::BeginNativeGesture:
            e->setType(EventType::BeginGesture);
            break;
        case Qt::EndNativeGesture:
            e->setType(EventType::EndGesture);
            break;
        case Qt::ZoomNativeGesture:
            e->setMagnification(g->value());
            break;
        case Qt::SwipeNativeGesture:
            e->setType(EventType::Swipe);
            // The sign of y is turned because Qt's deltas grow downward.
            e->setDelta(g->delta().x(), -g->delta().y());
            break;
        default:
            return QWidget::event(qe);
        }
        dispatchGesture(e);
        return true;
    }
    return QWidget::event(qe);
}

// --- Drops ------------------------------------------------------------------------------

DraggingInfo HostView::draggingInfo(const QDropEvent &e) const {
    DraggingInfo info;
    // The data still belongs to Qt's drag, so a destination that needs it after the event has to
    // copy it.
    info.data = e.mimeData();
    info.locationInWindow = QtGeometry::fromQt(e.position(), height());
    info.locationOnScreen = QtGeometry::screenPointFromQt(QPointF(mapToGlobal(e.position().toPoint())));
    info.possibleActions = e.possibleActions();
    info.modifiers = e.modifiers();
    info.source = e.source();
    return info;
}

// Offers the drag to the host's own destination first, then to the views from the innermost
// outward, and the first to answer with an action wins. One that refuses is not remembered, so it
// gets draggingEntered again at each move.
Qt::DropAction HostView::updateDragTarget(const DraggingInfo &info) {
    std::vector<std::shared_ptr<DraggingDestination>> candidates;
    if (auto d = hostDragDestination_.lock()) candidates.push_back(d);
    for (auto v = hitView(info.locationInWindow); v; v = v->superview())
        if (auto d = std::dynamic_pointer_cast<DraggingDestination>(v)) candidates.push_back(d);
    const auto current = dragTarget_.lock();
    std::shared_ptr<DraggingDestination> winner;
    Qt::DropAction action = Qt::IgnoreAction;
    for (const auto &c : candidates) {
        action = c == current ? c->draggingUpdated(info) : c->draggingEntered(info);
        if (action != Qt::IgnoreAction) {
            winner = c;
            break;
        }
    }
    // The old target hears that the drag left only after the new one has been entered. This also
    // covers a target that now refuses, or one passed over for an earlier candidate.
    if (current && current != winner) current->draggingExited();
    dragTarget_ = winner;
    return winner ? action : Qt::IgnoreAction;
}

// An enter is the first move.
void HostView::dragEnterEvent(QDragEnterEvent *e) {
    dragMoveEvent(e);
}

void HostView::dragMoveEvent(QDragMoveEvent *e) {
    const Qt::DropAction action = updateDragTarget(draggingInfo(*e));
    if (action == Qt::IgnoreAction) {
        e->ignore();
        return;
    }
    // The target's chosen action is set explicitly, as it may differ from the one Qt proposed.
    e->setDropAction(action);
    e->accept();
}

void HostView::dragLeaveEvent(QDragLeaveEvent *e) {
    if (auto current = dragTarget_.lock()) current->draggingExited();
    dragTarget_.reset();
    e->accept();
}

void HostView::dropEvent(QDropEvent *e) {
    const DraggingInfo info = draggingInfo(*e);
    // The target is asked again at the drop point, so the drop goes to what is there now and not
    // to the result of the last move.
    const Qt::DropAction action = updateDragTarget(info);
    auto target = dragTarget_.lock();
    // Cleared before the drop is performed, and the target gets no exit call after it:
    // performDragOperation is the end of the drag for it. The local reference keeps it alive
    // meanwhile.
    dragTarget_.reset();
    if (!target || action == Qt::IgnoreAction || !target->performDragOperation(info)) {
        e->ignore();
        return;
    }
    e->setDropAction(action);
    e->accept();
}

} // namespace toolkit
