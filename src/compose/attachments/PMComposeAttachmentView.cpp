/*
 * A tile draws one picture of the strip and turns mouse events into selection, a drag or removal
 * through its list. setImage brings in the thumbnail and the spinner; after that upload
 * notifications start or stop the spinner, while the badge is worked out again at every draw. A
 * drag runs through mouseDown, mouseDragged, beginDrag, QDrag::exec and endDrag, with pressPoint_
 * and dragging_ carrying the gesture from one event to the next. The tile is hidden while exec
 * runs, and a drop nobody accepts ends with the list removing the picture.
 */
#include "PMComposeAttachmentView.h"

#include "DrawingContext.h"
#include "HostView.h"
#include "KQComposeWindow.h"
#include "PMComposeAttachmentArtwork.h"
#include "PMComposeAttachmentList.h"
#include "PMDisappearingItemEffect.h"
#include "Path.h"
#include "PliroUploadImage.h"
#include "QtGeometry.h"
#include "Spinner.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QPainter>

#include <cmath>

using foundation::Point;
using foundation::Rect;

PMComposeAttachmentView::PMComposeAttachmentView(const Rect &frame) : toolkit::View(frame) {
    setBackgroundColor(Qt::transparent);
    setOpaque(false);
    auto &center = foundation::NotificationCenter::defaultCenter();
    // The handler holds a bare this, so the registrations must end with the tile; that is why
    // their tokens are members. No sender is named, because setImage can change the picture later.
    auto handler = [this](const foundation::Notification &n) { uploadStateChanged(n); };
    started_ = center.addObserver(PliroUploadImageDidStartUploadNotification, nullptr, handler);
    failed_ = center.addObserver(PliroUploadImageDidFailedToUploadNotification, nullptr, handler);
    finished_ = center.addObserver(PliroUploadImageDidFinishUploadNotification, nullptr, handler);
}

PMComposeAttachmentView::~PMComposeAttachmentView() = default;

void PMComposeAttachmentView::uploadStateChanged(const foundation::Notification &n) {
    // Notices arrive for the pictures of other tiles too; only the same object counts.
    if (!image_ || n.object.get() != image_.get()) return;
    // A failed upload stops the spinner too: its badge says it is over.
    if (n.name == PliroUploadImageDidStartUploadNotification)
        startLoading();
    else
        stopLoading();
    // The badge depends on the picture's state at drawing time, so a change of state needs a
    // redraw.
    setNeedsDisplay();
}

void PMComposeAttachmentView::setImage(const std::shared_ptr<PliroUploadImage> &image) {
    // This comes before the early return below, so even a null picture gets a spinner. In a 44 pt
    // tile it spans x 30 to 42.
    if (!loadingIndicator_) {
        // Made here, not in the constructor: adding a subview needs the tile's owner.
        loadingIndicator_ = std::make_shared<toolkit::Spinner>(Rect(bounds().width() - 14, 2, 12, 12));
        loadingIndicator_->setHidesWhenStopped(true);
        loadingIndicator_->setHidden(true);
        addSubview(loadingIndicator_);
    }
    // The same picture again costs no second decoding.
    if (image == image_) return;
    image_ = image;
    // Shorter side 80 pt, drawn at half size: a 40 pt square of the picture's middle.
    auto picture = image ? toolkit::Image::fromData(image->imageData()) : nullptr;
    // Data that can't be decoded leaves no thumbnail: the tile then draws plain white.
    displayImage_ = picture && !picture->isNull() ? picture->thumbnail(80) : nullptr;
    setNeedsDisplay();
    std::weak_ptr<PMComposeAttachmentView> weak =
        std::static_pointer_cast<PMComposeAttachmentView>(sharedView());
    // The block reads image_ when it runs, so after two quick calls both blocks follow the newer
    // picture. The weak pointer lets the tile go in the meantime.
    foundation::dispatch::mainAsync([weak] {
        auto self = weak.lock();
        if (!self) return;
        if (self->image_ && self->image_->uploading())
            self->startLoading();
        else
            self->stopLoading();
    });
}

