/*
 * Adds a follow button to the user row and keeps it in step with the user shown. create calls
 * setUp once a shared pointer holds the cell. After that setUser sets the button's state,
 * layoutSubviews places or hides it, and followButtonPressed hands a press to the screen.
 */
#include "PMFollowUserCell.h"

#include "PMUserListFollowButton.h"
#include "PUIViewHierarchy.h"
#include "PliroUser.h"
#include "ViewController.h"

#include <cmath>

using foundation::Rect;

std::shared_ptr<PMFollowUserCell> PMFollowUserCell::create(const QString &reuseIdentifier) {
    auto cell = std::make_shared<PMFollowUserCell>(0, reuseIdentifier);
    cell->setUp();
    return cell;
}

void PMFollowUserCell::setUp() {
    PMUserCell::setUp();
    followButton_ = std::make_shared<PMUserListFollowButton>();
    followButton_->addAction([this](toolkit::Control &) { followButtonPressed(); });
    followButton_->setTakesKeyFocus(true); // the row's one control: Tab reaches it
    addSubview(followButton_);
}

// The base returns early for the same object, but the button is still set, so passing the current
// user again refreshes its follow state.
void PMFollowUserCell::setUser(const std::shared_ptr<PliroUser> &user) {
    PMUserCell::setUser(user);
    if (!followButton_) return;
    int32_t state = 2;
    if (user && user->following()) state = user->followMe() ? 3 : 1;
    followButton_->setFollowState(state);
    setNeedsLayout();
}

void PMFollowUserCell::layoutSubviews() {
    PMUserCell::layoutSubviews();
    if (!followButton_) return;
    followButton_->setHidden(isMe());
    if (isMe()) return;
    const Rect b = bounds();
    // In a row 320 wide and 70 high the button lands at x 249, y 23.
    followButton_->setFrame(Rect(b.width() - 11 - 60, std::round((b.height() - 24) / 2), 60, 24));
}

// If the controller found is not a PMUserCellDelegate, the press is dropped; no further controller
// is tried.
void PMFollowUserCell::followButtonPressed() {
    auto controller = PUIViewHierarchy::firstAvailableViewController(*this);
    if (auto delegate = std::dynamic_pointer_cast<PMUserCellDelegate>(controller))
        if (followButton_) delegate->userCellDidPressFollowButton(*this, *followButton_);
}
