/*
 * Shows the composition's images as a horizontal strip of tiles. The composition holds the images
 * and their order; adding, removing and moving change it first and then call reload(), which
 * brings the tile views into line. Selection and keyboard focus go together: selecting an image
 * makes the strip first responder, and losing that role clears the selection. Two kinds of drag
 * are handled: pictures dropped on the strip go to the window's controller, while dragged tiles
 * reorder the images through a separate destination.
 */
#include "PMComposeAttachmentList.h"

#include "Dispatch.h"
#include "Event.h"
#include "HostView.h"
#include "KQComposeWindow.h"
#include "KQComposeWindowController.h"
#include "KQPasteboardImageReader.h"
#include "PMComposeAttachmentView.h"
#include "PMComposition.h"
#include "PliroUploadImage.h"
#include "ViewAnimation.h"

#include <QMimeData>

#include <algorithm>
#include <cmath>

using foundation::Point;
using foundation::Rect;

const QString PMComposeAttachmentList::kTileDragMimeType =
    QStringLiteral("application/x-pliro-compose-attachment");

namespace {
constexpr double kDefaultAnimationLength = 0.25;
constexpr uint16_t kSpace = 49, kBackspace = 51, kForwardDelete = 117, kLeft = 123, kRight = 124;
} // namespace

// Takes tile drags anywhere in the compose window: every move reorders.
class PMComposeAttachmentList::TileDragDestination : public toolkit::DraggingDestination {
public:
    explicit TileDragDestination(PMComposeAttachmentList &list) : list_(list) {}
    Qt::DropAction draggingEntered(const toolkit::DraggingInfo &info) override {
        if (!info.data || !info.data->hasFormat(kTileDragMimeType)) return Qt::IgnoreAction;
        // The image comes from the list, not from the drag data; the MIME type only marks the drag
        // as one of a tile.
        auto image = list_.draggedImage();
        if (!image) return Qt::IgnoreAction;
        list_.draggedUploadImage(image, info.locationOnScreen);
        return Qt::MoveAction;
    }
    bool performDragOperation(const toolkit::DraggingInfo &info) override {
        // The order already follows the pointer during the drag, so the drop is just one last move
        // to the final position.
        return draggingEntered(info) == Qt::MoveAction;
    }

private:
    // A plain reference: the destination must not be used after the list is gone.
    PMComposeAttachmentList &list_;
};

PMComposeAttachmentList::PMComposeAttachmentList(const Rect &frame) : toolkit::ScrollView(frame) {
    setBackgroundColor(Qt::transparent);
    setOpaque(false);
    setAlwaysBounceVertical(false);
    setShowsVerticalScrollIndicator(false);
    setShowsHorizontalScrollIndicator(false);
    setClipsToBounds(true);
}

PMComposeAttachmentList::~PMComposeAttachmentList() = default;

double PMComposeAttachmentList::contentWidth(size_t n) {
    // One point separates neighbouring tiles, so three tiles take three sides, two points and both
    // margins.
    return kTileSide * double(n) + (double(n) - 1) + 2 * kMargin;
}

double PMComposeAttachmentList::documentWidth(size_t n, double V) {
    return std::max(V, contentWidth(n));
}

double PMComposeAttachmentList::tileX(size_t i, size_t n, double V) {
    // Tiles are aligned to the right while they fit. With a view 300 wide and content of 200, the
    // first tile starts at 100 plus the margin; once the content is wider than the view, it starts
    // at the margin.
    return (documentWidth(n, V) - contentWidth(n) + kMargin) + kTileAdvance * double(i);
}

