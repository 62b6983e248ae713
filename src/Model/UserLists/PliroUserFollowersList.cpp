/*
 * Loads a user's followers by cursor and clears the account's unread count when the top of the
 * list has been fetched. A refresh starts at cursor 0, older pages at cursor(); a list without a
 * user asks for ID 0.
 */
#include "PliroUserFollowersList.h"

#include "ClassRegistry.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroUser.h"

static const foundation::ClassRegistration<PliroUserFollowersList>
    kRegistrationPliroUserFollowersList("PliroUserFollowersList");

namespace {
constexpr uint64_t kFollowersUnreadType = 4;
}

void PliroUserFollowersList::_loadNewer() {
    account()
        ->authenticatedRequest(usersListCallbackWithLoadingNewer(true))
        ->followersForUserID(user() ? user()->userID() : 0, 0);
}

void PliroUserFollowersList::_loadOlder() {
    account()
        ->authenticatedRequest(usersListCallbackWithLoadingNewer(false))
        ->followersForUserID(user() ? user()->userID() : 0, cursor());
}

void PliroUserFollowersList::didAddUsers(const Users &users, bool prepend) {
    PliroUserRelationshipUserList::didAddUsers(users, prepend);
    // Compared after the base call has added the users: 20 arriving in an empty list give 20 ==
    // 20, a second page gives 20 against 40.
    const bool firstPageOrTop = users.size() == this->users().size() || prepend;
    if (firstPageOrTop && (listsAccountUser() || account()->hasNewFollowers()))
        account()->resetUnreadCountWithType(kFollowersUnreadType);
}
