/*
 * Tracks a press on one tab and paints its icon. The mouse handlers keep didDrag_ and, on a plain
 * release inside, pass the tag to the bar, which answers by calling setHighlighted. drawRect gets
 * the icon name through the bar's delegate, so an item without a bar or delegate paints nothing;
 * it builds the relief and the tinted icon offscreen and then puts both into the view.
 */
#include "KQUITabBarItemView.h"

#include "DrawingContext.h"
#include "Image.h"
#include "KQUITabBar.h"
#include "ViewAnimation.h"

#include <cmath>

using foundation::Rect;

KQUITabBarItemView::KQUITabBarItemView(const Rect &frame) : PUIView(frame) {
    setBackgroundColor(Qt::transparent);
    setMovesWindowWhenDragged(true);
}

std::shared_ptr<KQUITabBar> KQUITabBarItemView::tabBar() const {
    // Null when the item is detached or sits in another kind of view.
    return std::dynamic_pointer_cast<KQUITabBar>(superview());
}

void KQUITabBarItemView::setHighlighted(bool h) {
    highlighted_ = h;
    toolkit::ViewAnimation::animate(0.2, [&] { setNeedsDisplay(); });
}

void KQUITabBarItemView::setEnabled(bool e) {
    enabled_ = e;
    setAlpha(e ? 1.0 : 0.4);
}

bool KQUITabBarItemView::pressed() const {
    return isTrackingPointerInside() && enabled_ && !didDrag_;
}

void KQUITabBarItemView::windowKeyStateChanged(bool isKey) {
    PUIView::windowKeyStateChanged(isKey);
    setAlpha(isKey ? 1.0 : 0.6);
}

void KQUITabBarItemView::mouseDown(const toolkit::Event &e) {
    PUIView::mouseDown(e);
    setNeedsDisplay();
}

void KQUITabBarItemView::mouseDragged(const toolkit::Event &e) {
    // Set before the base call, so pressed() is already false while the drag is handled.
    didDrag_ = true;
    PUIView::mouseDragged(e);
}

void KQUITabBarItemView::mouseUp(const toolkit::Event &e) {
    PUIView::mouseUp(e);
    toolkit::ViewAnimation::animate(0.5, [&] { setNeedsDisplay(); });
    // A drag uses up the release; clearing the flag lets the next press select again.
    if (didDrag_) {
        didDrag_ = false;
        return;
    }
    if (bounds().contains(localPoint(e)))
        if (auto bar = tabBar()) bar->mouseUpInTabAtIndex(tag());
}

void KQUITabBarItemView::drawRect(const Rect &) {
    auto *ctx = toolkit::DrawingContext::current();
    auto bar = tabBar();
    if (!ctx || !bar) return;
    auto delegate = bar->delegate();
    if (!delegate) return;
    auto icon = toolkit::Image::named(delegate->tabBarImageNameForTabAtIndex(*bar, tag()));
    if (!icon || icon->isNull()) return;
    const Rect B = bounds();
    const auto size = icon->size();
    // The origin is rounded to whole points: a 20-point icon in a 73-point tab starts at 27, not
    // 26.5.
    const Rect R(std::round(B.x() + (B.width() - size.width) / 2),
                 std::round(B.y() + (B.height() - size.height) / 2), size.width, size.height);

    // Relief: white where the icon would lie one point lower.
    auto relief = toolkit::Image::draw(B.size, ctx->scale(), [&](toolkit::DrawingContext &c, const Rect &) {
        // Only where the lowered icon lies: DestinationIn leaves what it does not cover.
        c.fillRect(Rect(R.x(), R.y() - 1, R.width(), R.height()), QColor::fromRgbF(1, 1, 1, 0.5f));
        icon->drawInRect(c, Rect(R.x(), R.y() - 1, R.width(), R.height()), toolkit::BlendMode::DestinationIn);
    });
    // Drawn first, so the tinted icon lies over it.
    relief->drawInRect(*ctx, B);

    QColor top, bottom;
    // Selection is tested before the press, so holding the selected tab leaves it blue.
    if (highlighted_) {
        top = QColor::fromRgbF(0.2f, 0.55f, 0.93f, 1);
        bottom = QColor::fromRgbF(0.23f, 0.64f, 0.98f, 1);
    } else if (pressed()) {
        top = QColor::fromRgbF(0.35f, 0.35f, 0.35f, 1);
        bottom = QColor::fromRgbF(0.45f, 0.45f, 0.45f, 1);
    } else {
        top = QColor::fromRgbF(0.55f, 0.55f, 0.55f, 1);
        bottom = QColor::fromRgbF(0.65f, 0.65f, 0.65f, 1);
    }
    const Rect local(0, 0, R.width(), R.height());
    // Composed in an image of its own, because DestinationIn on the view's context would also mask
    // what is already painted beneath the icon.
    auto tinted = toolkit::Image::draw(R.size, icon->scale(), [&](toolkit::DrawingContext &c, const Rect &) {
        // The y axis points up, so the top colour starts at the full height.
        c.drawLinearGradient(top, bottom, foundation::Point(0, local.height()), foundation::Point(0, 0));
        // Clip to the icon's mask: keep the gradient only where the icon is opaque.
        icon->drawInRect(c, local, toolkit::BlendMode::DestinationIn);
        if (auto shadow = icon->innerShadow(Qt::gray, Qt::black, foundation::Point(0, -1), 3))
            shadow->drawInRect(c, local, toolkit::BlendMode::Overlay);
    });
    // save and restore keep the glow from reaching later drawing.
    ctx->save();
    if (highlighted_) ctx->setShadow(foundation::Point(0, 0), 5, QColor::fromRgbF(0.33f, 0.74f, 1.0f, 0.7f));
    tinted->drawInRect(*ctx, R);
    ctx->restore();
}
