/*
 * Draws the tip itself and leaves the pill to a hover button whose drawing closure calls
 * drawPill(). The tip's measured height fixes the button's frame and the button's bounds fix the
 * pill, so the geometry functions form one chain. Y grows upwards: the tip hangs from the top and
 * the button fills the space under it. A click goes from the button through a weak target to the
 * preferences window.
 */
#include "PMScopeAccessDeniedView.h"

#include "DrawingContext.h"
#include "LocalizedStrings.h"
#include "PUIApplicationDelegate.h"
#include "Path.h"
#include "StringDrawing.h"

#include <cmath>

using foundation::Rect;
using foundation::Size;

namespace {

QColor grey(double white, double alpha = 1) {
    return QColor::fromRgbF(float(white), float(white), float(white), float(alpha));
}

toolkit::TextStyle tipStyle() {
    toolkit::TextStyle style;
    style.font = toolkit::Font::systemFont(13);
    style.color = grey(0.4);
    style.alignment = toolkit::TextAlignment::Center;
    style.lineBreak = toolkit::LineBreakMode::WordWrap;
    style.shadowColor = Qt::white;
    style.shadowOffset = foundation::Point(0, -1);
    return style;
}

struct PillGreys {
    double edge, fill, textShadow;
};

// Highlight is tested before hovering, because a pressed button normally has the pointer over it
// too and must show the darker greys.
PillGreys greysFor(const PUIHoverButton &button) {
    if (button.isHighlighted()) return {0.5, 0.6, 0.25};
    if (button.hovering()) return {0.6, 0.7, 0.35};
    return {0.7, 0.8, 0.45};
}

} // namespace

// Two steps, because setUp() calls shared_from_this(), which needs an owning shared_ptr and so
// cannot run in the constructor.
std::shared_ptr<PMScopeAccessDeniedView> PMScopeAccessDeniedView::create(const Rect &frame) {
    std::shared_ptr<PMScopeAccessDeniedView> view(new PMScopeAccessDeniedView(frame));
    view->setUp();
    return view;
}

PMScopeAccessDeniedView::PMScopeAccessDeniedView(const Rect &frame) : PUIView(frame) {
    setMovesWindowWhenDragged(true);
}

void PMScopeAccessDeniedView::setUp() {
    preferenceButton_ = std::make_shared<PUIHoverButton>(buttonFrame(bounds()));
    preferenceButton_->setDrawingClosure([](toolkit::View &v, toolkit::DrawingContext &ctx, const Rect &) {
        drawPill(static_cast<PUIHoverButton &>(v), ctx);
    });
    preferenceButton_->addTarget(
        std::weak_ptr<foundation::Object>(std::static_pointer_cast<foundation::Object>(shared_from_this())),
        [](foundation::Object &target, toolkit::Control &) {
            static_cast<PMScopeAccessDeniedView &>(target).preferenceButtonPressed();
        },
        toolkit::Control::MouseUpInside);
    addSubview(preferenceButton_);
}

QString PMScopeAccessDeniedView::tip() {
    return foundation::localized("Accessing data of this feature requires your authorization, please try to "
                                 "signout then signin again.");
}

Rect PMScopeAccessDeniedView::tipRect(const Rect &bounds) {
    return bounds.insetBy(kTipInsetX, kTipInsetY);
}

double PMScopeAccessDeniedView::tipHeight(const Rect &bounds) {
    const Rect r = tipRect(bounds);
    if (r.width() <= 0 || r.height() <= 0) return 0;
    return toolkit::StringDrawing::size(tip(), tipStyle(), r.size).height;
}

// In a view 200 high with a tip 32 high, the tip area spans 30 to 170 and its text ends at 138;
// the button runs from -30 to -30 + 168 = 138 and just touches it.
Rect PMScopeAccessDeniedView::buttonFrame(const Rect &bounds) {
    return Rect(bounds.minX() + kTipInsetX, bounds.minY() - kTipInsetY, bounds.width() - 2 * kTipInsetX,
                bounds.height() - tipHeight(bounds));
}

// For a button 168 high the pill spans 137 to 159.
Rect PMScopeAccessDeniedView::pillRect(const Rect &b) {
    return Rect(b.minX() + kPillInset, b.height() - 31, b.width() - 2 * kPillInset, kPillHeight);
}

// Without a delegate or a preferences window the click does nothing. The pane is chosen first, so
// the window comes up already showing it.
void PMScopeAccessDeniedView::preferenceButtonPressed() {
    auto *delegate = PUIApplicationDelegate::currentDelegate();
    auto preferences = delegate ? delegate->preferencesWindowController() : nullptr;
    if (!preferences) return;
    preferences->selectPaneAtIndex(1);
    preferences->showWindow();
}

void PMScopeAccessDeniedView::layoutSubviews() {
    PUIView::layoutSubviews();
    // From the bounds, never from a drawn part: a partial redraw must not move the button.
    if (preferenceButton_) preferenceButton_->setFrame(buttonFrame(bounds()));
}

void PMScopeAccessDeniedView::drawRect(const Rect &dirty) {
    auto *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    // Only the dirty part is filled, but the tip is laid out in the full bounds, so a partial
    // redraw wraps it the same way.
    ctx->fillRect(dirty, grey(245.0 / 255));
    const Rect r = tipRect(bounds());
    if (r.width() > 0 && r.height() > 0) toolkit::StringDrawing::draw(*ctx, tip(), r, tipStyle());
}

void PMScopeAccessDeniedView::drawPill(PUIHoverButton &button, toolkit::DrawingContext &ctx) {
    const Rect p = pillRect(button.bounds());
    // The side insets take 40 and then 56 points, so a view 96 wide or less has no room for a
    // pill.
    if (p.width() <= 0) return;
    const PillGreys g = greysFor(button);
    const double radius = p.height() / 2;
    ctx.save();
    ctx.clearShadow();
    ctx.setFillColor(grey(g.edge));
    // The edge is the same shape one point higher, drawn first so that the fill leaves only a thin
    // rim of it. The shadow is set afterwards, or the edge would cast one too.
    ctx.fillPath(toolkit::Path::roundedRect(p.offsetBy(0, 1), radius));
    ctx.setShadow(foundation::Point(0, -1), 0, Qt::white);
    ctx.setFillColor(grey(g.fill));
    ctx.fillPath(toolkit::Path::roundedRect(p, radius));
    ctx.restore();

    toolkit::TextStyle style;
    style.font = toolkit::Font::systemFont(12);
    style.color = Qt::white;
    style.alignment = toolkit::TextAlignment::Center;
    style.lineBreak = toolkit::LineBreakMode::TruncateTail;
    style.shadowColor = grey(g.textShadow);
    style.shadowOffset = foundation::Point(0, -1);
    const QString title = foundation::localized("Open Account Settings");
    const Size s = toolkit::StringDrawing::size(title, style, p.size);
    const Rect text(std::round(p.minX() + (p.width() - s.width) / 2),
                    std::round(p.minY() + (p.height() - s.height) / 2), s.width, s.height);
    toolkit::StringDrawing::draw(ctx, title, text, style);
}
