/*
 * Feeds two mention streams and their separate unread counters from the account into the segmented
 * base class. A user notification also steers the screen: its type chooses the segment, and the
 * base then moves the control and swaps the stream. Lookups by index give a null stream, an empty
 * title or 0 for anything but 0 and 1.
 */
#include "PMAccountMentionsViewController.h"

#include "ClassRegistry.h"
#include "LocalizedStrings.h"
#include "PliroAccount.h"
#include "PliroCommentMentionsStream.h"
#include "PliroMentionsStream.h"

namespace {
const foundation::ClassRegistration<PMAccountMentionsViewController> reg("PMAccountMentionsViewController");
} // namespace

PMAccountMentionsViewController::PMAccountMentionsViewController() {
    setDisablesAutomaticRefreshing(true);
}

QString PMAccountMentionsViewController::unreadBarHintFormat() const {
    return foundation::localized("%@ New Mentions");
}

std::shared_ptr<PliroStream> PMAccountMentionsViewController::statusStreamForSegmentAtIndex(int64_t index) {
    auto a = account();
    if (!a) return nullptr;
    if (index == 0) return a->statusMentionsStream();
    if (index == 1) return a->commentMentionsStream();
    return nullptr;
}

QString PMAccountMentionsViewController::segmentTitle(int64_t row) const {
    if (row == 0) return foundation::localized("Statuses");
    if (row == 1) return foundation::localized("Comments");
    return QString();
}

int64_t PMAccountMentionsViewController::segmentUnreadCount(int64_t row) {
    auto a = account();
    if (!a) return 0;
    // Each segment has its own counter in the account, so one can be marked unread while the other
    // is not.
    return row == 0 ? a->newStatusMentionsCount() : row == 1 ? a->newCommentMentionsCount() : 0;
}

// Answering true goes with a change of selection: type 7 arriving on segment 0 selects segment 1
// and shows its stream. If that segment is already current, the stream stays as it is. Other types
// return false and leave the selection alone.
bool PMAccountMentionsViewController::respondsToUserNotificationType(int64_t type) {
    switch (type) {
    case 1:
    case 6:
        setSelectedSegment(0);
        return true;
    case 2:
    case 7:
        setSelectedSegment(1);
        return true;
    default:
        return false;
    }
}

std::shared_ptr<toolkit::ViewController> PMAccountMentionsViewController::copy() const {
    // The position has to be stored before the copy constructor reads this screen's state.
    const_cast<PMAccountMentionsViewController *>(this)->saveScrollPosition();
    return std::make_shared<PMAccountMentionsViewController>(*this);
}
