#pragma once

// The action button of a user's profile header: a press drops the user's
// options menu down under the button. The menu is built afresh on every
// press, so the relationship is asked again each time. Main thread only.

#include "Button.h"

#include <memory>

class PliroAccount;
class PliroUser;
class PMUserOptionsMenuController;

class PMUserProfileActionButton : public toolkit::Button {
public:
    explicit PMUserProfileActionButton(const foundation::Rect &frame = foundation::Rect());
    // Clears the kept menu's target view, so a late answer shows no toast.
    ~PMUserProfileActionButton() override;

    const std::shared_ptr<PliroAccount> &account() const { return account_; }
    void setAccount(const std::shared_ptr<PliroAccount> &account) { account_ = account; }
    const std::shared_ptr<PliroUser> &user() const { return user_; }
    void setUser(const std::shared_ptr<PliroUser> &user) { user_ = user; }
    const std::shared_ptr<PMUserOptionsMenuController> &userOptionsMenu() const { return userOptionsMenu_; }

    // Builds the menu, highlights the button and shows the menu under it until it closes.
    void mouseDown(const toolkit::Event &e) override;
    // Space or Return on the focused button: the same menu.
    void performKeyboardPress() override;

private:
    void showOptionsMenu(const toolkit::Event *press);
    std::shared_ptr<PMUserOptionsMenuController> userOptionsMenu_;
    std::shared_ptr<PliroAccount> account_;
    std::shared_ptr<PliroUser> user_;
};