// Matches the tile views to the composition in three ways: tiles whose image is gone are removed,
// tiles that stay slide to their new place, and new ones fade in. Views are reused by image, which
// is what makes a reorder appear as movement.
void PMComposeAttachmentList::reload() {
    auto c = composition();
    const std::vector<std::shared_ptr<PliroUploadImage>> images =
        c ? c->images() : std::vector<std::shared_ptr<PliroUploadImage>>();
    const size_t n = images.size();
    const double V = frame().width();
    setContentSize(foundation::Size(documentWidth(n, V), kTileSide));
    auto document = contentView();
    document->setBackgroundColor(Qt::transparent);

    attachmentViews_.erase(std::remove_if(attachmentViews_.begin(), attachmentViews_.end(),
                                          [&](const std::shared_ptr<PMComposeAttachmentView> &tile) {
                                              const bool gone = std::find(images.begin(), images.end(),
                                                                          tile->image()) == images.end();
                                              if (gone) tile->removeFromSuperview();
                                              return gone;
                                          }),
                           attachmentViews_.end());

    const auto selected = selectedImage();
    // Tiles refer back to the list weakly, since the list owns them and a strong reference would
    // keep both alive.
    std::weak_ptr<PMComposeAttachmentList> weak =
        std::static_pointer_cast<PMComposeAttachmentList>(sharedView());
    for (size_t i = 0; i < n; ++i) {
        const Rect f(tileX(i, n, V), 0, kTileSide, kTileSide);
        auto tile = existAttachmentViewWithImage(images[i].get());
        if (tile) {
            if (tile->frame() != f)
                toolkit::ViewAnimation::animate(kDefaultAnimationLength, [tile, f] { tile->setFrame(f); });
        } else {
            tile = std::make_shared<PMComposeAttachmentView>(f);
            tile->setImage(images[i]);
            tile->setAttachmentList(weak);
            attachmentViews_.push_back(tile);
            // Made transparent before it joins the document, so it does not flash up ahead of the
            // fade.
            tile->setAlpha(0);
            document->addSubview(tile);
            toolkit::ViewAnimation::animate(kDefaultAnimationLength, [tile] { tile->setAlpha(1); });
        }
        // Set on each tile, so the one selected before loses its mark in the same pass.
        tile->setSelected(images[i] == selected);
    }
}

void PMComposeAttachmentList::setFrame(const Rect &frame) {
    // Compared before the base class stores the new frame. Tile positions depend on the width
    // alone, so a change of height needs no new layout.
    const bool resized = frame.width() != this->frame().width();
    toolkit::ScrollView::setFrame(frame);
    if (resized && composition()) reload();
}

void PMComposeAttachmentList::addImage(const std::shared_ptr<PliroUploadImage> &image) {
    auto c = composition();
    if (!c || !image) return;
    // An image the composition already holds is not added twice; it only gets its tile in
    // reload().
    if (std::find(c->images().begin(), c->images().end(), image) == c->images().end())
        c->addUploadImage(image);
    reload();
    std::weak_ptr<PMComposeAttachmentList> weak =
        std::static_pointer_cast<PMComposeAttachmentList>(sharedView());
    foundation::dispatch::mainAsync([weak] {
        auto self = weak.lock();
        if (!self) return;
        // Scroll offsets are negative here: a document 500 wide in a view of 300 gets -200, which
        // shows its right end, where the new tile is.
        const double D = self->contentSize().width, V = self->frame().width();
        self->setContentOffset(Point(-(D - V), self->contentOffset().y));
    });
}

void PMComposeAttachmentList::removeImage(const std::shared_ptr<PliroUploadImage> &image) {
    auto c = composition();
    if (!c || !image) return;
    c->removeUploadImage(image);
    reload();
    // Removing the last image also hides the strip in its window.
    if (c->images().empty())
        if (auto w = composeWindow()) w->setShowingAttachmentList(false);
}

bool PMComposeAttachmentList::isFirstResponder() const {
    auto *host = hostView();
    return host && host->firstResponder().get() == this;
}

