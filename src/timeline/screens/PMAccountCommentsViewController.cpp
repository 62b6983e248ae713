/*
 * Picks a stream, a title and an unread count for each of two segments from the current account,
 * and leaves the switching to the segmented base class. The base asks for a segment's stream when
 * the account is set and again when the selection changes. Without an account, or for an index
 * other than 0 and 1, the answers are a null stream or a count of 0.
 */
#include "PMAccountCommentsViewController.h"

#include "ClassRegistry.h"
#include "LocalizedStrings.h"
#include "PliroAccount.h"
#include "PliroCommentsByMeStream.h"
#include "PliroCommentsToMeStream.h"

namespace {
const foundation::ClassRegistration<PMAccountCommentsViewController> reg("PMAccountCommentsViewController");
} // namespace

PMAccountCommentsViewController::PMAccountCommentsViewController() {
    setDisablesAutomaticRefreshing(true);
}

QString PMAccountCommentsViewController::unreadBarHintFormat() const {
    return foundation::localized("%@ New Comments");
}

std::shared_ptr<PliroStream> PMAccountCommentsViewController::statusStreamForSegmentAtIndex(int64_t index) {
    auto a = account();
    if (!a) return nullptr;
    if (index == 0) return a->commentsToMeStream();
    if (index == 1) return a->commentsByMeStream();
    return nullptr;
}

QString PMAccountCommentsViewController::segmentTitle(int64_t row) const {
    if (row == 0) return foundation::localized("Received");
    if (row == 1) return foundation::localized("Sent");
    return QString();
}

int64_t PMAccountCommentsViewController::segmentUnreadCount(int64_t row) {
    auto a = account();
    // Sent comments are the user's own, so row 1 reports 0. Row 0 reads the account's counter,
    // where the base would ask the segment's stream.
    return a && row == 0 ? a->newCommentsCount() : 0;
}

std::shared_ptr<toolkit::ViewController> PMAccountCommentsViewController::copy() const {
    // Saving changes this screen, hence the cast. It runs first because the copy is made from the
    // state held at that moment.
    const_cast<PMAccountCommentsViewController *>(this)->saveScrollPosition();
    return std::make_shared<PMAccountCommentsViewController>(*this);
}
