/*
 * Adds a side effect to the inherited loading path: once the base class has announced a batch, the
 * users of the account's own relations go to the shared autocomplete database.
 */
#include "PliroUserRelationshipUserList.h"

#include "ClassRegistry.h"
#include "LocalAutocompleteDB.h"
#include "PliroAccount.h"
#include "PliroUser.h"

static const foundation::ClassRegistration<PliroUserRelationshipUserList>
    kRegistrationPliroUserRelationshipUserList("PliroUserRelationshipUserList");

bool PliroUserRelationshipUserList::listsAccountUser() const {
    // Compared by ID, so two separate objects for one user still match.
    const auto listed = user();
    const auto accountUser = account() ? account()->user() : nullptr;
    return listed && accountUser && listed->userID() == accountUser->userID();
}

void PliroUserRelationshipUserList::didAddUsers(const Users &users, bool prepend) {
    PliroUserUserList::didAddUsers(users, prepend);
    if (listsAccountUser() && !users.empty()) LocalAutocompleteDB::sharedAutocompleteDB()->addUsers(users);
}