void PMComposeAttachmentView::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    setNeedsDisplay();
}

void PMComposeAttachmentView::startLoading() {
    if (!loadingIndicator_) return;
    loadingIndicator_->setHidden(false);
    loadingIndicator_->startAnimating();
}

void PMComposeAttachmentView::stopLoading() {
    if (!loadingIndicator_) return;
    loadingIndicator_->stopAnimating();
    loadingIndicator_->setHidden(true);
}

QString PMComposeAttachmentView::stateIconName() const {
    if (!image_) return QString();
    // A running upload is tested first, so a retry shows as loading even if an earlier error is
    // still set.
    if (image_->uploading()) return QStringLiteral("compose_image_loading.png");
    if (image_->uploaded()) return QStringLiteral("compose_image_success.png");
    if (image_->uploadError()) return QStringLiteral("compose_image_failed.png");
    return QString();
}

void PMComposeAttachmentView::drawRect(const Rect &) {
    // The whole bounds are passed, not the dirty rectangle, since the layout is computed from the
    // rectangle given.
    drawRectDrawsIndicators(bounds(), true);
}

void PMComposeAttachmentView::drawRectDrawsIndicators(const Rect &rect, bool indicators) {
    auto *ctx = toolkit::DrawingContext::current();
    if (!ctx) return;
    // A 44 pt tile leaves a 40 pt square, which the thumbnail's halved shorter side just fills.
    const Rect inner(rect.x() + 2, rect.y() + 2, rect.width() - 4, rect.height() - 4);
    const auto shape = toolkit::Path::roundedRect(inner, 5);
    ctx->save();
    ctx->clipToPath(shape);
    ctx->fillRect(inner, Qt::white);
    if (displayImage_) {
        const foundation::Size s(displayImage_->size().width / 2, displayImage_->size().height / 2);
        // A 106 x 80 thumbnail draws at 53 x 40: x is 22 − 26.5 = −4.5, rounded to −5, and y is 2.
        // The clip cuts the overhang.
        const Point origin(std::round(inner.midX() - s.width / 2), std::round(inner.midY() - s.height / 2));
        ctx->drawImage(*displayImage_, Rect(origin, s));
    }
    // The clip must end before the border is stroked, or the outer half of the line would be lost.
    ctx->restore();
    ctx->save();
    ctx->setStrokeColor(QColor(0, 0, 0, 51));
    ctx->setLineWidth(1);
    ctx->strokePath(shape);
    if (selected_) {
        QColor blue(0, 122, 255);
        blue.setAlphaF(0.3f);
        ctx->setFillColor(blue);
        ctx->fillPath(shape);
    }
    ctx->restore();
    if (!indicators) return;
    const QString name = stateIconName();
    if (name.isEmpty()) return;
    if (auto icon = PMComposeAttachmentArtwork::image(name)) {
        const foundation::Size s = icon->size();
        ctx->drawImage(*icon, Rect(bounds().width() - s.width, 0, s.width, s.height));
    }
}

