#pragma once

// The avatar picture of user rows: clipped to its bounds on a clear background,
// with one shared placeholder for the whole process. Presses and releases go on
// to the superview after the view's own handling, so a click on an avatar
// inside a row also reaches the row. Main thread only.

#include "KQWebImageView.h"

class KQHeadImageView : public KQWebImageView {
public:
    // The picture the placeholder is made from (drawn here when none is installed).
    static constexpr const char *kPlaceholderImageName = "status_cell_avatar_empty.png";

    explicit KQHeadImageView(const foundation::Rect &frame = foundation::Rect());

    void mouseDown(const toolkit::Event &e) override;
    void mouseUp(const toolkit::Event &e) override;

    // Made once, on first use, in the avatar style at the contents scale of the
    // first asking view's layer; every later caller gets the same picture.
    toolkit::ImageRef defalutPlaceholder() override;

    // Nothing to prepare; subclasses may.
    virtual void prepare() {}
};
