/*
 * Keeps detached column windows alive in one process-wide list and takes them from floating to
 * docked to closed. create puts the column under the traffic lights, and positionWindowAnimated
 * moves the window beside its source frame, directly or along a curve run by the Animator. In a
 * live drag setFrameOrigin either follows the pointer or snaps to the main window through attach
 * and detach, which share attaching_ and heightBeforeSnap_. windowDidEndLiveDrag then hands a
 * docked column to the main window and closes this one.
 */
#include "PMSatelliteWindow.h"

#include "AnimatableProperty.h"
#include "Animator.h"
#include "AutoresizingMask.h"
#include "BasicAnimation.h"
#include "Dispatch.h"
#include "DrawingContext.h"
#include "HostView.h"
#include "PMRootViewController.h"
#include "PMSecondaryColumnViewController.h"
#include "PUIView.h"
#include "PUIViewGeometry.h"
#include "Path.h"
#include "PliroForMacAppDelegate.h"
#include "WindowTrafficLightsView.h"

#include <cmath>

using foundation::Point;
using foundation::Rect;

namespace {
// The vector is allocated once and not freed, so no window destructor runs from static destruction
// at exit, when shared objects it uses may already be gone.
std::vector<std::shared_ptr<PMSatelliteWindow>> &windowList() {
    static auto &list = *new std::vector<std::shared_ptr<PMSatelliteWindow>>;
    return list;
}
} // namespace

const std::vector<std::shared_ptr<PMSatelliteWindow>> &PMSatelliteWindow::satelliteWindows() {
    return windowList();
}

std::shared_ptr<PMSatelliteWindow> PMSatelliteWindow::create() {
    std::shared_ptr<PMSatelliteWindow> w(new PMSatelliteWindow());
    w->setUpMainWindow();
    windowList().push_back(w);
    w->setMinSize(foundation::Size(w->minSize().width - 70, w->minSize().height));
    // The rounded translucent window shows its own corners.
    w->setOpaque(false);
    const Rect content = w->contentRectInWindow();
    w->rootView_ = std::make_shared<PUIView>(Rect(0, 0, content.width(), content.height()));
    w->rootView_->layer().setCornerRadius(kCornerRadius);
    w->setRootView(w->rootView_);
    // The window's own buttons at the top left, above the column.
    const double height = w->rootView_->bounds().height();
    // Coordinates are y-up: the 23-point-high view starting at height - 31 ends 8 points below the
    // top edge. The flexible bottom margin keeps that gap when the window is resized.
    w->trafficLights_ = WindowTrafficLightsView::create(Rect(0, height - 31, 68, 23));
    w->trafficLights_->setSystemStyle(true);
    std::weak_ptr<PMSatelliteWindow> weak = w;
    w->trafficLights_->setDelegate(std::weak_ptr<WindowTrafficLightsViewDelegate>(w));
    w->trafficLights_->layer().setZPosition(10);
    w->trafficLights_->setAutoresizingMask(toolkit::FlexibleBottomMargin | toolkit::FlexibleRightMargin);
    w->rootView_->addSubview(w->trafficLights_);
    // The window owns the observer token, so the closure holds a weak reference; a strong one
    // would make the window keep itself alive.
    w->closeObserver_ = foundation::NotificationCenter::defaultCenter().addObserver(
        toolkit::Window::WillCloseNotification, w, [weak](const foundation::Notification &) {
            if (auto self = weak.lock()) self->leaveList();
        });
    return w;
}

std::shared_ptr<PMSatelliteWindow>
PMSatelliteWindow::create(const std::shared_ptr<PUIViewController> &controller,
                          const Rect &oldFrameOnScreen) {
    auto w = create();
    if (!oldFrameOnScreen.isEmpty()) w->setFrame(oldFrameOnScreen, true);
    auto column = std::make_shared<PMSecondaryColumnViewController>();
    w->setColumnViewController(column);
    column->setRootViewController(controller, false, false);
    return w;
}

