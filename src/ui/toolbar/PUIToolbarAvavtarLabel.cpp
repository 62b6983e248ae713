/*
 * Places an avatar image view at the left of a toolbar label and shifts the text to make room. The
 * constructor only creates the image view, because a view can't be added to a parent that no
 * shared pointer holds yet; the later entry points therefore call attachImageView, which adds it
 * once.
 */
#include "PUIToolbarAvavtarLabel.h"

#include "KQWebImageView.h"
#include "PliroUser.h"

#include <cmath>

PUIToolbarAvavtarLabel::PUIToolbarAvavtarLabel(const foundation::Rect &frame) : PUIToolbarLabel(frame) {
    auto iv = std::make_shared<KQWebImageView>(foundation::Rect(foundation::Point(), avatarSize()));
    iv->setClipsToBounds(true);
    iv->layer().setCornerRadius(3);
    iv->setBackgroundColor(Qt::transparent);
    iv->setUserInteractionEnabled(false);
    imageView_ = iv;
}

PUIEdgeInsets PUIToolbarAvavtarLabel::textEdgeInsets() const {
    return PUIEdgeInsets(0, avatarSize().width + avatarGapBetweenLabel(), 0, 0);
}

void PUIToolbarAvavtarLabel::setImageView(std::shared_ptr<KQWebImageView> v) {
    if (imageView_) imageView_->removeFromSuperview();
    imageView_ = std::move(v);
    attachImageView();
    setNeedsLayout();
}

void PUIToolbarAvavtarLabel::attachImageView() {
    // The superview test makes repeated calls harmless, as each layout pass comes through here.
    if (imageView_ && imageView_->superview().get() != this && !weak_from_this().expired())
        addSubview(imageView_);
}

void PUIToolbarAvavtarLabel::willMoveToSuperview(const std::shared_ptr<toolkit::View> &newSuperview) {
    PUIToolbarLabel::willMoveToSuperview(newSuperview);
    attachImageView();
}

void PUIToolbarAvavtarLabel::setUser(const std::shared_ptr<PliroUser> &user) {
    // Compares identity, so passing the same user object again starts no new load.
    if (user == user_) return;
    user_ = user;
    attachImageView();
    if (!imageView_) return;
    imageView_->setImageWithURL(user ? QUrl(user->profileImageUrl()) : QUrl());
}

void PUIToolbarAvavtarLabel::layoutSubviews() {
    attachImageView();
    PUIToolbarLabel::layoutSubviews();
    if (!imageView_) return;
    const foundation::Size s = avatarSize();
    // Centred vertically on whole points: a height of 32 gives y = 4.
    imageView_->setFrame(
        foundation::Rect(0, std::round((bounds().height() - s.height) / 2), s.width, s.height));
}
