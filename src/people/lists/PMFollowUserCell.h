#pragma once

// A user row with a follow button on the right (none on the account's own
// user's row). A press on the button goes to the first screen up the view
// chain that takes it (PMUserCellDelegate).

#include "PMUserCell.h"

class PMUserListFollowButton;
class PMFollowUserCell;

class PMUserCellDelegate {
public:
    virtual ~PMUserCellDelegate() = default;
    virtual void userCellDidPressFollowButton(PMFollowUserCell &cell, PMUserListFollowButton &button) = 0;
};

class PMFollowUserCell : public PMUserCell {
public:
    using PMUserCell::PMUserCell;
    static std::shared_ptr<PMFollowUserCell> create(const QString &reuseIdentifier);
    void setUp() override;

    const std::shared_ptr<PMUserListFollowButton> &followButton() const { return followButton_; }
    double accessoryViewWidth() const override { return isMe() ? 0 : 70; }
    // Also sets the button: 3 following and followed back, 1 following, else 2.
    void setUser(const std::shared_ptr<PliroUser> &user) override;
    void layoutSubviews() override;
    void followButtonPressed();

private:
    std::shared_ptr<PMUserListFollowButton> followButton_;
};
