/*
 * Slides a window off the left or right edge of its screen and back, steered by two flags:
 * hasHidden_ while it is tucked away, and hoverdToShown_ while the pointer's leaving should hide
 * it again. Deactivation and the hover timer lead to hideIfNeeded or showIfHidden, and both slide
 * through animateToOriginX. A live drag clears the flags and cancels the slide; ending it at an
 * edge arms hiding on pointer exit. setUpAutoHide needs a window already owned by a shared_ptr.
 */
#include "PUIAutoHideWindow.h"

#include "AnimatableProperty.h"
#include "Animator.h"
#include "BasicAnimation.h"
#include "QtGeometry.h"
#include "Timer.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

using foundation::Point;
using foundation::Rect;

namespace {
bool intersects(const Rect &a, const Rect &b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}
bool contains(const Rect &outer, const Rect &inner) {
    return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY() &&
           inner.maxY() <= outer.maxY();
}
} // namespace

PUIAutoHideWindow::~PUIAutoHideWindow() {
    for (const auto &c : connections_)
        QObject::disconnect(c);
    if (hoverTimer_) hoverTimer_->invalidate();
    toolkit::Animator::shared().removeAllAnimations(this);
}

// --- pure geometry

bool PUIAutoHideWindow::frameOnLeftEdge(const Rect &frame, const Rect &screen) {
    return std::abs(frame.minX() - screen.minX()) < kEdgeDistance;
}

bool PUIAutoHideWindow::frameOnRightEdge(const Rect &frame, const Rect &screen) {
    return std::abs(frame.maxX() - screen.maxX()) < kEdgeDistance;
}

// The left edge is tested first, so a window as wide as the screen hides leftwards. On a screen
// from 0 to 1440, a 300-wide window at x = 0 goes to -299 and one at 1140 goes to 1439; either way
// one point stays visible.
std::optional<double> PUIAutoHideWindow::hideTargetX(const Rect &frame, const Rect &screen,
                                                     const std::vector<Rect> &otherScreens) {
    double x;
    if (frameOnLeftEdge(frame, screen))
        x = screen.minX() - frame.width() + 1;
    else if (frameOnRightEdge(frame, screen))
        x = screen.maxX() - 1;
    else
        return std::nullopt;
    const Rect moved(x, frame.y(), frame.width(), frame.height());
    for (const Rect &other : otherScreens)
        if (intersects(moved, other)) return std::nullopt;
    return x;
}

std::optional<double> PUIAutoHideWindow::showTargetX(const Rect &frame, const Rect &screen) {
    if (screen.minX() > frame.minX()) return screen.minX();
    if (frame.maxX() > screen.maxX()) return screen.maxX() - frame.width();
    return std::nullopt;
}

double PUIAutoHideWindow::snappedX(const Rect &proposed, const Rect &screen) {
    if (frameOnLeftEdge(proposed, screen)) return screen.minX();
    if (frameOnRightEdge(proposed, screen)) return screen.maxX() - proposed.width();
    return proposed.x();
}

// --- screens

std::vector<Rect> PUIAutoHideWindow::screenFrames() {
    std::vector<Rect> frames;
    for (QScreen *s : QGuiApplication::screens())
        frames.push_back(toolkit::QtGeometry::screenFromQt(QRectF(s->geometry())));
    return frames;
}

Rect PUIAutoHideWindow::mainScreenFrame() {
    QScreen *s = nullptr;
    if (QWindow *key = QGuiApplication::focusWindow()) s = key->screen();
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? toolkit::QtGeometry::screenFromQt(QRectF(s->geometry())) : Rect();
}

