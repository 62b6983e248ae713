/*
 * Lays out and draws a window's title strip and forwards its buttons to the window it sits in.
 * setTitle() turns the text into a styled string held by a text renderer; drawRect() paints the
 * background and then has that renderer draw within titleFrame(). The traffic lights call back
 * through their delegate interface and the full-screen button through a weakly held action. The
 * window is looked up at each click, so the bar can be built before it has one.
 */
#include "PUIVideoPlayerTitlebar.h"

#include "AttributedString.h"
#include "AutoresizingMask.h"
#include "DrawingContext.h"
#include "Font.h"
#include "PUITitlebarFullscreenButton.h"
#include "PUIVideoPlayerImages.h"
#include "PUIVideoPlayerWindow.h"
#include "ParagraphStyle.h"
#include "TextUtils.h"
#include "WindowTrafficLightsView.h"

#include <algorithm>

using foundation::Point;
using foundation::Rect;

std::shared_ptr<PUIVideoPlayerTitlebar> PUIVideoPlayerTitlebar::create(const Rect &frame) {
    auto bar = std::make_shared<PUIVideoPlayerTitlebar>(frame);
    // setUp() passes out shared pointers to the bar, so it has to wait until make_shared has given
    // it an owner.
    bar->setUp();
    return bar;
}

PUIVideoPlayerTitlebar::PUIVideoPlayerTitlebar(const Rect &frame) : PUIView(frame) {}

void PUIVideoPlayerTitlebar::setUp() {
    setMovesWindowWhenDragged(true);
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
    trafficLights_ = WindowTrafficLightsView::create(Rect(0, 0, 68, 22));
    trafficLights_->setSystemStyle(true);
    trafficLights_->setDelegate(std::static_pointer_cast<WindowTrafficLightsViewDelegate>(
        std::static_pointer_cast<PUIVideoPlayerTitlebar>(sharedView())));
    // Raises the lights above the sibling views.
    trafficLights_->layer().setZPosition(10);
    trafficLights_->setAutoresizingMask(toolkit::FlexibleRightMargin);
    addSubview(trafficLights_);

    fullscreenButton_ = std::make_shared<PUITitlebarFullscreenButton>(Rect(bounds().width() - 22, 0, 22, 22));
    // The button sits against the right edge, and the flexible left margin keeps it there as the
    // bar widens.
    fullscreenButton_->setAutoresizingMask(toolkit::FlexibleLeftMargin);
    std::weak_ptr<PUIVideoPlayerTitlebar> weak =
        std::static_pointer_cast<PUIVideoPlayerTitlebar>(sharedView());
    fullscreenButton_->addAction([weak](toolkit::Control &) {
        if (auto self = weak.lock()) self->toggleFullScreen();
    });
    addSubview(fullscreenButton_);
}

std::shared_ptr<toolkit::TextRenderer> PUIVideoPlayerTitlebar::titleRenderer() {
    // Made on first use, since both setTitle() and drawRect() go through here and either may come
    // first.
    if (!titleRenderer_) {
        titleRenderer_ = std::make_shared<toolkit::TextRenderer>();
        titleRenderer_->setVerticalAlignment(toolkit::TextRenderer::VerticalAlignment::Middle);
    }
    return titleRenderer_;
}

void PUIVideoPlayerTitlebar::setTitle(const QString &title) {
    title_ = title;
    if (title.isEmpty()) {
        // Drops the old string, so that the renderer doesn't hold a title that is no longer set.
        titleRenderer()->setAttributedString(nullptr);
    } else {
        // A page's title is outside input: one bounded line.
        auto s = std::make_shared<toolkit::AttributedString>(foundation::boundedLine(title));
        s->setFont(toolkit::Font::systemFont(13));
        s->setColor(Qt::white);
        toolkit::ParagraphStyle style;
        style.alignment = 1;
        style.lineBreakMode = toolkit::LineBreakMode::TruncateTail;
        s->setParagraphStyle(style, s->wholeRange());
        titleRenderer()->setAttributedString(s);
    }
    setNeedsDisplay();
}

Rect PUIVideoPlayerTitlebar::titleFrame() const {
    // Centred in the bar, clear of the traffic lights and the full-screen button.
    const double side =
        std::max(trafficLights_ ? trafficLights_->frame().maxX() : 0.0,
                 fullscreenButton_ ? bounds().width() - fullscreenButton_->frame().minX() : 0.0);
    // The wider side is taken off both ends, which keeps the title centred in the bar and not just
    // in the gap. In a bar 400 wide, with lights ending at 68 and the button starting at 378, side
    // is max(68, 22) = 68 and the title gets x = 72 and width 256.
    return bounds().insetBy(side + 4, 0);
}

void PUIVideoPlayerTitlebar::drawRect(const Rect &) {
    auto &ctx = *toolkit::DrawingContext::current();
    PUIVideoPlayerImages::image(QStringLiteral("video_titlebar_background.png"))
        ->stretchable(6, 5)
        ->drawInRect(ctx, bounds());
    // The background is drawn even when there is no title.
    if (title_.isEmpty()) return;
    ctx.save();
    // Set between save and restore so that the shadow falls on the title alone.
    ctx.setShadow(Point(0, 2), 0, QColor(0, 0, 0, 128));
    // Worked out at each draw, because the bar's width may have changed since the title was set.
    titleRenderer()->setFrame(titleFrame());
    titleRenderer()->drawInContext(ctx, false);
    ctx.restore();
}

void PUIVideoPlayerTitlebar::trafficClose(toolkit::Button &) {
    // performClose() is called on the player's window class, so in another kind of window, or in
    // none, the click does nothing. The next two methods work the same way.
    if (auto w = std::dynamic_pointer_cast<PUIVideoPlayerWindow>(window())) w->performClose();
}

void PUIVideoPlayerTitlebar::trafficMinimize(toolkit::Button &) {
    if (auto w = std::dynamic_pointer_cast<PUIVideoPlayerWindow>(window())) w->performMiniaturize();
}

void PUIVideoPlayerTitlebar::trafficZoom(toolkit::Button &) {
    if (auto w = std::dynamic_pointer_cast<PUIVideoPlayerWindow>(window())) w->performZoom();
}

void PUIVideoPlayerTitlebar::toggleFullScreen() {
    // Needs no cast, unlike the traffic lights: the call is made on the window type that window()
    // returns.
    if (auto w = window()) w->toggleFullScreen();
}
