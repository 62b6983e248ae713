/*
 * Supplies the user stream screen with a list of the users that one user follows; titles, copying
 * and list creation are all it adds.
 */
#include "PMUserFollowingViewController.h"

#include "ClassRegistry.h"
#include "LocalizedStrings.h"
#include "PliroAccount.h"
#include "PliroUser.h"
#include "PliroUserFollowingList.h"

namespace {
const foundation::ClassRegistration<PMUserFollowingViewController> reg("PMUserFollowingViewController");
} // namespace

QString PMUserFollowingViewController::title() const {
    return foundation::localized("user_following_title_key");
}

std::shared_ptr<toolkit::ViewController> PMUserFollowingViewController::copy() const {
    return std::make_shared<PMUserFollowingViewController>(*this);
}

std::shared_ptr<PliroUserList> PMUserFollowingViewController::makeUserList() {
    // The list is set up with both the user and the account, so a screen lacking either gets null.
    if (!user() || !account()) return nullptr;
    auto list = std::make_shared<PliroUserFollowingList>();
    list->setAccount(account());
    list->setUser(user());
    return list;
}
