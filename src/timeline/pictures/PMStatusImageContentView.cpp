/*
 * Lays out a status's pictures as rows of fixed-size tiles and opens the viewer for the tile
 * clicked. setPictures only stores the list and may prefetch; tiles change when reloadImageViews
 * runs, either called by the owner or through setFrame with a new frame. The static size functions
 * and frameForImageViewAtIndex share the same row rule, so a grid sized by sizeWithImageCount fits
 * its tiles exactly.
 */
#include "PMStatusImageContentView.h"

#include "Clock.h"
#include "HostView.h"
#include "KQWebImagePrefetcher.h"
#include "PMPictureViewerController.h"
#include "PMThumbnailImageView.h"
#include "PMUserPreferences.h"
#include "PliroPicture.h"
#include "PliroPictureViewerAdditions.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

using foundation::Rect;
using foundation::Size;

namespace {
constexpr double kItem = 64;
constexpr double kSpacing = 1;

bool samePictures(const PMStatusImageContentView::Pictures &a, const PMStatusImageContentView::Pictures &b) {
    return a == b; // the same objects in the same order
}
} // namespace

PMStatusImageContentView::PMStatusImageContentView(const Rect &frame) : PUIView(frame) {
    setBackgroundColor(Qt::transparent);
}

PMStatusImageContentView::~PMStatusImageContentView() = default;

// Three tiles need a width of 194 (3 * 64 + 2), two need 129. Anything narrower still gives 1, so
// callers can divide by the result.
int64_t PMStatusImageContentView::itemsPerRowConstrainedToWidth(double width) {
    int64_t n = maximumItemsPerRow();
    while (n >= 2 && width < double(n) * kItem + double(n - 1) * kSpacing)
        --n;
    return n;
}

// A single picture takes one tile whatever the width. Five pictures at width 200 make 3 across and
// 2 rows: 194 by 129.
Size PMStatusImageContentView::sizeWithImageCount(int64_t count, double width) {
    if (count == 1) return defaultItemSize();
    const int64_t n = itemsPerRowConstrainedToWidth(width);
    const int64_t rows = int64_t(std::ceil(double(count) / double(n)));
    const int64_t across = n < count ? n : count;
    return Size(double(across) * kItem + double(across - 1) * kSpacing,
                double(rows) * kItem + double(rows - 1) * kSpacing);
}

// Row is counted from 1 at the top, while y grows upwards, hence the subtraction from the height.
// In a 194 by 129 grid, index 0 lands at (0, 65) and index 4, in row 2, at (65, 0).
Rect PMStatusImageContentView::frameForImageViewAtIndex(int64_t index) const {
    const int64_t n = itemsPerRowConstrainedToWidth(frame().width());
    const int64_t row = int64_t(std::ceil(double(index + 1) / double(n)));
    const double x = (kSpacing + kItem) * double(index - n * (row - 1));
    const double y = frame().height() - (kSpacing + kItem) * double(row - 1) - kItem;
    return Rect(x, y, kItem, kItem);
}

// The list is stored even when it holds the same objects; the comparison only decides whether to
// prefetch.
void PMStatusImageContentView::setPictures(const Pictures &pictures) {
    const bool different = !samePictures(pictures, pictures_);
    pictures_ = pictures;
    if (!different || !PMUserPreferences::sharedPreferences()->prefetchImages()) return;
    auto prefetcher = KQWebImagePrefetcher::defaultPrefetcher();
    for (auto it = pictures_.rbegin(); it != pictures_.rend(); ++it) {
        if (!*it) continue;
        const QString url = PliroPictureViewerAdditions::preferredLoadURL(**it);
        if (!url.isEmpty()) prefetcher->prefetchImageWithURL(url);
    }
}

