/*
 * Turns a toolbar item into up to three subviews, left, centre and right, on a painted background.
 * A changed item calls _updateToolbarItem(), which schedules a layout; layoutSubviews() then runs
 * reloadViews(), and placeViews() picks and positions the views. Buttons and the title label are
 * cached between rebuilds. A rebuild with an item needs the toolbar to be held by a shared
 * pointer, as the item is attached through it.
 */
#include "PUIToolbarView.h"

#include "PUIDrawingFunctions.h"
#include "PUIToolbarButton.h"
#include "PUIToolbarLabel.h"

#include "Image.h"

#include <algorithm>
#include <cmath>

using foundation::Rect;
using foundation::Size;

PUIToolbarView::PUIToolbarView(const Rect &frame)
    : PUIAsyncDrawingView(frame), toolbarItem_(std::make_shared<PUIToolbarItem>()) {
    setMovesWindowWhenDragged(true);
    setRedrawsOnKeyWindowChange(true);
}

// Rebuilds at once instead of waiting for a layout. A null item clears all three places.
void PUIToolbarView::setToolbarItem(const std::shared_ptr<PUIToolbarItem> &item) {
    toolbarItem_ = item;
    reloadViews();
}

// The flag joins several changes into one rebuild: setting a title and then a button before the
// next layout schedules a single pass. Both arguments are ignored, as the rebuild reads the
// current item.
void PUIToolbarView::_updateToolbarItem(const std::shared_ptr<PUIToolbarItem> &, bool) {
    if (reloadItem_) return;
    reloadItem_ = true;
    setNeedsLayout();
    setNeedsComposite();
}

void PUIToolbarView::layoutSubviews() {
    PUIAsyncDrawingView::layoutSubviews();
    reloadViews();
    reloadItem_ = false;
}

void PUIToolbarView::reloadViews() {
    // A view whose content stays is kept rather than made anew, so that a press on
    // it (or a hover) survives a rebuild in the middle of a click.
    const std::shared_ptr<toolkit::View> previous[] = {leftView_, centerView_, rightView_};
    leftView_.reset();
    centerView_.reset();
    rightView_.reset();
    auto item = toolbarItem_;
    if (item) placeViews(*item);
    // Removal waits until the new views are chosen and compares against all three places, so a
    // view that only changed its place stays attached.
    for (const auto &old : previous)
        if (old && old != leftView_ && old != centerView_ && old != rightView_) old->removeFromSuperview();
    for (const auto &v : {leftView_, rightView_, centerView_})
        if (v && v->superview().get() != this) addSubview(v);
}

void PUIToolbarView::placeViews(PUIToolbarItem &item) {
    // Runs on every rebuild; for a toolbar already attached it has no effect.
    item._setToolbar(std::static_pointer_cast<PUIToolbarView>(sharedView()));

    foundation::EdgeInsets insets;
    if (auto d = delegate()) insets = d->contentInsetsForToolbarView(*this);
    const double W = bounds().width(), H = bounds().height();
    const double L = insets.left, R = insets.right;

    if (!item.hidesBackButton()) {
        if (!backButton_) backButton_ = backButton();
        leftView_ = backButton_;
        // Centred on the bar's height as it is now (a kept arrow was placed for an older one).
        const Size s = leftView_->frame().size;
        // With a height of 40 and an arrow 16 high, y is 20 - 8 - 2 = 10. The left inset replaces
        // the minimum of 10 rather than adding to it.
        leftView_->setFrame(
            Rect(std::max(10.0, L), std::round(bounds().midY() - s.height / 2) - 2, s.width, s.height));
    } else if (auto left = item.leftBarButtonItem()) {
        leftView_ = buttonShowing(left, leftButton_);
        leftView_->setFrame(Rect(6 + L, 6, 64, H - 12));
    }
    if (leftView_)
        leftView_->setAutoresizingMask(toolkit::FlexibleRightMargin | toolkit::FlexibleBottomMargin);

    if (auto right = buttonShowing(item.rightBarButtonItem(), rightButton_)) {
        // The right button keeps its own width, unlike the left one with its fixed 64. In a
        // toolbar 300 wide without insets, a button of 40 starts at 255.
        const double w = right->frame().width();
        right->setFrame(Rect(W - 5 - R - w, 6, w, H - 12));
        right->setAutoresizingMask(toolkit::FlexibleLeftMargin | toolkit::FlexibleBottomMargin);
        rightView_ = right;
    }

    std::shared_ptr<toolkit::View> center = item.titleView();
    // A null title leaves the middle free, while an empty one that is not null still places the
    // label.
    if (!center && !item.title().isNull()) {
        if (!titleLabel_) titleLabel_ = std::make_shared<PUIToolbarLabel>();
        titleLabel_->setText(item.title());
        center = titleLabel_;
    }
    if (!center) return;
    centerView_ = center;

    // The buttons keep 15 points clear: a left button ending at 70 and a right one starting at 255
    // in a width of 300 leave 85 to 240. A title of 100 stays centred at 100; one of 150 would
    // start at 75 and is moved to 85.
    const double areaLeft = leftView_ ? leftView_->frame().maxX() + 15 : L;
    const double rightMargin = rightView_ ? W - rightView_->frame().minX() + 15 : R;
    const Rect area(areaLeft, insets.bottom, W - areaLeft - rightMargin, H - insets.top - insets.bottom);
    Size s = center->sizeThatFits(Size(2000, 2000));
    // Limiting the width to the area first means that a push away from one button does not run
    // into the other. Buttons that leave no room give a width of 0, not a negative one.
    s.width = std::max(0.0, std::min(s.width, area.width()));
    // The label paints the toolbar background itself, so it takes the full height.
    if (std::dynamic_pointer_cast<PUIToolbarLabel>(center)) s.height = H;
    Rect f(std::round((W - s.width) / 2), std::round((H - s.height) / 2), s.width, s.height);
    // Centred on the whole toolbar; only the buttons' room pushes it sideways.
    if (f.minX() < area.minX())
        f.origin.x = area.minX();
    else if (f.maxX() > area.maxX())
        f.origin.x = area.maxX() - f.width();
    center->setFrame(f);
}

