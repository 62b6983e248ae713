#pragma once

// A thumbnail of one status picture: the picture's thumbnail URL in the
// thumbnail style, a shared placeholder meanwhile, a lighter look under the
// pointer. Presses and releases go to the grid first; a release records its
// point and click count for the grid's click rule.

#include "KQWebImageView.h"
#include "PMMediaLoaderSourceView.h"

#include <memory>

class PliroPicture;

class KQThumbPicView : public KQWebImageView, public PMMediaLoaderSourceView {
public:
    explicit KQThumbPicView(const foundation::Rect &frame = foundation::Rect());
    ~KQThumbPicView() override;

    const std::shared_ptr<PliroPicture> &picture() const { return picture_; }
    // Loads the thumbnail only when the picture changes.
    void setPicture(const std::shared_ptr<PliroPicture> &picture);
    std::shared_ptr<PliroPicture> mediaObject() const override { return picture_; }

    // In the view's own coordinates.
    foundation::Point lastMouseUpPoint() const { return lastMouseUpPoint_; }
    int64_t lastEventClickCount() const { return lastEventClickCount_; }

    // "status_cell_thumbnail_empty" in the thumbnail style, made once.
    toolkit::ImageRef defalutPlaceholder() override;

    void mouseDown(const toolkit::Event &e) override;
    void mouseUp(const toolkit::Event &e) override;
    void mouseEntered(const toolkit::Event &e) override;
    void mouseExited(const toolkit::Event &e) override;

private:
    std::shared_ptr<PliroPicture> picture_;
    foundation::Point lastMouseUpPoint_;
    int64_t lastEventClickCount_ = 0;
};