PMSatelliteWindow::~PMSatelliteWindow() {
    toolkit::Animator::shared().removeAllAnimations(this);
    if (auto *host = hostView()) host->makeFirstResponder(nullptr);
}

void PMSatelliteWindow::leaveList() {
    auto &list = windowList();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == this) {
            // Released on the next turn: the window may be in the middle of its own close.
            auto self = std::move(*it);
            // The reference was moved out first, so erasing the slot can't destroy the window
            // here. The loop returns right after, because erase invalidates the iterator.
            list.erase(it);
            foundation::dispatch::mainAsync([self] {});
            return;
        }
}

// --- pure geometry

Point PMSatelliteWindow::targetFrameOrigin(const Rect &frame, const Rect &screen) {
    if (PUIViewGeometry::onLeftSide(frame, screen)) return Point(frame.x() + frame.width() + 10, frame.y());
    return Point(frame.x() + 20, frame.y() - 20);
}

// The two control points coincide at `c`, so their weights 3u²t and 3ut² are summed into `b`. From
// (100, 500) to (510, 500) on the left side, c is (305, 540); at t = 0.5 the weights are 0.125,
// 0.75 and 0.125, giving (305, 530). The hop thus peaks 30 points up, not 40.
Point PMSatelliteWindow::jumpCurvePoint(Point from, Point to, bool leftSide, double t) {
    const Point c((from.x + to.x) / 2, from.y + (leftSide ? 40 : 20));
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t + 3 * u * t * t, d = t * t * t;
    return Point(a * from.x + b * c.x + d * to.x, a * from.y + b * c.y + d * to.y);
}

// In y-up coordinates maxX and maxY give the top-right corner. The distance is a straight line and
// the limit is exclusive: 9 across and 11 down (about 14.2) docks, 9 and 12 (exactly 15) doesn't.
bool PMSatelliteWindow::docksAt(const Rect &mainFrame, Point topLeft) {
    return std::hypot(topLeft.x - mainFrame.maxX(), topLeft.y - mainFrame.maxY()) < kDockDistance;
}

// --- the column

void PMSatelliteWindow::setColumnViewController(const std::shared_ptr<PMColumnViewController> &column) {
    if (column == column_) return;
    if (column_ && column_->isViewLoaded()) column_->view()->removeFromSuperview();
    column_ = column;
    if (!column_) return;
    auto v = column_->view();
    v->layer().setCornerRadius(kCornerRadius);
    v->setFrame(rootView_->bounds());
    v->setAutoresizingMask(toolkit::FlexibleWidth | toolkit::FlexibleHeight);
    // Inserted below the traffic lights, or the full-size column would cover the window's buttons.
    rootView_->insertSubviewBelow(v, trafficLights_.get());
}

// --- placement

Point PMSatelliteWindow::targetFrameOrigin() const {
    return targetFrameOrigin(frame(), screenFrame());
}

void PMSatelliteWindow::positionWindowAnimated(bool animated) {
    // The compositor places the windows of pure Wayland; there is nothing to move.
    if (isPureWayland()) return;
    if (!animated) {
        moveToOrigin(targetFrameOrigin());
        return;
    }
    std::weak_ptr<PMSatelliteWindow> weak = std::static_pointer_cast<PMSatelliteWindow>(shared_from_this());
    foundation::dispatch::after(kJumpDelay, [weak] {
        if (auto w = weak.lock()) w->jumpOut();
    });
}

