#pragma once

// The avatar of a status row: bound to a status, it shows the status's author.

#include "PMUserAvatarView.h"

#include <memory>

class PliroBaseStatus;

class PMStatusAvatarView : public PMUserAvatarView {
public:
    using PMUserAvatarView::PMUserAvatarView;

    const std::shared_ptr<PliroBaseStatus> &status() const { return status_; }
    // Another status becomes the shown one and its author the user (which loads
    // the avatar); the same status changes nothing.
    void setStatus(const std::shared_ptr<PliroBaseStatus> &status);

private:
    std::shared_ptr<PliroBaseStatus> status_;
};