void PMComposeAttachmentList::setSelectedImage(const std::shared_ptr<PliroUploadImage> &image) {
    if (image == selectedImage()) return;
    // Stored before the focus changes, because becomeFirstResponder() refuses while nothing is
    // selected. When the selection is cleared, resignFirstResponder() likewise finds it empty and
    // does not reload again.
    selectedImage_ = image;
    reload();
    auto *host = hostView();
    if (image) {
        if (host && !isFirstResponder()) host->makeFirstResponder(sharedView());
        scrollCurrentImageToVisible();
    } else if (host && isFirstResponder()) {
        host->makeFirstResponder(nullptr);
    }
}

int64_t PMComposeAttachmentList::selectedImageIndex() const {
    auto c = composition();
    auto image = selectedImage();
    if (!c || !image) return kNotFound;
    const auto &images = c->images();
    const auto it = std::find(images.begin(), images.end(), image);
    return it == images.end() ? kNotFound : int64_t(it - images.begin());
}

void PMComposeAttachmentList::setSelectedImageIndex(int64_t index) {
    auto c = composition();
    if (!c || c->images().empty()) {
        setSelectedImage(nullptr);
        return;
    }
    const int64_t count = int64_t(c->images().size());
    // An index out of range goes to the nearest end: with three images, -1 selects the first and 3
    // the last.
    setSelectedImage(c->images()[size_t(std::clamp<int64_t>(index, 0, count - 1))]);
}

std::shared_ptr<PMComposeAttachmentView>
PMComposeAttachmentList::existAttachmentViewWithImage(const PliroUploadImage *image) const {
    for (const auto &tile : attachmentViews_)
        if (tile->image().get() == image) return tile;
    return nullptr;
}

// Turns a screen point into a tile slot, going from screen to window to view and then adding the
// scrolled distance to get a document position. The result can equal the number of images when the
// point lies past the last tile, so callers must limit it before using it as an index.
size_t PMComposeAttachmentList::imageIndexWithScreenPoint(Point screenPoint) const {
    auto c = composition();
    const size_t n = c ? c->images().size() : 0;
    Point inWindow = screenPoint;
    if (auto *host = hostView()) {
        const Point origin = host->originOnScreen();
        inWindow = Point(screenPoint.x - origin.x, screenPoint.y - origin.y);
    }
    const Point local = convertPointFromView(inWindow, nullptr);
    const double x = local.x + visibleContentRect().x();
    const double D = documentWidth(n, frame().width());
    const double start = D - contentWidth(n) + kMargin;
    // Two and a half advances past the first tile's left edge give slot 2; a point left of that
    // edge gives 0 instead of a negative number.
    const double index = std::max(0.0, std::trunc((x - start) / kTileAdvance));
    return std::min(size_t(index), n);
}

void PMComposeAttachmentList::draggedUploadImage(const std::shared_ptr<PliroUploadImage> &image,
                                                 Point screenPoint) {
    auto c = composition();
    auto w = composeWindow();
    if (!c || !image) return;
    // Without a window there is no outside, so the point counts as inside.
    const bool inside = !w || w->frame().contains(screenPoint);
    if (!inside) {
        // Outside the window only the cursor flag changes; the images keep their order.
        disappearingCursor_ = true;
        return;
    }
    disappearingCursor_ = false;
    const auto &images = c->images();
    const auto it = std::find(images.begin(), images.end(), image);
    // Past this check the list holds at least one image, so size() - 1 below cannot wrap around.
    if (it == images.end()) return;
    const size_t current = size_t(it - images.begin());
    // An index past the end means "last".
    const size_t index = std::min(imageIndexWithScreenPoint(screenPoint), images.size() - 1);
    // Moves within the tile's own slot stop here, which spares a reload for each small step of the
    // pointer.
    if (index == current) return;
    c->moveUploadImage(image, index);
    reload();
}

