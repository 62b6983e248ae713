#include "PMUserAvatarView.h"

#include "DrawingContext.h"
#include "PMUserOptionsMenuController.h"
#include "PliroAccount.h"
#include "PliroUser.h"

PMUserAvatarView::PMUserAvatarView(const foundation::Rect &frame) : KQHeadImageView(frame) {}

PMUserAvatarView::~PMUserAvatarView() {
    if (userOptionsMenu_) userOptionsMenu_->setTargetView(nullptr);
}

QUrl PMUserAvatarView::avatarURLForUser(const std::shared_ptr<PliroUser> &user, double scale) {
    if (!user) return QUrl();
    return QUrl(scale > 1 ? user->profileLargeImageUrl() : user->profileImageUrl());
}

double PMUserAvatarView::drawingScale() const {
    if (toolkit::DrawingContext::current()) return toolkit::DrawingContext::currentScale();
    const double scale = layer().contentsScale();
    return scale > 0 ? scale : 1.0;
}

void PMUserAvatarView::setUser(const std::shared_ptr<PliroUser> &user) {
    if (user == user_) return;
    user_ = user;
    cancelCurrentImageLoad();
    setImageWithURL(avatarURLForUser(user_, drawingScale()), AvatarStyle);
}

std::shared_ptr<QMenu> PMUserAvatarView::menuForEvent(const toolkit::Event &) {
    auto menu = std::make_shared<PMUserOptionsMenuController>();
    userOptionsMenu_ = menu;
    menu->setAccount(account());
    menu->setUser(user_);
    menu->setTargetView(std::static_pointer_cast<toolkit::View>(shared_from_this()));
    menu->reloadData();
    return menu->menu();
}