// The tile is first drawn at full strength and then painted once at reduced opacity, so the white
// ground, picture and veil fade as one layer and don't show through each other.
QImage PMComposeAttachmentView::dragPicture(double scale) const {
    auto *self = const_cast<PMComposeAttachmentView *>(this);
    const bool indicators = !(image_ && image_->uploading());
    auto tile = toolkit::Image::draw(bounds().size, scale,
                                     [self, indicators](toolkit::DrawingContext &ctx, const Rect &r) {
                                         toolkit::DrawingContext::Scope scope(ctx);
                                         self->drawRectDrawsIndicators(r, indicators);
                                     });
    QImage out(tile->qimage().size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels until it is filled.
    out.fill(Qt::transparent);
    out.setDevicePixelRatio(scale);
    QPainter p(&out);
    p.setOpacity(kDragOpacity);
    p.drawImage(QPointF(0, 0), tile->qimage());
    return out;
}

void PMComposeAttachmentView::mouseDown(const toolkit::Event &e) {
    toolkit::View::mouseDown(e);
    pressPoint_ = localPoint(e);
    dragging_ = false;
    if (auto list = attachmentList()) list->setSelectedImage(image_);
}

// Must be paired with endDrag, which clears the dragged picture and either shows the tile again or
// removes its picture. The data is only a marker; the picture itself is handed over through the
// list.
std::unique_ptr<QMimeData> PMComposeAttachmentView::beginDrag() {
    viewDidDrag_ = true;
    auto data = std::make_unique<QMimeData>();
    data->setData(PMComposeAttachmentList::kTileDragMimeType, QByteArrayLiteral("image"));
    setHidden(true);
    if (auto list = attachmentList()) list->setDraggedImage(image_);
    return data;
}

void PMComposeAttachmentView::endDrag(bool accepted, Point screenPoint) {
    auto list = attachmentList();
    if (list) list->setDraggedImage(nullptr);
    if (accepted) {
        setHidden(false);
        return;
    }
    // Nobody took it: the pointer let go outside the window.
    auto image = image_;
    // Without a thumbnail there is no fade, but the picture is still removed.
    if (displayImage_) {
        const foundation::Size half(displayImage_->size().width / 2, displayImage_->size().height / 2);
        // Redrawn at half size because the effect takes its window size from the picture: 120 x 80
        // becomes 60 x 40.
        auto fading = toolkit::Image::draw(half, 2, [this, half](toolkit::DrawingContext &ctx, const Rect &) {
            ctx.drawImage(*displayImage_, Rect(Point(0, 0), half));
        });
        PMDisappearingItemEffect::play(fading, screenPoint);
    }
    // Comes last, with a local reference to the picture, because the removal may take this tile
    // with it.
    if (list) list->removeImage(image);
}

void PMComposeAttachmentView::mouseDragged(const toolkit::Event &e) {
    toolkit::View::mouseDragged(e);
    if (!pressPoint_ || dragging_) return;
    const Point p = localPoint(e);
    // With a start distance of 10, a move of 6 and 8 measures exactly 10 and starts the drag.
    if (std::hypot(p.x - pressPoint_->x, p.y - pressPoint_->y) < QApplication::startDragDistance()) return;
    auto *host = hostView();
    if (!host) return;
    // Set before exec, whose event loop could otherwise deliver a move that starts a second drag.
    dragging_ = true;
    const double scale = host->devicePixelRatioF();
    auto *drag = new QDrag(host); // Qt owns it once started
    // The hot spot below counts from the top while the press point counts from the bottom: y 10 in
    // a 44 pt tile becomes 34.
    drag->setPixmap(QPixmap::fromImage(dragPicture(scale)));
    // The picture stays where the tile was under the pointer.
    drag->setHotSpot(QPoint(int(pressPoint_->x), int(bounds().height() - pressPoint_->y)));
    // This cursor shows where no target accepts the drag, the same case in which endDrag removes
    // the picture.
    if (auto puff = PMComposeAttachmentArtwork::image(QStringLiteral("compose_drag_puff"))) {
        QPixmap cursor = QPixmap::fromImage(puff->qimage());
        cursor.setDevicePixelRatio(puff->scale());
        drag->setDragCursor(cursor, Qt::IgnoreAction);
    }
    drag->setMimeData(beginDrag().release());
    // The tile can be destroyed while exec runs, so afterwards members are reached only through
    // the locked pointer.
    std::weak_ptr<PMComposeAttachmentView> weak =
        std::static_pointer_cast<PMComposeAttachmentView>(sharedView());
    const Qt::DropAction result = drag->exec(Qt::MoveAction, Qt::MoveAction);
    auto self = weak.lock();
    if (!self) return;
    self->dragging_ = false;
    self->pressPoint_.reset();
    self->endDrag(result == Qt::MoveAction, toolkit::QtGeometry::screenPointFromQt(QPointF(QCursor::pos())));
}

void PMComposeAttachmentView::mouseUp(const toolkit::Event &e) {
    toolkit::View::mouseUp(e);
    pressPoint_.reset();
    dragging_ = false;
    setHidden(false);
}
