/*
 * Adds a pull-down header, a short pause of background drawing around reloads, and animated key
 * selection to the toolkit table. The header exists only while a delegate is set, and each layout
 * puts it back above the content. The drawing switch is shared by all tables, so the pause is
 * counted across them and not per table.
 */
#include "KQPullToRefreshTableView.h"

#include "Dispatch.h"
#include "KQPullDownView.h"
#include "KQPullDownViewDelegate.h"
#include "PUIAsyncDrawingView.h"
#include "PUIViewAdditions.h"

using toolkit::Event;
using toolkit::IndexPath;

KQPullToRefreshTableView::KQPullToRefreshTableView(const foundation::Rect &frame, int style)
    : toolkit::TableView(frame, style) {
    setAutoresizingMask(toolkit::FlexibleWidth | toolkit::FlexibleHeight);
    setBackgroundColor(QColor(245, 245, 245));
    setAlwaysBounceVertical(true);
    setAnimatesSelection(false);
    setSuppressesKeyRepeat(false);
}

KQPullToRefreshTableView::~KQPullToRefreshTableView() {
    // Others may still hold the header through pullView(), so its observation is ended explicitly.
    if (pullView_) pullView_->stopObserving();
}

void KQPullToRefreshTableView::setPullDownViewDelegate(
    const std::shared_ptr<KQPullDownViewDelegate> &delegate) {
    if (delegate) {
        // A new delegate reuses an existing header, which keeps its state. Making one calls
        // shared_from_this, so the table must already be owned by a shared_ptr; this cannot run in
        // the constructor.
        if (!pullView_) {
            pullView_ =
                KQPullDownView::create(std::static_pointer_cast<toolkit::ScrollView>(shared_from_this()));
            setPullDownView(pullView_);
        }
        pullView_->setDelegate(delegate);
        return;
    }
    if (!pullView_) return;
    pullView_->stopObserving();
    setPullDownView(nullptr);
    pullView_.reset();
}

void KQPullToRefreshTableView::finishedLoadingNewer() {
    if (pullView_) pullView_->finishedLoading();
}

void KQPullToRefreshTableView::pauseAsyncDrawing() {
    // Each reload opens a full window: an earlier reload's timer must not close a later one's.
    static uint64_t generation = 0;
    // With reloads at 0 and 6 ms, the timer at 10 ms holds 1 while generation is 2 and does
    // nothing; the one at 16 ms switches drawing on again.
    const uint64_t mine = ++generation;
    PUIAsyncDrawingView::setAsyncDrawingEnabled(false);
    foundation::dispatch::after(kAsyncDrawingPause, [mine] {
        if (mine == generation) PUIAsyncDrawingView::setAsyncDrawingEnabled(true);
    });
}

void KQPullToRefreshTableView::reloadData() {
    // Drawing is switched off before the base reload, so rows made during it are already covered.
    pauseAsyncDrawing();
    toolkit::TableView::reloadData();
}

void KQPullToRefreshTableView::reloadDataMaintainingVisibleIndexPath(const IndexPath &indexPath,
                                                                     double relativeOffset) {
    pauseAsyncDrawing();
    toolkit::TableView::reloadDataMaintainingVisibleIndexPath(indexPath, relativeOffset);
}

void KQPullToRefreshTableView::layoutSubviews() {
    toolkit::TableView::layoutSubviews();
    // After the base layout, because the header's place is computed from the content size.
    if (pullView_) pullView_->updateFrame();
}

void KQPullToRefreshTableView::scrollWheel(const Event &e) {
    // An event taken by a gesture recognizer does not scroll the table as well.
    if (PUIViewAdditions::recognizeEvent(*this, e, PUIGestureSelector::ScrollWheel)) return;
    toolkit::TableView::scrollWheel(e);
}

bool KQPullToRefreshTableView::performKeyAction(const Event &e) {
    // Selection animates only while a key is handled.
    struct Animating {
        toolkit::TableView &table;
        explicit Animating(toolkit::TableView &t) : table(t) { table.setAnimatesSelection(true); }
        ~Animating() { table.setAnimatesSelection(false); }
    } animating(*this);
    // The guard's destructor switches animation off after the base call has returned, also when
    // that call throws.
    return toolkit::TableView::performKeyAction(e);
}
