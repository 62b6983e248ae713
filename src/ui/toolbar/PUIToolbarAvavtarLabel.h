#pragma once

// A toolbar title with a user's small avatar at its left (the title of the
// follower and following lists).

#include "PUIToolbarLabel.h"

#include <memory>

class KQWebImageView;
class PliroUser;

class PUIToolbarAvavtarLabel : public PUIToolbarLabel {
public:
    explicit PUIToolbarAvavtarLabel(const foundation::Rect &frame = foundation::Rect());

    static foundation::Size avatarSize() { return foundation::Size(24, 24); }
    static double avatarGapBetweenLabel() { return 6; }

    // Room for the avatar and the gap at the left.
    PUIEdgeInsets textEdgeInsets() const override;
    std::shared_ptr<PliroUser> user() const { return user_; }
    // Loads the user's avatar; null clears it.
    void setUser(const std::shared_ptr<PliroUser> &user);
    std::shared_ptr<KQWebImageView> imageView() const { return imageView_; }
    void setImageView(std::shared_ptr<KQWebImageView> v);
    void layoutSubviews() override;
    void willMoveToSuperview(const std::shared_ptr<toolkit::View> &newSuperview) override;

private:
    // The image view joins the label once the label is held by a shared pointer.
    void attachImageView();

    std::shared_ptr<PliroUser> user_;
    std::shared_ptr<KQWebImageView> imageView_;
};
