/*
 * Puts a hook in front of both kinds of reload and clears the hover state of the visible rows once
 * the pointer is outside the table. The layout pass raises a flag that silences the hook.
 */
#include "KQStatusTableView.h"

#include "Event.h"
#include "KQStatusCell.h"

KQStatusTableView::KQStatusTableView(const foundation::Rect &frame, int style)
    : KQPullToRefreshTableView(frame, style), textRenderer_(PUIAttributedTextRenderer::create()) {}

KQStatusTableView::~KQStatusTableView() = default;

// Reloads started from inside layoutSubviews skip the handler, so the rows keep mapping onto the
// list they already show.
void KQStatusTableView::willReload() {
    if (willReload_ && !inLayout_) willReload_();
}

void KQStatusTableView::reloadData() {
    willReload();
    KQPullToRefreshTableView::reloadData();
}

void KQStatusTableView::reloadDataMaintainingVisibleIndexPath(const toolkit::IndexPath &indexPath,
                                                              double relativeOffset) {
    willReload();
    KQPullToRefreshTableView::reloadDataMaintainingVisibleIndexPath(indexPath, relativeOffset);
}

// The previous value is restored rather than false, so a nested layout does not end the outer
// one's protection.
void KQStatusTableView::layoutSubviews() {
    const bool was = inLayout_;
    inLayout_ = true;
    KQPullToRefreshTableView::layoutSubviews();
    inLayout_ = was;
}

// For a table spanning x 100 to 400, x 101 and 391 end the hover while 102 and 390 do not.
bool KQStatusTableView::pointEndsHover(foundation::Point p) const {
    auto sup = superview();
    const foundation::Rect r = sup ? sup->convertRectToView(frame(), nullptr) : frame();
    return p.x < r.minX() + 2 || p.x > r.maxX() - 10 || p.y < r.minY() || p.y > r.maxY();
}

void KQStatusTableView::mouseExitedFromSubview(const toolkit::Event &e, toolkit::View &subview) {
    KQPullToRefreshTableView::mouseExitedFromSubview(e, subview);
    if (!pointEndsHover(e.locationInWindow())) return;
    for (const auto &cell : visibleCells())
        if (auto statusCell = std::dynamic_pointer_cast<KQStatusCell>(cell))
            statusCell->forceToTakeMouseOut();
}