void PMSatelliteWindow::jumpOut() {
    if (isPureWayland()) return;
    // Both ends and the side are fixed before the first step; computed during the jump, the target
    // would run ahead of the moving window.
    const Point from = frame().origin;
    const Point to = targetFrameOrigin();
    const bool left = PUIViewGeometry::onLeftSide(frame(), screenFrame());
    jumpProgress_ = 0;
    // The engine drives the curve's parameter; its writer puts the window on the curve.
    toolkit::AnimatableProperty along(
        QStringLiteral("frameOrigin"),
        [](foundation::Object &o) {
            return toolkit::AnimatableProperty::Values{static_cast<PMSatelliteWindow &>(o).jumpProgress_};
        },
        [from, to, left](foundation::Object &o, const toolkit::AnimatableProperty::Values &v) {
            auto &w = static_cast<PMSatelliteWindow &>(o);
            w.jumpProgress_ = v.at(0);
            w.moveToOrigin(jumpCurvePoint(from, to, left, w.jumpProgress_));
        },
        0.001);
    auto animation = toolkit::BasicAnimation::make(along, {1.0}, kJumpDuration);
    animation->setFromValue({0.0});
    toolkit::Animator::shared().addAnimation(animation, shared_from_this(), QStringLiteral("frameOrigin"));
}

// --- docking

void PMSatelliteWindow::attach() {
    attaching_ = true;
    const Rect f = frame();
    // Read before setFrame below overwrites the height, so that detach can give it back. A main
    // window at (100, 50) of 600 by 800 puts a 320 by 500 satellite at (701, 50) with height 800.
    heightBeforeSnap_ = f.height();
    auto *delegate = PliroForMacAppDelegate::currentDelegate();
    auto main = delegate ? delegate->mainWindow() : nullptr;
    if (!main) return;
    const Rect m = main->frame();
    setFrame(Rect(m.maxX() + 1, m.y(), f.width(), m.height()), true);
}

void PMSatelliteWindow::detach() {
    attaching_ = false;
    Rect f = frame();
    if (heightBeforeSnap_ > 0) f = Rect(f.x(), f.y(), f.width(), heightBeforeSnap_);
    setFrame(f, true);
    heightBeforeSnap_ = -1;
}

// Outside a live drag the move passes straight through. During one, a position in docking range
// drops the proposed origin, so the window stays snapped, and attach runs once per docking; a
// second run would store the docked height as heightBeforeSnap_. Leaving the range restores the
// old height before the window follows the pointer.
void PMSatelliteWindow::setFrameOrigin(Point origin) {
    if (!inLiveDrag()) {
        moveToOrigin(origin);
        return;
    }
    auto *delegate = PliroForMacAppDelegate::currentDelegate();
    auto main = delegate ? delegate->mainWindow() : nullptr;
    if (main && main.get() != this && main->isVisible()) {
        const Rect f = frame();
        if (docksAt(main->frame(), Point(origin.x, f.maxY()))) {
            if (!attaching_) attach();
            return;
        }
    }
    if (attaching_) detach();
    PliroMac2Window::setFrameOrigin(origin);
}

void PMSatelliteWindow::windowDidEndLiveDrag() {
    if (attaching_) {
        auto *delegate = PliroForMacAppDelegate::currentDelegate();
        auto root = delegate ? delegate->rootViewController() : nullptr;
        auto main = delegate ? delegate->mainWindow() : nullptr;
        if (!root || !main || !column_) {
            // Nowhere to put the column: closing would lose it, so the window stays, undocked.
            detach();
        } else {
            // The local reference keeps the column alive while it changes owner. It is told that
            // it disappears before addColumn hands it to the main window, and closing comes last;
            // leaveList defers the release, so the base call below still has a live object.
            auto column = column_;
            column->viewWillDisappear(false);
            column->viewDidDisappear(false);
            main->makeKeyAndOrderFront();
            root->addColumn(column);
            performClose();
        }
    }
    PliroMac2Window::windowDidEndLiveDrag();
}

void PMSatelliteWindow::drawBackground(toolkit::DrawingContext &ctx, const Rect &rect) {
    ctx.save();
    ctx.setShadow(Point(0, 0), 20, Qt::black);
    ctx.clipToPath(toolkit::Path::roundedRect(rect, kCornerRadius));
    const double grey = 245.0 / 255.0;
    ctx.fillRect(rect, QColor::fromRgbF(grey, grey, grey));
    ctx.restore();
}
