/*
 * Pages through the comments addressed to the account user. Newer loads use the newest known ID,
 * older loads a page number, and pages that arrive on top of existing data also go to the user
 * notification center.
 */
#include "PliroCommentsToMeStream.h"

#include "ClassRegistry.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroUserNotificationCenter.h"

#include <cstdint>

static const foundation::ClassRegistration<PliroCommentsToMeStream> kRegistration("PliroCommentsToMeStream");

PliroCommentsToMeStream::~PliroCommentsToMeStream() = default;

QString PliroCommentsToMeStream::autosaveName() const {
    return PliroAccountStream::autosaveName() + QStringLiteral("comments_to_me.scrollPosition");
}

bool PliroCommentsToMeStream::_loadNewer() {
    auto api = request(loadNewerResponseCallback());
    if (!api) return false;
    api->commentsToMeSinceID(newestStatusID(), 0, 1, 100);
    return true;
}

bool PliroCommentsToMeStream::_loadOlder() {
    auto api = request(loadOlderResponseCallback());
    if (!api) return false;
    // The IDs stay 0 because the page number alone selects the older page: 2 at first, then one
    // more after each success.
    api->commentsToMeSinceID(0, 0, loadOlderSuccessTimes() + 2, 100);
    return true;
}

void PliroCommentsToMeStream::noticeDidReceiveNewStatuses(const PliroStatusList &statuses, int64_t type) {
    // The base class runs first, so stream observers hear of the page before a user notification
    // is scheduled.
    PliroAccountStream::noticeDidReceiveNewStatuses(statuses, type);
    if (type != AddingNewer) return;
    if (auto center = PliroUserNotificationCenter::defaultUserNotificationCenter())
        center->scheduleNotificationForComments(statuses, account());
}

foundation::ObjectRef PliroCommentsToMeStream::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                             foundation::ObjectRef self) {
    // A failed base restore, such as one whose account is not found, ends here, before account()
    // is used.
    if (!PliroAccountStream::initWithCoder(coder, std::move(self))) return nullptr;
    return account()->commentsToMeStream();
}
