/*
 * Shows one picture's thumbnail and passes mouse presses and releases to its superview before
 * handling them itself. A release also leaves its position and click count behind for the grid to
 * read when the tile's action runs.
 */
#include "KQThumbPicView.h"

#include "DrawingContext.h"
#include "PUIImageStyles.h"
#include "PliroPicture.h"

KQThumbPicView::KQThumbPicView(const foundation::Rect &frame) : KQWebImageView(frame) {}

KQThumbPicView::~KQThumbPicView() = default;

// Compares pointers, so an equal picture in another object loads again. A null picture loads an
// empty URL.
void KQThumbPicView::setPicture(const std::shared_ptr<PliroPicture> &picture) {
    if (picture == picture_) return;
    picture_ = picture;
    setImageWithURL(QUrl(picture ? picture->thumbnailImage() : QString()), ThumbStyle);
}

// The static is filled once by the lambda and shared by every tile; the grey fallback goes through
// the same thumbnail styling as the named image.
toolkit::ImageRef KQThumbPicView::defalutPlaceholder() {
    static const toolkit::ImageRef placeholder = [] {
        QImage source;
        if (auto named = toolkit::Image::named(QStringLiteral("status_cell_thumbnail_empty")))
            source = named->qimage();
        if (source.isNull()) {
            // A neutral grey tile when the program has no picture of that name.
            source = QImage(128, 128, QImage::Format_ARGB32_Premultiplied);
            source.fill(QColor(226, 226, 226));
        }
        return PUIImageStyles::macThumbFromNSImage(source);
    }();
    return placeholder;
}

void KQThumbPicView::mouseDown(const toolkit::Event &e) {
    if (auto grid = superview()) grid->mouseDown(e);
    KQWebImageView::mouseDown(e);
}

// Both values are stored before anything is forwarded, because the grid's imageViewTouchUp reads
// them.
void KQThumbPicView::mouseUp(const toolkit::Event &e) {
    lastMouseUpPoint_ = localPoint(e);
    lastEventClickCount_ = e.clickCount();
    if (auto grid = superview()) grid->mouseUp(e);
    KQWebImageView::mouseUp(e);
}

void KQThumbPicView::mouseEntered(const toolkit::Event &e) {
    setAlpha(0.8);
    KQWebImageView::mouseEntered(e);
}

void KQThumbPicView::mouseExited(const toolkit::Event &e) {
    setAlpha(1.0);
    KQWebImageView::mouseExited(e);
}
