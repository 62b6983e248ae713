/*
 * Lets one screen show several streams in turn, with currentSegmentIndex_ as the record of which
 * one is current. Clicks, arrow keys and calls from subclasses end in didSelectSegmentAtIndex,
 * which stores the index and has updateWithCurrentSegment exchange the stream. That exchange
 * imitates leaving and re-entering the screen, so the base handles positions and loading as usual.
 * The toolbar control asks this class, its delegate, for the number of segments, their titles and
 * unread counts, which come from the subclass hooks.
 */
#include "PMSegmentedStatusStreamViewController.h"

#include "Event.h"
#include "KQPullToRefreshTableView.h"
#include "PUITableViewAdditions.h"
#include "PUIToolbarItem.h"
#include "PUIToolbarSegmentedControl.h"
#include "PUIToolbarView.h"
#include "PliroConcreteStatusesStream.h"
#include "PliroStream.h"
#include "ViewAnimation.h"

#include <algorithm>

namespace {
constexpr uint16_t kLeftArrowKeyCode = 123;
constexpr uint16_t kRightArrowKeyCode = 124;
} // namespace

// The control is left out: it reports to the original screen as its delegate, so the copy makes
// its own in viewDidLoad.
PMSegmentedStatusStreamViewController::PMSegmentedStatusStreamViewController(
    const PMSegmentedStatusStreamViewController &other)
    : KQStatusStreamViewController(other), PUIToolbarSegmentedControlDelegate(other),
      currentSegmentIndex_(other.currentSegmentIndex_) {}

foundation::EdgeInsets
PMSegmentedStatusStreamViewController::contentInsetsForToolbarView(PUIToolbarView &toolbar) {
    foundation::EdgeInsets insets = KQStatusStreamViewController::contentInsetsForToolbarView(toolbar);
    // Raises the right inset where it is too small: 4 becomes 10, while 16 stays 16.
    insets.right = std::max(insets.right, kSegmentRightMargin);
    return insets;
}

void PMSegmentedStatusStreamViewController::viewDidLoad() {
    KQStatusStreamViewController::viewDidLoad();
    segment_ =
        std::make_shared<PUIToolbarSegmentedControl>(foundation::Rect(0, 0, kSegmentWidth, kSegmentHeight));
    // The delegate supplies the number of segments and their titles, so it is set before the
    // control is shown or told to select one. shared_from_this needs the screen to be owned by a
    // shared_ptr by now.
    segment_->setDelegate(std::dynamic_pointer_cast<PUIToolbarSegmentedControlDelegate>(shared_from_this()));
    if (auto bar = toolbar()) bar->toolbarItem()->setTitleView(segment_);
    // The index may have been set before there was a control, by a copy or a notification. The
    // control is brought into line with it here.
    if (currentSegmentIndex_ != 0) segment_->setSelectedSegment(currentSegmentIndex_);
}

std::optional<int64_t>
PMSegmentedStatusStreamViewController::numberOfSegmentsInSegmentedControl(PUIToolbarSegmentedControl &) {
    return numberOfSegments();
}

std::optional<QString>
PMSegmentedStatusStreamViewController::segmentedControlTitleForRow(PUIToolbarSegmentedControl &,
                                                                   int64_t row) {
    return segmentTitle(row);
}

std::optional<int64_t>
PMSegmentedStatusStreamViewController::segmentedControlUnreadCountForRow(PUIToolbarSegmentedControl &,
                                                                         int64_t row) {
    return segmentUnreadCount(row);
}

int64_t PMSegmentedStatusStreamViewController::segmentUnreadCount(int64_t row) {
    auto concrete =
        std::dynamic_pointer_cast<PliroConcreteStatusesStream>(statusStreamForSegmentAtIndex(row));
    // A segment with no stream, or one that is not a PliroConcreteStatusesStream, counts as 0.
    return concrete ? concrete->unreadCount() : 0;
}

void PMSegmentedStatusStreamViewController::setAccount(const std::shared_ptr<PliroAccount> &account) {
    KQStatusStreamViewController::setAccount(account);
    // Runs after the base has the account, because the subclass hooks take their streams from it.
    // The current segment is kept across a change of account.
    setStatusStream(statusStreamForSegmentAtIndex(currentSegmentIndex_));
}

void PMSegmentedStatusStreamViewController::segmentedControlDidSelectSegmentAtIndex(
    PUIToolbarSegmentedControl &, int64_t index) {
    didSelectSegmentAtIndex(index);
}

void PMSegmentedStatusStreamViewController::didSelectSegmentAtIndex(int64_t index) {
    // Makes a repeated selection harmless, so the same index may arrive both from the control and
    // from setSelectedSegment.
    if (index == currentSegmentIndex_) return;
    currentSegmentIndex_ = index;
    updateWithCurrentSegment();
}

void PMSegmentedStatusStreamViewController::setSelectedSegment(int64_t index) {
    if (segment_)
        toolkit::ViewAnimation::animate(kSelectionDuration, [&] { segment_->setSelectedSegment(index); });
    // Called whether or not there is a control, so the segment can be chosen before the view
    // loads. If the control has already reported the change, the check on the index ends this
    // call.
    didSelectSegmentAtIndex(index);
}

void PMSegmentedStatusStreamViewController::updateWithCurrentSegment() {
    auto stream = statusStreamForSegmentAtIndex(currentSegmentIndex_);
    // Two segments may yield the same stream, or both null; there is then nothing to reload.
    if (stream == statusStream()) return;
    // Without a view there is no position to save or table to reload, and the appear steps would
    // run too early.
    if (!isViewLoaded()) {
        setStatusStream(stream);
        return;
    }
    // The disappearing saves the old stream's position, the appearing loads an empty one.
    viewWillDisappear(false);
    viewDidDisappear(false);
    // Has to stay between the two pairs of calls: earlier, the old position would be saved with
    // the new stream already bound; later, the appear steps would work on the old one.
    setStatusStream(stream);
    // Only a stream that already holds data has rows to scroll back to; otherwise the table is
    // reloaded and kept at the top.
    if (stream && stream->hasData())
        reloadAndTryToRestoreScrollPosition();
    else if (auto table = tableView())
        PUITableViewAdditions::reloadAndKeepInTop(*table);
    viewWillAppear(false);
    viewDidAppear(false);
}

bool PMSegmentedStatusStreamViewController::performKeyAction(const toolkit::Event &e) {
    const uint16_t key = e.keyCode();
    if (e.commandKeyPressed() && (key == kLeftArrowKeyCode || key == kRightArrowKeyCode)) {
        const int64_t next = currentSegmentIndex_ + (key == kRightArrowKeyCode ? 1 : -1);
        // With two segments, a step right from 1 gives 2 and a step left from 0 gives -1. Both
        // return false and change nothing, without passing the key to the base.
        if (next < 0 || next >= numberOfSegments()) return false;
        setSelectedSegment(next);
        return true;
    }
    return KQStatusStreamViewController::performKeyAction(e);
}

void PMSegmentedStatusStreamViewController::updateStatusesUnreadCounterWithCount(int64_t count,
                                                                                 bool needsNotifies) {
    // Read before the base's call, which may change the count. The control is redrawn only when
    // the count crosses zero: 0 to 3 redraws it, 3 to 5 does not.
    const bool before = currentUnreadCount() > 0;
    KQStatusStreamViewController::updateStatusesUnreadCounterWithCount(count, needsNotifies);
    // The control's unread marks follow the bar.
    if (segment_ && before != (currentUnreadCount() > 0)) segment_->setNeedsDisplay();
}
