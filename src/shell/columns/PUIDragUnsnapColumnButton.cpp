#include "PUIDragUnsnapColumnButton.h"

#include "DrawingContext.h"
#include "Event.h"
#include "HostView.h"
#include "PMSecondaryColumnViewController.h"
#include "Window.h"

using foundation::Point;
using foundation::Rect;

PUIDragUnsnapColumnButton::PUIDragUnsnapColumnButton(const Rect &frame) : PUIView(frame) {
    // Not the toolkit's window dragging: that would hand the main window to the window manager.
    setMovesWindowWhenDragged(false);
    setBackgroundColor(Qt::transparent);
}

Point PUIDragUnsnapColumnButton::localPointForLocationInWindow(Point location) const {
    if (switchWindow_) {
        auto main = mainWindow();
        auto own = window();
        if (main && own && main != own) {
            const Point m = main->frame().origin, o = own->frame().origin;
            location = Point(location.x + m.x - o.x, location.y + m.y - o.y);
        }
    }
    return convertPointFromView(location, nullptr);
}

Point PUIDragUnsnapColumnButton::screenPointForLocation(Point location) const {
    auto own = window();
    const Point o = own ? own->frame().origin : Point();
    return Point(o.x + location.x, o.y + location.y);
}

void PUIDragUnsnapColumnButton::mouseDown(const toolkit::Event &e) {
    pressed_ = true;
    carried_.reset();
    if (auto w = window()) {
        mainWindow_ = w; // the window the press began in
        const Point o = w->frame().origin;
        pressOnScreen_ = Point(o.x + e.locationInWindow().x, o.y + e.locationInWindow().y);
    }
    PUIView::mouseDown(e);
}

void PUIDragUnsnapColumnButton::mouseDragged(const toolkit::Event &e) {
    if (!pressed_) return PUIView::mouseDragged(e);
    auto column = columnViewController();
    auto main = mainWindow();
    if (column && column->isSnapped()) {
        auto *mainHost = main ? main->hostView() : nullptr;
        auto self = std::static_pointer_cast<PUIDragUnsnapColumnButton>(sharedView());
        column->unsnap();
        auto own = window();
        if (own && own != main) {
            carried_ = own;
            carriedOriginAtPress_ = own->frame().origin;
            own->beginLiveDrag();
            // The column left the main window: its host keeps sending the press here.
            if (mainHost) mainHost->continuePressWithView(self);
        }
    }
    switchWindow_ = true;
    moveWindowToPointer(e);
    switchWindow_ = false;
}

void PUIDragUnsnapColumnButton::moveWindowToPointer(const toolkit::Event &e) {
    auto carried = carried_.lock();
    if (!carried) return;
    // The location in the carried window's coordinates, then on screen.
    const Point inOwn = convertPointToView(localPointForLocationInWindow(e.locationInWindow()), nullptr);
    const Point pointer = screenPointForLocation(inOwn);
    carried->setFrameOrigin(Point(carriedOriginAtPress_.x + pointer.x - pressOnScreen_.x,
                                  carriedOriginAtPress_.y + pointer.y - pressOnScreen_.y));
}

void PUIDragUnsnapColumnButton::mouseUp(const toolkit::Event &e) {
    pressed_ = false;
    if (auto carried = carried_.lock()) {
        carried_.reset();
        carried->endLiveDrag(); // a satellite released at the main window docks back there
        return;
    }
    PUIView::mouseUp(e);
}

void PUIDragUnsnapColumnButton::windowKeyStateChanged(bool isKey) {
    PUIView::windowKeyStateChanged(isKey);
    setNeedsDisplay();
}

void PUIDragUnsnapColumnButton::viewDidMoveToWindow() {
    PUIView::viewDidMoveToWindow();
    // A column made for a satellite window loads its view before it has a window,
    // when it still counts as snapped.
    if (auto column = column_.lock()) column->updateUnsnapButton();
}

void PUIDragUnsnapColumnButton::drawRect(const Rect &) {
    toolkit::DrawingContext *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    auto w = window();
    const bool key = w && w->isKeyWindow();
    ctx->save();
    ctx->setShadow(Point(1, 0), 0, QColor::fromRgbF(1, 1, 1, key ? 1.0 : 0.6));
    ctx->setFillColor(QColor::fromRgbF(0, 0, 0, key ? 0.28 : 0.14));
    const Rect drawn = bounds();
    const double y = (drawn.height() - 20) / 2;
    for (int i = 0; i < 5; ++i)
        ctx->fillRect(Rect(5 + 3 * i, drawn.origin.y + y, 1, 20));
    ctx->restore();
}
