#pragma once

// The follow button of a user list row: the list's button pictures and dark
// text in every state; it never dims in a background window.

#include "PMFollowButton.h"

class PMUserListFollowButton : public PMFollowButton {
public:
    using PMFollowButton::PMFollowButton;
    QString backgroundImageName() const override;
    bool whiteTextColor() const override { return false; }
};
