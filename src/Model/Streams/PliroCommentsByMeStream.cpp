/*
 * Pages through the comments the account user wrote. A newer load asks for page 1 above the newest
 * known ID, and an older load derives its page number from the count of successful older loads.
 */
#include "PliroCommentsByMeStream.h"

#include "ClassRegistry.h"
#include "PliroAPI.h"
#include "PliroAccount.h"

#include <cstdint>

static const foundation::ClassRegistration<PliroCommentsByMeStream> kRegistration("PliroCommentsByMeStream");

PliroCommentsByMeStream::~PliroCommentsByMeStream() = default;

QString PliroCommentsByMeStream::autosaveName() const {
    return PliroAccountStream::autosaveName() + QStringLiteral("comments_by_me.scrollPosition");
}

bool PliroCommentsByMeStream::_loadNewer() {
    auto api = request(loadNewerResponseCallback());
    if (!api) return false;
    api->commentsByMeSinceID(newestStatusID(), 0, 1, 100);
    return true;
}

bool PliroCommentsByMeStream::_loadOlder() {
    auto api = request(loadOlderResponseCallback());
    if (!api) return false;
    // With no older page loaded the count is 0 and page 2 is requested; a failed load leaves the
    // count unchanged, so the same page is asked for again.
    api->commentsByMeSinceID(0, 0, loadOlderSuccessTimes() + 2, 100);
    return true;
}

foundation::ObjectRef PliroCommentsByMeStream::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                             foundation::ObjectRef self) {
    if (!PliroAccountStream::initWithCoder(coder, std::move(self))) return nullptr;
    return account()->commentsByMeStream();
}