// Searches only the tiles still in imageViews_ and does not add a new one there; reloadImageViews
// does that. A null picture matches nothing and gets a fresh tile.
std::shared_ptr<PMThumbnailImageView>
PMStatusImageContentView::imageViewForPicture(const std::shared_ptr<PliroPicture> &picture) {
    for (const auto &tile : imageViews_) {
        const auto &shown = tile->picture();
        if (shown && picture && (shown == picture || shown->isEqual(picture.get()))) return tile;
    }
    auto tile = std::make_shared<PMThumbnailImageView>(Rect(0, 0, kItem, kItem));
    tile->setBackgroundColor(Qt::transparent);
    tile->setPicture(picture);
    tile->setAcceptsFirstMouse(true);
    // The grid owns the tile and the tile owns this action, so a strong reference would keep both
    // alive forever.
    std::weak_ptr<PMStatusImageContentView> weakSelf =
        std::static_pointer_cast<PMStatusImageContentView>(sharedView());
    tile->addAction(
        [weakSelf](toolkit::Control &sender) {
            auto self = weakSelf.lock();
            auto *thumb = dynamic_cast<KQThumbPicView *>(&sender);
            if (self && thumb) self->imageViewTouchUp(*thumb);
        },
        toolkit::Control::MouseUpInside);
    return tile;
}

// Tiles are detached first, then added back in picture order. Going from pictures A, B to B, B, C
// reuses B's tile once, makes two new ones, and drops A's when the vectors are swapped.
void PMStatusImageContentView::reloadImageViews() {
    for (const auto &tile : imageViews_)
        tile->removeFromSuperview();
    std::vector<std::shared_ptr<PMThumbnailImageView>> tiles;
    tiles.reserve(pictures_.size());
    for (size_t i = 0; i < pictures_.size(); ++i) {
        auto tile = imageViewForPicture(pictures_[i]);
        // A tile serves one place: an equal picture twice gets a second tile.
        auto taken = std::find(imageViews_.begin(), imageViews_.end(), tile);
        if (taken != imageViews_.end()) imageViews_.erase(taken);
        addSubview(tile);
        tile->setFrame(frameForImageViewAtIndex(int64_t(i)));
        tiles.push_back(tile);
    }
    imageViews_ = std::move(tiles);
}

void PMStatusImageContentView::cancelCurrentImageLoad() {
    for (const auto &tile : imageViews_)
        tile->cancelCurrentImageLoad();
}

void PMStatusImageContentView::resumeImageLoads() {
    for (const auto &tile : imageViews_)
        tile->resumeImageLoad();
}

// The base must take the new frame first, since tile positions are computed from the grid's
// current width and height.
void PMStatusImageContentView::setFrame(const Rect &frame) {
    if (frame == this->frame()) return;
    PUIView::setFrame(frame);
    reloadImageViews();
}

// Tiles forward their presses here too; the hit test then finds the tile instead of the grid, and
// the press stops before the cell.
void PMStatusImageContentView::mouseDown(const toolkit::Event &e) {
    auto hit = hitTest(localPoint(e));
    if (hit.get() == this)
        if (auto cell = superview()) cell->mouseDown(e);
}

void PMStatusImageContentView::mouseUp(const toolkit::Event &e) {
    if (auto cell = superview()) cell->mouseUp(e);
}

// The index is found by tile identity, which keeps two tiles with equal pictures apart; a tile not
// in the list counts as index 0.
void PMStatusImageContentView::imageViewTouchUp(KQThumbPicView &tile) {
    int64_t index = 0;
    for (size_t i = 0; i < imageViews_.size(); ++i)
        if (imageViews_[i].get() == &tile) index = int64_t(i);
    QScreen *screen = nullptr;
    if (auto *host = hostView()) screen = host->screen();
    auto controller = PMPictureViewerController::controllerForMediaItems(pictures_, index, tile.sharedView(),
                                                                         tile.lastMouseUpPoint(), screen);
    if (!controller) return;
    // A double click on media that has finished loading never starts another load. It closes the
    // viewer only if loading ended longer ago than the double-click interval: at 400 ms, media
    // finished 0.5 s ago fades out, media finished 0.2 s ago stays open.
    if (tile.lastEventClickCount() == 2 && controller->loadingFinished() &&
        controller->loadingFinishTime() != 0) {
        const double interval = QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
        if (foundation::Clock::current().sinceReferenceDate() - controller->loadingFinishTime() > interval)
            controller->fadeOutViewerWindow();
        return;
    }
    controller->startMediaLoading();
}