bool PUIAutoHideWindow::isPureWayland() {
    // Qt's Wayland plugins have names starting with "wayland"; under XWayland the platform is
    // "xcb" and this returns false.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

std::vector<Rect> PUIAutoHideWindow::otherScreenFrames() const {
    const Rect mine = screenFrame();
    std::vector<Rect> others;
    // Screens are told apart by their frames, so a mirrored screen with the same frame as this one
    // isn't counted as another.
    for (const Rect &f : screenFrames())
        if (f != mine) others.push_back(f);
    return others;
}

// --- the window

void PUIAutoHideWindow::setUpAutoHide() {
    auto *app = qGuiApp;
    if (!app) return;
    std::weak_ptr<PUIAutoHideWindow> weak = std::static_pointer_cast<PUIAutoHideWindow>(shared_from_this());
    connections_.push_back(QObject::connect(app, &QGuiApplication::applicationStateChanged, widget(),
                                            [weak](Qt::ApplicationState s) {
                                                if (s == Qt::ApplicationActive) return;
                                                if (auto w = weak.lock()) w->applicationDidResignActive();
                                            }));
    // Queued: the widget has moved to its new screen by then.
    connections_.push_back(QObject::connect(
        app, &QGuiApplication::screenRemoved, widget(),
        [weak](QScreen *) {
            if (auto w = weak.lock()) w->screensChanged();
        },
        Qt::QueuedConnection));
}

void PUIAutoHideWindow::hideIfNeeded() {
    if (!autoHiddenEnabled()) return;
    const auto x = hideTargetX(frame(), screenFrame(), otherScreenFrames());
    if (!x) return;
    // The flags change before the slide starts, so a pointer entering during it already finds a
    // hidden window to bring back.
    hasHidden_ = true;
    hoverdToShown_ = false;
    std::weak_ptr<PUIAutoHideWindow> weak = std::static_pointer_cast<PUIAutoHideWindow>(shared_from_this());
    animateToOriginX(*x, [weak](bool finished) {
        auto w = weak.lock();
        // A window manager that refuses the off-screen place leaves the window in
        // full view: then it is not hidden.
        if (w && finished && w->hasHidden_ && contains(w->screenFrame(), w->frame())) w->hasHidden_ = false;
    });
}

void PUIAutoHideWindow::showIfHidden() {
    if (!hasHidden_) return;
    // The window takes the keyboard focus just when it is on the screen in use; elsewhere it comes
    // forward without being made key.
    if (screenFrame() == mainScreenFrame())
        makeKeyAndOrderFront();
    else
        orderFront();
    hoverdToShown_ = true;
    hasHidden_ = false;
    if (const auto x = showTargetX(frame(), screenFrame())) animateToOriginX(*x);
}

void PUIAutoHideWindow::animateToOriginX(double x, std::function<void(bool)> completion) {
    const auto engine = toolkit::AnimatableProperty::windowOriginX();
    const toolkit::AnimatableProperty property(
        engine.name(), [engine](foundation::Object &o) { return engine.read(o); },
        [engine](foundation::Object &o, const toolkit::AnimatableProperty::Values &v) { engine.write(o, v); },
        1.0);
    auto animation =
        toolkit::BasicAnimation::make(property, {x}, kSlideDuration, toolkit::AnimationCurve::EaseOut);
    if (completion) animation->setCompletion(std::move(completion));
    toolkit::Animator::shared().addAnimation(animation, shared_from_this(), engine.name());
}

bool PUIAutoHideWindow::movesItselfWhenDragged() const {
    // Under X11 (and without a window manager) the program sees every proposed origin.
    return autoHiddenEnabled() && !isPureWayland();
}

void PUIAutoHideWindow::setFrameOrigin(Point origin) {
    if (inLiveDrag() && autoHiddenEnabled()) {
        // The drag takes over: the flags go and a running slide is cancelled, or it would pull the
        // window away from the pointer. Near an edge x is then replaced: with a screen starting at
        // 0, a proposed x of 5 becomes 0 while 8 stays 8. The y is left as proposed.
        hasHidden_ = false;
        hoverdToShown_ = false;
        toolkit::Animator::shared().removeAllAnimations(this);
        const Rect f = frame();
        origin.x = snappedX(Rect(origin, f.size), screenFrame());
    }
    toolkit::Window::setFrameOrigin(origin);
}

void PUIAutoHideWindow::windowDidEndLiveDrag() {
    if (autoHiddenEnabled() && (onLeftEdge() || onRightEdge())) {
        // Marked as shown by hover, so the next pointerExited starts the hide timer.
        hoverdToShown_ = true;
        hasHidden_ = false;
    }
}

void PUIAutoHideWindow::scheduleHover(void (PUIAutoHideWindow::*action)()) {
    std::weak_ptr<PUIAutoHideWindow> weak = std::static_pointer_cast<PUIAutoHideWindow>(shared_from_this());
    hoverTimer_ = foundation::Timer::scheduled(kHoverDelay, false, [weak, action](foundation::Timer &) {
        if (auto w = weak.lock()) ((*w).*action)();
    });
}

void PUIAutoHideWindow::pointerEntered() {
    // Cancels a hide still waiting from a short exit. For a window that isn't hidden the scheduled
    // showIfHidden has no effect.
    if (hoverTimer_) hoverTimer_->invalidate();
    hoverTimer_.reset();
    scheduleHover(&PUIAutoHideWindow::showIfHidden);
}

void PUIAutoHideWindow::pointerExited() {
    // Leaving within 0.2 s of entering cancels the pending show. A window that was neither shown
    // by hover nor dragged to an edge stays where it is.
    if (hoverTimer_) hoverTimer_->invalidate();
    hoverTimer_.reset();
    if (hoverdToShown_) scheduleHover(&PUIAutoHideWindow::hideIfNeeded);
}

void PUIAutoHideWindow::applicationDidResignActive() {
    hideIfNeeded();
}

void PUIAutoHideWindow::screensChanged() {
    const Rect f = frame();
    // Even the one-point strip counts as overlap, so a window hidden on a remaining screen stays
    // hidden.
    for (const Rect &s : screenFrames())
        if (intersects(f, s)) return;
    // Off every screen: back in full on the screen it now counts on.
    toolkit::Animator::shared().removeAllAnimations(this);
    hasHidden_ = false;
    hoverdToShown_ = false;
    const Rect screen = screenFrame();
    // The inner max keeps the upper bound from falling below the lower one, for which std::clamp
    // is undefined: a 1200-wide window on a screen from 0 to 1000 gets the range 0 to 0 and lands
    // at the left edge.
    const double x = std::clamp(f.x(), screen.minX(), std::max(screen.minX(), screen.maxX() - f.width()));
    const double y = std::clamp(f.y(), screen.minY(), std::max(screen.minY(), screen.maxY() - f.height()));
    moveToOrigin(Point(x, y));
}
