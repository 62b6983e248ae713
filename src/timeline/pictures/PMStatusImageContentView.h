#pragma once

// The picture grid of a status row: 64-point tiles, 1 point apart, up to three
// a row, the first at the top left. Tiles are reused for equal pictures when
// the grid reloads and laid out only when its frame changes; a click on a tile
// opens the picture viewer. Main thread only.

#include "PUIView.h"

#include <memory>
#include <vector>

class KQThumbPicView;
class PMThumbnailImageView;
class PliroPicture;

class PMStatusImageContentView : public PUIView {
public:
    using Pictures = std::vector<std::shared_ptr<PliroPicture>>;

    explicit PMStatusImageContentView(const foundation::Rect &frame = foundation::Rect());
    ~PMStatusImageContentView() override;

    static constexpr double defaultSpacing() { return 1.0; }
    static constexpr foundation::Size defaultItemSize() { return {64, 64}; }
    static constexpr int64_t maximumItemsPerRow() { return 3; }
    static int64_t itemsPerRowConstrainedToWidth(double width);
    static foundation::Size sizeWithImageCount(int64_t count, double width);

    const Pictures &pictures() const { return pictures_; }
    // Stores the pictures (the owner reloads); a different list (other pictures
    // or order) is prefetched, last picture first, when the preference is on.
    void setPictures(const Pictures &pictures);
    const std::vector<std::shared_ptr<PMThumbnailImageView>> &imageViews() const { return imageViews_; }

    // In the grid's own coordinates (y up).
    foundation::Rect frameForImageViewAtIndex(int64_t index) const;
    // The tile showing an equal picture, else a new one.
    std::shared_ptr<PMThumbnailImageView> imageViewForPicture(const std::shared_ptr<PliroPicture> &picture);
    void reloadImageViews();
    void cancelCurrentImageLoad();
    // Tiles whose load was stopped load again.
    void resumeImageLoads();
    // Unchanged frames change nothing; a new frame lays the tiles out again.
    void setFrame(const foundation::Rect &frame) override;

    // A press on the grid between tiles goes on to the cell; every release does.
    void mouseDown(const toolkit::Event &e) override;
    void mouseUp(const toolkit::Event &e) override;
    void imageViewTouchUp(KQThumbPicView &tile);

private:
    Pictures pictures_;
    std::vector<std::shared_ptr<PMThumbnailImageView>> imageViews_;
};
