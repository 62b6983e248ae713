#pragma once

// An avatar bound to a user and an account: it shows the user's picture in the
// avatar style (the large one on a screen of more than one pixel per point) and
// offers the user's options menu on a secondary click. Main thread only.

#include "KQHeadImageView.h"

#include <QUrl>

#include <memory>

class PliroAccount;
class PliroUser;
class PMUserOptionsMenuController;

class PMUserAvatarView : public KQHeadImageView {
public:
    explicit PMUserAvatarView(const foundation::Rect &frame = foundation::Rect());
    // Clears the kept menu's target view, so a late answer shows no toast.
    ~PMUserAvatarView() override;

    const std::shared_ptr<PliroUser> &user() const { return user_; }
    // Another user object (the same one is ignored): the current load stops and
    // the user's avatar loads in the avatar style; none shows the placeholder.
    virtual void setUser(const std::shared_ptr<PliroUser> &user);
    std::shared_ptr<PliroAccount> account() const { return account_.lock(); }
    void setAccount(const std::shared_ptr<PliroAccount> &account) { account_ = account; }
    // The menu last built for a secondary click.
    const std::shared_ptr<PMUserOptionsMenuController> &userOptionsMenu() const { return userOptionsMenu_; }

    // A new options menu for the user and account, aimed at this view.
    std::shared_ptr<QMenu> menuForEvent(const toolkit::Event &e) override;

private:
    std::shared_ptr<PliroUser> user_;
    std::weak_ptr<PliroAccount> account_;
    std::shared_ptr<PMUserOptionsMenuController> userOptionsMenu_;
};
