/*
 * Loads a user's avatar when the user changes and builds a fresh options menu for each secondary
 * click. The menu controller is kept after the click, because its answers and toasts can come once
 * the menu has closed.
 */
#include "PMUserAvatarView.h"

#include "PMUserOptionsMenuController.h"
#include "PliroAccount.h"
#include "PliroUser+StatusListAdditions.h"
#include "PliroUser.h"

PMUserAvatarView::PMUserAvatarView(const foundation::Rect &frame) : KQHeadImageView(frame) {}

PMUserAvatarView::~PMUserAvatarView() {
    if (userOptionsMenu_) userOptionsMenu_->setTargetView(nullptr);
}

void PMUserAvatarView::setUser(const std::shared_ptr<PliroUser> &user) {
    if (user == user_) return;
    user_ = user;
    // Stops the previous user's picture from arriving late and replacing the new one.
    cancelCurrentImageLoad();
    setImageWithURL(user_ ? PliroUserStatusListAdditions::avatarURL(*user_, this) : QUrl(), AvatarStyle);
}

std::shared_ptr<QMenu> PMUserAvatarView::menuForEvent(const toolkit::Event &) {
    auto menu = std::make_shared<PMUserOptionsMenuController>();
    userOptionsMenu_ = menu;
    menu->setAccount(account());
    menu->setUser(user_);
    menu->setTargetView(std::static_pointer_cast<toolkit::View>(shared_from_this()));
    // Builds the lines from the account and user, so both must be set before this.
    menu->reloadData();
    return menu->menu();
}
