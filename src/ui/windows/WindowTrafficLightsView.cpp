/*
 * Builds the three buttons, chooses their pictures and forwards their clicks. Pointer events come
 * from the buttons through the view delegate, other changes through notifications and
 * windowKeyStateChanged; they lead to _update, which sets the pictures of all three buttons
 * together. The pictures are stored per control state, so a press or a disabled button needs no
 * update of its own. setUp has to run before anything else, as the other methods use the buttons
 * without a null check.
 */
#include "WindowTrafficLightsView.h"

#include "HostView.h"
#include "PMAdditions.h"
#include "PUIControlTintProvider.h"
#include "Window.h"
#include "WindowTrafficLightsImages.h"

using foundation::Rect;

namespace {
constexpr double kButtonWidth = 19;
} // namespace

std::shared_ptr<WindowTrafficLightsView> WindowTrafficLightsView::create(const Rect &frame) {
    // Two steps, because shared_from_this() works only once a shared_ptr owns the view, so setUp
    // cannot run in the constructor.
    std::shared_ptr<WindowTrafficLightsView> v(new WindowTrafficLightsView(frame));
    v->setUp();
    return v;
}

WindowTrafficLightsView::WindowTrafficLightsView(const Rect &frame) : PUIView(frame) {
    setMovesWindowWhenDragged(true);
}

WindowTrafficLightsView::~WindowTrafficLightsView() {
    enterFullScreen_.reset();
    exitFullScreen_.reset();
    tint_.reset();
}

void WindowTrafficLightsView::setUp() {
    auto self = std::static_pointer_cast<WindowTrafficLightsView>(shared_from_this());
    std::weak_ptr<WindowTrafficLightsView> weak = self;
    // Each offset is the one before plus kButtonWidth (5 + 19 = 24, 24 + 19 = 43), so the buttons
    // touch without a gap.
    const double xs[] = {5, 24, 43};
    std::shared_ptr<WindowTrafficLightsButton> *members[] = {&close_, &minimize_, &zoom_};
    using Op = void (WindowTrafficLightsView::*)(toolkit::Button &);
    const Op ops[] = {&WindowTrafficLightsView::close, &WindowTrafficLightsView::minimize,
                      &WindowTrafficLightsView::zoom};
    for (int i = 0; i < 3; ++i) {
        auto b = std::make_shared<WindowTrafficLightsButton>();
        b->setAcceptsFirstMouse(true);
        b->setMovesWindowWhenDragged(true);
        b->setDimsInBackground(false); // the pictures carry the inactive look
        b->setViewDelegate(std::weak_ptr<toolkit::ViewDelegate>(self));
        const double dx = xs[i];
        // The offset is captured by value, since the array is gone when layout runs. The tint is
        // read at each layout: in a view 20 points high the buttons are 20 high with colour and 19
        // with graphite.
        b->setLayoutClosure([dx](toolkit::View &button) {
            auto s = button.superview();
            const Rect bounds = s ? s->bounds() : Rect();
            return Rect(bounds.minX() + dx, bounds.minY(), kButtonWidth,
                        bounds.height() - (isGraphite() ? 1 : 0));
        });
        const Op op = ops[i];
        // The view is held weakly: it owns the button and the button owns this closure, so a
        // strong pointer would keep the view alive for good.
        b->addAction(
            [weak, op](toolkit::Control &sender) {
                if (auto v = weak.lock()) ((*v).*op)(static_cast<toolkit::Button &>(sender));
            },
            toolkit::Control::MouseUpInside);
        *members[i] = b;
        addSubview(b);
    }
    _update(false);
    auto &nc = foundation::NotificationCenter::defaultCenter();
    // The notification itself is not read; updateButtonAvalibility asks this view's own window for
    // its mode.
    auto refresh = [weak](const foundation::Notification &) {
        if (auto v = weak.lock()) v->updateButtonAvalibility();
    };
    enterFullScreen_ =
        nc.addObserver(toolkit::Window::DidEnterFullScreenNotification, nullptr, refresh, this);
    exitFullScreen_ = nc.addObserver(toolkit::Window::DidExitFullScreenNotification, nullptr, refresh, this);
    tint_ = nc.addObserver(
        PUIControlTintProvider::ControlTintDidChangeNotification, nullptr,
        [weak](const foundation::Notification &) {
            if (auto v = weak.lock()) v->controlTintChanged();
        },
        this);
}

bool WindowTrafficLightsView::isGraphite() {
    return PUIControlTintProvider::isGraphite();
}