std::shared_ptr<PUIToolbarButton> PUIToolbarView::buttonShowing(const std::shared_ptr<PUIBarButtonItem> &item,
                                                                ShownButton &shown) {
    if (!item) return nullptr;
    // The title and image are compared with those noted when the button was made, because the same
    // item can change its content. The item is held weakly, so a new item at a freed one's address
    // is not taken for it.
    const bool same = shown.button && shown.item.lock() == item && shown.title == item->title() &&
                      shown.image == item->image();
    if (!same)
        shown = ShownButton{viewWithBarButtonItem(item), item, item->title(), item->image()};
    else
        sendsItemsAction(*shown.button, *item); // the item's target and action as they are now
    return shown.button;
}

void PUIToolbarView::sendsItemsAction(toolkit::Control &button, const PUIBarButtonItem &item) {
    // A kept button passes here on every rebuild; without the removal its actions would pile up
    // and one click would fire several times.
    button.removeAllActions();
    if (item.action()) button.addTarget(item.target(), item.action());
}

std::shared_ptr<toolkit::Button> PUIToolbarView::backButton() {
    auto button = std::make_shared<toolkit::Button>(Rect(), toolkit::Button::Type::Custom);
    auto image = toolkit::Image::named(QStringLiteral("toolbar-back-arrow.png"));
    button->setImage(image, toolkit::Control::Normal);
    button->setMovesWindowWhenDragged(true);
    // Sized only: each rebuild places it.
    const Size s = image ? image->size() : Size(18, 16);
    button->setFrame(Rect(0, 0, s.width, s.height));
    button->setAutoresizingMask(toolkit::FlexibleRightMargin | toolkit::FlexibleBottomMargin);
    // The toolbar owns this button, so a strong reference back would keep both alive for good. The
    // cast in the handler holds because the target is this toolbar.
    std::weak_ptr<foundation::Object> weakSelf = weak_from_this();
    button->addTarget(weakSelf, [](foundation::Object &target, toolkit::Control &sender) {
        static_cast<PUIToolbarView &>(target).backButtonPressed(sender);
    });
    return button;
}

void PUIToolbarView::backButtonPressed(toolkit::Control &button) {
    if (auto d = delegate()) d->toolbarViewDidPressBackButton(*this, button);
}

std::shared_ptr<PUIToolbarButton>
PUIToolbarView::viewWithBarButtonItem(const std::shared_ptr<PUIBarButtonItem> &item) {
    if (!item) return nullptr;
    auto button = std::make_shared<PUIToolbarButton>();
    // An image wins over a title: one 20 wide gives a button of 30. The height set here is
    // provisional, as placeViews() replaces it.
    if (auto image = item->image()) {
        button->setImage(image, toolkit::Control::Normal);
        button->setFrame(Rect(0, 0, image->size().width + 10, button->frame().height()));
    } else if (!item->title().isNull()) {
        button->setTitleEdgeInsets(foundation::EdgeInsets(0, 10, 0, 10));
        button->setTitle(item->title(), toolkit::Control::Normal);
        button->sizeToFit();
    }
    sendsItemsAction(*button, *item);
    return button;
}

// Only the background is painted, over the whole bounds; the title and buttons are subviews with
// their own drawing.
bool PUIToolbarView::drawInContext(toolkit::DrawingContext &ctx, bool, const PUIDrawingSnapshot &) {
    PUIDrawToolbarBackground(ctx, isWindowKey(), bounds());
    return true;
}
