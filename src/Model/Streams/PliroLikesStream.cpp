/*
 * Pages through the likes of one base status by number, using superpowerRequest for both
 * directions. Without a base status or a request object, the loads answer false and nothing is
 * sent. The base status is also part of the autosave name and of the archived state.
 */
#include "PliroLikesStream.h"

#include "ClassRegistry.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroStatus.h"
#include "PliroSuperpowerAPI.h"

static const foundation::ClassRegistration<PliroLikesStream> kRegistration("PliroLikesStream");

PliroLikesStream::~PliroLikesStream() = default;

QString PliroLikesStream::autosaveName() const {
    return baseStatusAutosaveName(baseStatus_, QStringLiteral("Likes"));
}

bool PliroLikesStream::_loadNewer() {
    auto base = baseStatus_;
    if (!base) return false;
    auto api = superpowerRequest(loadNewerResponseCallback());
    if (!api) return false;
    api->likeListForStautsID(base->sid(), 1, 50);
    return true;
}

bool PliroLikesStream::_loadOlder() {
    auto base = baseStatus_;
    if (!base) return false;
    auto api = superpowerRequest(loadOlderResponseCallback());
    if (!api) return false;
    // With one page counted this asks for page 2; the count itself moves only when addStatuses
    // runs.
    api->likeListForStautsID(base->sid(), loadedPage_ + 1, 50);
    return true;
}

void PliroLikesStream::addStatuses(const PliroStatusList &statuses, int64_t type) {
    // Refreshing a filled list fetches page 1 again and must not advance the count; only older
    // pages and the first fill do.
    if (type == AddingOlder || (type == AddingNewer && !hasData())) ++loadedPage_;
    PliroAccountStream::addStatuses(statuses, type);
}

void PliroLikesStream::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    encodeWithCoderAndBaseStatus(coder, baseStatus_);
}

foundation::ObjectRef PliroLikesStream::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                      foundation::ObjectRef self) {
    return initWithCoderAndBaseStatus(coder, std::move(self), baseStatus_);
}
