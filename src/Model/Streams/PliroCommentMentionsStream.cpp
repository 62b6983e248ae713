/*
 * Pages through the comments that mention the account user. Newer loads ask for page 1 above the
 * newest known ID, while older loads count pages upwards. Pages added on top of existing data are
 * also passed to the user notification center.
 */
#include "PliroCommentMentionsStream.h"

#include "ClassRegistry.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroUserNotificationCenter.h"

#include <cstdint>

static const foundation::ClassRegistration<PliroCommentMentionsStream>
    kRegistration("PliroCommentMentionsStream");

PliroCommentMentionsStream::~PliroCommentMentionsStream() = default;

QString PliroCommentMentionsStream::autosaveName() const {
    return PliroAccountStream::autosaveName() + QStringLiteral("comment_mentions.scrollPosition");
}

bool PliroCommentMentionsStream::_loadNewer() {
    auto api = request(loadNewerResponseCallback());
    if (!api) return false;
    api->commentMentionsSinceID(newestStatusID(), 0, 1, 100);
    return true;
}

bool PliroCommentMentionsStream::_loadOlder() {
    auto api = request(loadOlderResponseCallback());
    if (!api) return false;
    // Page 1 belongs to the newer load, so the first older load asks for page 2, and after one
    // success the next asks for page 3.
    api->commentMentionsSinceID(0, 0, loadOlderSuccessTimes() + 2, 100);
    return true;
}

void PliroCommentMentionsStream::noticeDidReceiveNewStatuses(const PliroStatusList &statuses, int64_t type) {
    PliroAccountStream::noticeDidReceiveNewStatuses(statuses, type);
    if (type != AddingNewer) return;
    if (auto center = PliroUserNotificationCenter::defaultUserNotificationCenter())
        center->scheduleNotificationForMentions(statuses, account());
}

foundation::ObjectRef PliroCommentMentionsStream::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                                foundation::ObjectRef self) {
    if (!PliroAccountStream::initWithCoder(coder, std::move(self))) return nullptr;
    // The decoded stream only serves to find the account; the caller receives the account's own
    // stream.
    return account()->commentMentionsStream();
}