void WindowTrafficLightsView::setupImageForButton(toolkit::Button &button, const QString &n, bool inside) {
    using toolkit::Control;
    const bool graphite = isGraphite();
    auto named = [](const QString &name) { return WindowTrafficLightsImages::imageNamed(name); };
    // The grey set needs both graphite and systemStyle_ off. With the colour tint the system look
    // is used whatever systemStyle_ says.
    if (!systemStyle_ && graphite) {
        button.setImage(
            named(inside ? QStringLiteral("traffic-%1.png").arg(n) : QStringLiteral("traffic-normal.png")),
            Control::Normal);
        // Null clears what the other branch may have left here. shownImage would prefer an old
        // Highlighted or NotKey picture to Normal; without one, a pressed or background button
        // shows the Normal picture.
        button.setImage(nullptr, Control::Highlighted);
        button.setImage(named(QStringLiteral("traffic-normal.png")), Control::Disabled);
        button.setImage(nullptr, Control::NotKey);
    } else {
        const QString t = graphite ? QStringLiteral("graphite") : QStringLiteral("color");
        const auto lion = [&](const char *state) {
            return named(QStringLiteral("lion-%1-%2-%3.png").arg(n, QLatin1String(state), t));
        };
        button.setImage(lion(inside ? "rollover" : "active"), Control::Normal);
        button.setImage(lion("pd"), Control::Highlighted);
        button.setImage(lion("inactive-disabled"), Control::Disabled);
        // While the pointer is inside, NotKey has no picture, so in a background window shownImage
        // falls through to the rollover picture under Normal, or to "pd" while pressed.
        button.setImage(inside ? nullptr : lion("activenokey"), Control::NotKey);
    }
    // The lights come on at once and fade out when the pointer leaves.
    if (!button.hostView()) return;
    if (inside)
        button.redraw();
    else
        button.redrawWithCrossfade(kFadeDuration);
}

void WindowTrafficLightsView::_update(bool inside) {
    setupImageForButton(*close_, QStringLiteral("close"), inside);
    setupImageForButton(*minimize_, QStringLiteral("minimize"), inside);
    setupImageForButton(*zoom_, QStringLiteral("zoom"), inside);
}

void WindowTrafficLightsView::viewMouseEntered(toolkit::View &, const toolkit::Event &) {
    _update(true);
}

bool WindowTrafficLightsView::pointerOverAnyButton() const {
    const toolkit::View *buttons[] = {close_.get(), minimize_.get(), zoom_.get()};
    // The host has already moved its hover chain to where the pointer is now.
    if (auto *host = hostView())
        for (auto *b : buttons)
            if (host->isTrackingPointerInside(*b)) return true;
    return false;
}

void WindowTrafficLightsView::viewMouseExited(toolkit::View &, const toolkit::Event &) {
    // Going from one button straight to its neighbour also sends an exit. Without this check that
    // exit could put the lights out while the pointer is still over one of them.
    if (!pointerOverAnyButton()) _update(false);
}

void WindowTrafficLightsView::close(toolkit::Button &sender) {
    // The hover state is dropped first, while the view still has its host. The delegate call comes
    // last, and nothing of the view is used after it; minimize and zoom keep the same order.
    if (auto *host = hostView()) host->dropHoverStateForView(sender);
    if (auto d = delegate()) d->trafficClose(sender);
}

void WindowTrafficLightsView::minimize(toolkit::Button &sender) {
    if (auto *host = hostView()) host->dropHoverStateForView(sender);
    if (auto d = delegate()) d->trafficMinimize(sender);
}

void WindowTrafficLightsView::zoom(toolkit::Button &sender) {
    if (auto *host = hostView()) host->dropHoverStateForView(sender);
    if (auto d = delegate()) d->trafficZoom(sender);
}

void WindowTrafficLightsView::updateButtonAvalibility() {
    auto w = window();
    // A view without a window counts as not in full screen, so both buttons are enabled.
    const bool fullScreen = w && PMAdditions::fullScreenMode(*w);
    minimize_->setEnabled(!fullScreen);
    zoom_->setEnabled(!fullScreen);
    auto *host = hostView();
    // Runs even when nothing was switched, as key-state changes come through here too. The whole
    // view counts as inside, not just the buttons, and without a host the pointer counts as
    // outside.
    _update(host && host->isTrackingPointerInside(*this));
}

void WindowTrafficLightsView::windowKeyStateChanged(bool isKey) {
    PUIView::windowKeyStateChanged(isKey);
    updateButtonAvalibility();
}

void WindowTrafficLightsView::controlTintChanged() {
    _update(false);
    setNeedsLayout(); // the buttons' height follows the tint
}
