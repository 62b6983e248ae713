/*
 * Loads the account's mentions by page number and passes fresh ones to the notification center.
 * Each load gets a request bound to the callback for its direction and returns false, sending
 * nothing, when there is none. Restoring ends with the account's own stream, not with the decoded
 * object.
 */
#include "PliroMentionsStream.h"

#include "ClassRegistry.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroUserNotificationCenter.h"

#include <cstdint>

static const foundation::ClassRegistration<PliroMentionsStream> kRegistration("PliroMentionsStream");

PliroMentionsStream::~PliroMentionsStream() = default;

QString PliroMentionsStream::autosaveName() const {
    return PliroAccountStream::autosaveName() + QStringLiteral("mentions.scrollPosition");
}

bool PliroMentionsStream::_loadNewer() {
    auto api = request(loadNewerResponseCallback());
    if (!api) return false;
    api->mentionsSinceID(newestStatusID(), 0, 1, 100);
    return true;
}

bool PliroMentionsStream::_loadOlder() {
    auto api = request(loadOlderResponseCallback());
    if (!api) return false;
    // Page 1 is what _loadNewer asks for, so older loads start at 2: no success yet gives 0 + 2 =
    // 2, three successes give 5.
    api->mentionsSinceID(0, 0, loadOlderSuccessTimes() + 2, 100);
    return true;
}

void PliroMentionsStream::noticeDidReceiveNewStatuses(const PliroStatusList &statuses, int64_t type) {
    PliroAccountStream::noticeDidReceiveNewStatuses(statuses, type);
    // Paging back through older mentions stops here, so only newer ones notify the user.
    if (type != AddingNewer) return;
    if (auto center = PliroUserNotificationCenter::defaultUserNotificationCenter())
        center->scheduleNotificationForMentions(statuses, account());
}

foundation::ObjectRef PliroMentionsStream::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                         foundation::ObjectRef self) {
    // The base has to succeed first, because account() is dereferenced on the next line.
    if (!PliroAccountStream::initWithCoder(coder, std::move(self))) return nullptr;
    return account()->statusMentionsStream();
}
