/*
 * Loads the users a user follows, by cursor. A refresh starts at cursor 0 and older pages continue
 * from cursor(), while the flag given to the callback maker tells the two directions apart.
 */
#include "PliroUserFollowingList.h"

#include "ClassRegistry.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroUser.h"

static const foundation::ClassRegistration<PliroUserFollowingList>
    kRegistrationPliroUserFollowingList("PliroUserFollowingList");

void PliroUserFollowingList::_loadNewer() {
    account()
        ->authenticatedRequest(usersListCallbackWithLoadingNewer(true))
        ->friendsForUserID(user() ? user()->userID() : 0, 0);
}

void PliroUserFollowingList::_loadOlder() {
    account()
        ->authenticatedRequest(usersListCallbackWithLoadingNewer(false))
        ->friendsForUserID(user() ? user()->userID() : 0, cursor());
}
