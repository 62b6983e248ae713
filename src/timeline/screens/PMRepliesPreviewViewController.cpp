/*
 * Turns the one-status screen into a bare preview by hiding controls and menu entries and by
 * fitting the table around an optional separator. The flag needsSeparator_ drives both halves of
 * the layout: tableViewFrame gives up the strip's height, and viewDidLoad creates the view that
 * fills it. The flag therefore has to be set before the view loads.
 */
#include "PMRepliesPreviewViewController.h"

#include "ClassRegistry.h"
#include "DrawingContext.h"
#include "KQPullToRefreshTableView.h"
#include "KQStatusCell.h"
#include "PUIDrawingFunctions.h"

#include <QAction>

using foundation::Rect;

namespace {
const foundation::ClassRegistration<PMRepliesPreviewViewController> reg("PMRepliesPreviewViewController");
constexpr int kSeparatorCellStyle = 7;
} // namespace

PMRepliesPreviewViewController::PMRepliesPreviewViewController() {
    setEnablesUnreadbar(false);
}

Rect PMRepliesPreviewViewController::tableViewFrame() const {
    const Rect frame = PMStatusViewController::tableViewFrame();
    if (!needsSeparator_) return frame;
    // The origin stays and the height shrinks: a 300 pt frame leaves 292 pt for the table, and a 5
    // pt one gives 0 instead of a negative height.
    return Rect(frame.x(), frame.y(), frame.width(), std::max(0.0, frame.height() - kSeparatorHeight));
}

void PMRepliesPreviewViewController::viewDidLoad() {
    PMStatusViewController::viewDidLoad();
    auto v = view();
    v->setClipsToBounds(true);
    if (auto table = tableView()) {
        table->setShowsVerticalScrollIndicator(false);
        // The frame is set again after the base's loading so that the table has the height that
        // leaves room for the strip.
        table->setFrame(tableViewFrame());
        table->setAutoresizingMask(toolkit::FlexibleSize);
    }
    if (!needsSeparator_) return;
    separator_ = std::make_shared<toolkit::View>(Rect());
    // The place is worked out from the superview's bounds, so the empty initial Rect does not
    // matter. In a view 300 pt high the strip starts at y 292, where the shortened table ends if
    // it starts at 0. Without a superview the bounds count as empty.
    separator_->setLayoutClosure([](toolkit::View &strip) {
        auto sup = strip.superview();
        const Rect b = sup ? sup->bounds() : Rect();
        return Rect(0, b.height() - kSeparatorHeight, b.width(), kSeparatorHeight);
    });
    separator_->setDrawingClosure([](toolkit::View &strip, toolkit::DrawingContext &ctx, const Rect &) {
        PUIDrawCellBackground(ctx, kSeparatorCellStyle, false, strip.bounds());
    });
    v->addSubview(separator_);
}

void PMRepliesPreviewViewController::setUpStatusCell(KQStatusCell &cell,
                                                     const std::shared_ptr<PliroBaseStatus> &status) {
    PMStatusViewController::setUpStatusCell(cell, status);
    // Comes after the base's set-up so that nothing done there can show the button again.
    cell.setViewRepliesButtonHidden(true);
}

bool PMRepliesPreviewViewController::validateMenuItem(QAction &item, KQStatusCell &cell) {
    // The entry is recognised by its action property, not by its visible text, which may be
    // translated.
    if (item.property(kStatusActionProperty).toString() == QLatin1String("viewReplies:")) return false;
    return PMStatusViewController::validateMenuItem(item, cell);
}

std::shared_ptr<toolkit::ViewController> PMRepliesPreviewViewController::copy() const {
    // Made without saving the scroll position first, unlike the base's copy.
    return std::make_shared<PMRepliesPreviewViewController>(*this);
}
