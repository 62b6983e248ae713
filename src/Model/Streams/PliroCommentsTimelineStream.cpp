/*
 * Pages through the comments timeline, by newest known ID for newer loads and by page number for
 * older ones. Newer pages are also handed to the user notification center.
 */
#include "PliroCommentsTimelineStream.h"

#include "ClassRegistry.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroUserNotificationCenter.h"

#include <cstdint>

static const foundation::ClassRegistration<PliroCommentsTimelineStream>
    kRegistration("PliroCommentsTimelineStream");

PliroCommentsTimelineStream::~PliroCommentsTimelineStream() = default;

QString PliroCommentsTimelineStream::autosaveName() const {
    return PliroAccountStream::autosaveName() + QStringLiteral("comment.scrollPosition");
}

bool PliroCommentsTimelineStream::_loadNewer() {
    auto api = request(loadNewerResponseCallback());
    if (!api) return false;
    api->commentsTimelineSinceID(newestStatusID(), 0, 1, 100);
    return true;
}

bool PliroCommentsTimelineStream::_loadOlder() {
    auto api = request(loadOlderResponseCallback());
    if (!api) return false;
    // Three successful older loads have covered pages 2 to 4, so the next one asks for page 5.
    api->commentsTimelineSinceID(0, 0, loadOlderSuccessTimes() + 2, 100);
    return true;
}

void PliroCommentsTimelineStream::noticeDidReceiveNewStatuses(const PliroStatusList &statuses, int64_t type) {
    PliroAccountStream::noticeDidReceiveNewStatuses(statuses, type);
    // The first page of an empty stream arrives as AddingOlder, even from a newer load, and so
    // raises no alert.
    if (type != AddingNewer) return;
    if (auto center = PliroUserNotificationCenter::defaultUserNotificationCenter())
        center->scheduleNotificationForComments(statuses, account());
}
