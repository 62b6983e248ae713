/*
 * Searches users by keyword through the account's privileged request. Each load only sends; the
 * answer reaches didAddUsers, which advances the page count that the next _loadOlder builds on.
 */
#include "PliroSearchUserList.h"

#include "ClassRegistry.h"
#include "PliroAccount.h"
#include "PliroSuperpowerAPI.h"

static const foundation::ClassRegistration<PliroSearchUserList>
    kRegistrationPliroSearchUserList("PliroSearchUserList");

void PliroSearchUserList::_loadNewer() {
    account()
        ->authenticatedSuperpowerRequest(usersListCallbackWithLoadingNewer(true))
        ->usersWithKeyword(keyword_, 0);
}

void PliroSearchUserList::_loadOlder() {
    account()
        ->authenticatedSuperpowerRequest(usersListCallbackWithLoadingNewer(false))
        ->usersWithKeyword(keyword_, loadedPage_ + 1);
}

void PliroSearchUserList::didAddUsers(const Users &users, bool prepend) {
    // Only appended pages count, and a first answer is raised to 1. After page 0 has arrived the
    // next older load therefore asks for 2, then 3; a refresh changes nothing once the count is 1
    // or more.
    if (!prepend) ++loadedPage_;
    if (loadedPage_ < 1) loadedPage_ = 1;
    PliroUserUserList::didAddUsers(users, prepend);
}

void PliroSearchUserList::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    PliroUserUserList::encodeWithCoder(coder);
    coder.encodeString(keyword_, QStringLiteral("keyword"));
}

foundation::ObjectRef PliroSearchUserList::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                         foundation::ObjectRef self) {
    // The base gets a copy of the reference, as self is still returned below.
    if (!PliroUserUserList::initWithCoder(coder, self)) return nullptr;
    keyword_ = coder.decodeString(QStringLiteral("keyword"));
    return self;
}