void PMComposeAttachmentList::scrollCurrentImageToVisible() {
    auto tile = existAttachmentViewWithImage(selectedImage().get());
    if (!tile) return;
    const Rect visible = visibleContentRect();
    const Rect f = tile->frame();
    // A tile with at least 10 points to spare on both sides is left where it is.
    if (f.minX() >= visible.minX() + 10 && f.maxX() <= visible.maxX() - 10) return;
    const double D = contentSize().width;
    double x;
    // With 100 to 400 visible, a tile at 60 to 120 scrolls to 50, and one at 380 to 440 scrolls to
    // 150. The limits keep the view from passing either end of the document.
    if (f.minX() < visible.minX() + 10)
        x = std::max(0.0, f.minX() - 10);
    else
        x = std::min(f.maxX() + 10 - visible.width(), D - visible.width());
    setContentOffset(Point(-x, contentOffset().y), true, kDefaultAnimationLength);
}

bool PMComposeAttachmentList::handleKey(const toolkit::Event &e) {
    switch (e.keyCode()) {
    case kSpace:
        previewImage(selectedImage());
        return true;
    case kBackspace:
    case kForwardDelete:
        removeImage(selectedImage());
        // removeImage() does not choose a new selection itself, so that happens here; with no
        // images left the selection is cleared.
        setSelectedImageIndex(kNotFound - 1);
        return true;
    case kLeft:
        setSelectedImageIndex(selectedImageIndex() - 1);
        return true;
    case kRight: {
        const int64_t index = selectedImageIndex();
        // Without a selection there is no next image. At the last one the clamp in
        // setSelectedImageIndex() keeps it selected.
        if (index != kNotFound) setSelectedImageIndex(index + 1);
        return true;
    }
    default:
        return false;
    }
}

void PMComposeAttachmentList::keyDown(const toolkit::Event &e) {
    if (!handleKey(e)) toolkit::ScrollView::keyDown(e);
}

bool PMComposeAttachmentList::performKeyEquivalent(const toolkit::Event &e) {
    // The focus check keeps Space or Backspace typed in another view from previewing or deleting
    // an image.
    if (isFirstResponder() && handleKey(e)) return true;
    return toolkit::ScrollView::performKeyEquivalent(e);
}

bool PMComposeAttachmentList::becomeFirstResponder() {
    return selectedImage() != nullptr;
}

bool PMComposeAttachmentList::resignFirstResponder() {
    if (selectedImage()) {
        // Reset directly, since setSelectedImage() could ask the host for another focus change in
        // the middle of this one.
        selectedImage_.reset();
        reload();
    }
    return true;
}

bool PMComposeAttachmentList::canSendImage() const {
    auto w = composeWindow();
    auto c = w ? w->controller() : nullptr;
    return c && c->canSendImage();
}

Qt::DropAction PMComposeAttachmentList::draggingEntered(const toolkit::DraggingInfo &info) {
    if (!canSendImage() || !(info.possibleActions & Qt::CopyAction) ||
        !KQPasteboardImageReader::canReadImages(info.data))
        return Qt::IgnoreAction;
    return Qt::CopyAction;
}

bool PMComposeAttachmentList::performDragOperation(const toolkit::DraggingInfo &info) {
    // Checked again at the drop, because the answer may have changed since the drag entered.
    if (!canSendImage()) return false;
    auto w = composeWindow();
    auto controller = w ? w->controller() : nullptr;
    if (!controller) return false;
    // Held weakly by the callback, which reports false for a picture once the controller is gone.
    std::weak_ptr<KQComposeWindowController> weak = controller;
    return KQPasteboardImageReader::forEachImageData(info.data, [weak](const QByteArray &data) {
        auto c = weak.lock();
        return c && c->addImageDataToUpload(data);
    });
}

std::shared_ptr<toolkit::DraggingDestination> PMComposeAttachmentList::tileDragDestination() {
    // Made on first request and then reused for later drags.
    if (!tileDestination_) tileDestination_ = std::make_shared<TileDragDestination>(*this);
    return tileDestination_;
}
