/*
 * Pages the comments on a base status by ID, in both directions. Without that status neither load
 * sends anything; with it, the answers pass through addStatuses, which adjusts the comments before
 * the base class stores them. Archiving and naming go through helpers that take the base status.
 */
#include "PliroRepliesStream.h"

#include "ClassRegistry.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroComment.h"
#include "PliroStatus.h"
#include "PliroSuperpowerAPI.h"

static const foundation::ClassRegistration<PliroRepliesStream> kRegistration("PliroRepliesStream");

PliroRepliesStream::~PliroRepliesStream() = default;

QString PliroRepliesStream::autosaveName() const {
    return baseStatusAutosaveName(baseStatus_, QStringLiteral("Replies"));
}

bool PliroRepliesStream::_loadNewer() {
    // Tested before request(), so no callback is made for a load that cannot be sent.
    auto base = baseStatus_;
    if (!base) return false;
    auto api = request(loadNewerResponseCallback());
    if (!api) return false;
    // Newer comments are bounded below by the newest ID held, older ones above by olderMaxID();
    // the bound not in use is 0.
    api->repliesForStatusID(base->sid(), newestStatusID(), 0, newerCount());
    return true;
}

bool PliroRepliesStream::_loadOlder() {
    auto base = baseStatus_;
    if (!base) return false;
    auto api = request(loadOlderResponseCallback());
    if (!api) return false;
    api->repliesForStatusID(base->sid(), 0, olderMaxID(), 100);
    return true;
}

void PliroRepliesStream::addStatuses(const PliroStatusList &statuses, int64_t type) {
    for (const auto &s : statuses) {
        // The flag is cleared on the shared objects before the base class gets them. Entries of
        // other types fail the cast and pass through unchanged.
        if (auto c = std::dynamic_pointer_cast<PliroComment>(s)) c->setTreatReplyingStatusAsQuoted(false);
    }
    PliroAccountStream::addStatuses(statuses, type);
}

void PliroRepliesStream::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    encodeWithCoderAndBaseStatus(coder, baseStatus_);
}

foundation::ObjectRef PliroRepliesStream::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                        foundation::ObjectRef self) {
    return initWithCoderAndBaseStatus(coder, std::move(self), baseStatus_);
}
