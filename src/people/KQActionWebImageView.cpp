/*
 * Calls the stored action on mouse up, provided the weakly held target still lives.
 */
#include "KQActionWebImageView.h"

KQActionWebImageView::KQActionWebImageView(const foundation::Rect &frame) : KQWebImageView(frame) {}

void KQActionWebImageView::mouseUp(const toolkit::Event &) {
    // The action may drop the last other reference to this view, which is also its sender.
    auto keep = sharedView();
    if (auto t = target_.lock(); t && action_) action_(*t, *this);
}
