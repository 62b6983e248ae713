/*
 * Loads the home timeline by status ID and tells the notification center about newer statuses.
 * Each direction binds its own callback to the request, and a load returns false when no request
 * is available. Restoring yields the stream the account already provides, so the account and the
 * restored screen share one object.
 */
#include "PliroTimelineStream.h"

#include "ClassRegistry.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroUserNotificationCenter.h"

static const foundation::ClassRegistration<PliroTimelineStream> kRegistration("PliroTimelineStream");

PliroTimelineStream::~PliroTimelineStream() = default;

QString PliroTimelineStream::autosaveName() const {
    return PliroAccountStream::autosaveName() + QStringLiteral("timeline.scrollPosition");
}

bool PliroTimelineStream::_loadNewer() {
    auto api = request(loadNewerResponseCallback());
    if (!api) return false;
    // Asks for what lies above the newest ID held; _loadOlder instead passes 0 here and sets the
    // upper bound.
    api->friendsTimelineSinceID(newestStatusID(), 0, newerCount());
    return true;
}

bool PliroTimelineStream::_loadOlder() {
    auto api = request(loadOlderResponseCallback());
    if (!api) return false;
    api->friendsTimelineSinceID(0, olderMaxID(), 100);
    return true;
}

void PliroTimelineStream::noticeDidReceiveNewStatuses(const PliroStatusList &statuses, int64_t type) {
    PliroAccountStream::noticeDidReceiveNewStatuses(statuses, type);
    // The base class handles every type first; the notification is for newer statuses alone.
    if (type != AddingNewer) return;
    if (auto center = PliroUserNotificationCenter::defaultUserNotificationCenter())
        center->scheduleNotificationForStatuses(statuses, account());
}

foundation::ObjectRef PliroTimelineStream::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                         foundation::ObjectRef self) {
    // The result only tells whether the base restored; the decoded object itself is not returned.
    if (!PliroAccountStream::initWithCoder(coder, std::move(self))) return nullptr;
    return account()->timelineStream();
}
