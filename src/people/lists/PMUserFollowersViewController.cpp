/*
 * Supplies the user stream screen with a list of one user's followers, and loads newer entries
 * when a type 5 notification concerns the account's own list.
 */
#include "PMUserFollowersViewController.h"

#include "ClassRegistry.h"
#include "LocalizedStrings.h"
#include "PliroAccount.h"
#include "PliroUser.h"
#include "PliroUserFollowersList.h"

namespace {
const foundation::ClassRegistration<PMUserFollowersViewController> reg("PMUserFollowersViewController");
} // namespace

QString PMUserFollowersViewController::title() const {
    return foundation::localized("user_followers_title_key");
}

std::shared_ptr<toolkit::ViewController> PMUserFollowersViewController::copy() const {
    return std::make_shared<PMUserFollowersViewController>(*this);
}

std::shared_ptr<PliroUserList> PMUserFollowersViewController::makeUserList() {
    // Both are handed to the list below, so without either there is no list to make.
    if (!user() || !account()) return nullptr;
    auto list = std::make_shared<PliroUserFollowersList>();
    list->setAccount(account());
    list->setUser(user());
    return list;
}

bool PMUserFollowersViewController::respondsToUserNotificationType(int64_t type) {
    auto a = account();
    // The null checks must stay ahead of isEqual, which is called on the shown user. A false
    // result means nothing was loaded.
    if (type != 5 || !a || !a->user() || !user() || !user()->isEqual(a->user().get())) return false;
    loadNewer();
    return true;
}
