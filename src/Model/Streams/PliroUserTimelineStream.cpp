/*
 * Loads a user's statuses by screen name, bounded by status IDs. The user comes from the base
 * class, which also archives it, so only naming and the two loads are added here.
 */
#include "PliroUserTimelineStream.h"

#include "ClassRegistry.h"
#include "PliroAPI.h"
#include "PliroUser.h"

static const foundation::ClassRegistration<PliroUserTimelineStream> kRegistration("PliroUserTimelineStream");

PliroUserTimelineStream::~PliroUserTimelineStream() = default;

QString PliroUserTimelineStream::autosaveName() const {
    return PliroUserStream::autosaveName() + QStringLiteral("timeline.scrollPosition");
}

bool PliroUserTimelineStream::_loadNewer() {
    auto u = user();
    // Checked before request(), so no callback is made when there is nobody to ask for.
    if (!u || u->screenName().isNull()) return false;
    auto api = request(loadNewerResponseCallback());
    if (!api) return false;
    api->userTimelineForUsername(u->screenName(), newestStatusID(), 0, newerCount());
    return true;
}

bool PliroUserTimelineStream::_loadOlder() {
    auto u = user();
    if (!u || u->screenName().isNull()) return false;
    auto api = request(loadOlderResponseCallback());
    if (!api) return false;
    // The lower bound is 0 and olderMaxID() limits the page from above, the reverse of _loadNewer.
    api->userTimelineForUsername(u->screenName(), 0, olderMaxID(), 100);
    return true;
}
