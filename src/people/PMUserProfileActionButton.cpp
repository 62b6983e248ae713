/*
 * Each press makes a fresh menu controller, hands it the account, the user and the button itself,
 * and keeps the button highlighted while the menu is open. Mouse and keyboard share one path and
 * differ only in whether there is an event to pass on.
 */
#include "PMUserProfileActionButton.h"

#include "ContextMenuPresenter.h"
#include "PMUserOptionsMenuController.h"

#include <QMenu>

PMUserProfileActionButton::PMUserProfileActionButton(const foundation::Rect &frame)
    : toolkit::Button(frame) {}

PMUserProfileActionButton::~PMUserProfileActionButton() {
    if (userOptionsMenu_) userOptionsMenu_->setTargetView(nullptr);
}

void PMUserProfileActionButton::showOptionsMenu(const toolkit::Event *press) {
    auto controller = std::make_shared<PMUserOptionsMenuController>();
    userOptionsMenu_ = controller;
    controller->setAccount(account_);
    controller->setUser(user_);
    // This reference also keeps the button alive until the highlight is cleared, even if a menu
    // action drops it from its screen.
    auto self = sharedView();
    controller->setTargetView(self);
    controller->reloadData();

    if (press)
        toolkit::Button::mouseDown(*press);
    else
        setHighlighted(true);
    // The menu takes the rest of the press, so the release never reaches the button.
    toolkit::ContextMenuPresenter::popUpMenu(controller->menu(), *this, foundation::Point(0, 0));
    setHighlighted(false);
}

void PMUserProfileActionButton::mouseDown(const toolkit::Event &e) {
    showOptionsMenu(&e);
}

void PMUserProfileActionButton::performKeyboardPress() {
    auto keep = sharedView();
    showOptionsMenu(nullptr);
}
