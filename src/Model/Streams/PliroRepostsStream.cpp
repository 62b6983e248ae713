/*
 * Pages the reposts of a base status by ID, in both directions. Its loads need that status and an
 * available request, and return false when either is lacking. Answers pass through addStatuses,
 * which changes how each repost treats its original before the base class takes over.
 */
#include "PliroRepostsStream.h"

#include "ClassRegistry.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroStatus.h"
#include "PliroSuperpowerAPI.h"

static const foundation::ClassRegistration<PliroRepostsStream> kRegistration("PliroRepostsStream");

PliroRepostsStream::~PliroRepostsStream() = default;

QString PliroRepostsStream::autosaveName() const {
    // The suffix keeps this stream's saved state apart from that of the replies to the same
    // status.
    return baseStatusAutosaveName(baseStatus_, QStringLiteral("Reposts"));
}

bool PliroRepostsStream::_loadNewer() {
    auto base = baseStatus_;
    if (!base) return false;
    auto api = request(loadNewerResponseCallback());
    if (!api) return false;
    api->repostsForStatusID(base->sid(), newestStatusID(), 0, newerCount());
    return true;
}

bool PliroRepostsStream::_loadOlder() {
    auto base = baseStatus_;
    if (!base) return false;
    auto api = request(loadOlderResponseCallback());
    if (!api) return false;
    // No lower bound here: olderMaxID() alone limits the page, so repeated calls move back only as
    // that value does.
    api->repostsForStatusID(base->sid(), 0, olderMaxID(), 100);
    return true;
}

void PliroRepostsStream::addStatuses(const PliroStatusList &statuses, int64_t type) {
    for (const auto &s : statuses) {
        // Must precede the base call, so the statuses are already unquoted when they are added.
        // Entries that are not a PliroStatus are left alone.
        if (auto st = std::dynamic_pointer_cast<PliroStatus>(s)) st->setTreatRetweetedStatusAsQuoted(false);
    }
    PliroAccountStream::addStatuses(statuses, type);
}

void PliroRepostsStream::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    encodeWithCoderAndBaseStatus(coder, baseStatus_);
}

foundation::ObjectRef PliroRepostsStream::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                        foundation::ObjectRef self) {
    return initWithCoderAndBaseStatus(coder, std::move(self), baseStatus_);
}
