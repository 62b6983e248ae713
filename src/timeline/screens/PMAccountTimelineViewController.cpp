/*
 * Shows a single stream, the account's timeline, on the plain stream screen without segments.
 * Setting the account supplies the stream, and a matching user notification brings the reader back
 * to the top.
 */
#include "PMAccountTimelineViewController.h"

#include "ClassRegistry.h"
#include "LocalizedStrings.h"
#include "PliroAccount.h"
#include "PliroTimelineStream.h"

namespace {
const foundation::ClassRegistration<PMAccountTimelineViewController> reg("PMAccountTimelineViewController");
} // namespace

PMAccountTimelineViewController::PMAccountTimelineViewController() {
    setDisablesAutomaticRefreshing(true);
}

QString PMAccountTimelineViewController::unreadBarHintFormat() const {
    return foundation::localized("%@ New Statuses");
}

void PMAccountTimelineViewController::setAccount(const std::shared_ptr<PliroAccount> &account) {
    // A null account leaves the current stream bound, yet the base still receives the null below.
    if (account) setStatusStream(account->timelineStream());
    KQStatusStreamViewController::setAccount(account);
}

bool PMAccountTimelineViewController::respondsToUserNotificationType(int64_t type) {
    // Any type but 10 is refused before the scroll, so unrelated notifications do not disturb the
    // reading position.
    if (type != kTimelineNotificationType) return false;
    scrollToTop();
    return true;
}

std::shared_ptr<toolkit::ViewController> PMAccountTimelineViewController::copy() const {
    const_cast<PMAccountTimelineViewController *>(this)->saveScrollPosition();
    return std::make_shared<PMAccountTimelineViewController>(*this);
}
