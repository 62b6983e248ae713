#include "KQWebImageView.h"

#include "Layer.h"
#include "PUIImageStyles.h"
#include "WebImageAdditions.h"

namespace {

// A toolkit picture of a decoded or cached one. Avatars and plain pictures are
// at scale 1; a thumbnail's scale follows from its fixed side, because the disk
// cache keeps only its pixels.
toolkit::ImageRef toolkitImage(const QImage &picture, const QString &stylerKey) {
    if (picture.isNull()) return nullptr;
    if (stylerKey == QLatin1String(PUIImageStyles::kThumbStyleKey))
        return PUIImageStyles::thumbFromPixels(picture);
    return std::make_shared<toolkit::Image>(picture, 1.0);
}

} // namespace

KQWebImageView::KQWebImageView(const foundation::Rect &frame) : toolkit::Control(frame) {}

KQWebImageView::~KQWebImageView() {
    if (imageOperation_) imageOperation_->cancel();
}

KQWebImageManagerRef KQWebImageView::imageManager() const {
    return KQWebImageManager::sharedManager();
}

toolkit::ImageRef KQWebImageView::defalutPlaceholder() {
    return nullptr;
}

void KQWebImageView::setImageWithURL(const QUrl &url) {
    setImageWithURL(url, toolkit::ImageRef());
}

void KQWebImageView::setImageWithURL(const QUrl &url, const toolkit::ImageRef &) {
    setImageWithURL(url, QString(), nullptr);
}

void KQWebImageView::setImageWithURL(const QUrl &url, int drawingStyle) {
    switch (drawingStyle) {
    case AvatarStyle: {
        // The scale is the layer's when the request is made, not when styling runs.
        const double scale = layer().contentsScale() > 0 ? layer().contentsScale() : 1.0;
        setImageWithURL(url, QString::fromLatin1(PUIImageStyles::kAvatarStyleKey),
                        WebImageAdditions::avatarStyler(scale));
        return;
    }
    case ThumbStyle: {
        const double scale = PUIImageStyles::mainScreenScale();
        setImageWithURL(url, QString::fromLatin1(PUIImageStyles::kThumbStyleKey),
                        [scale](const QImage &picture) {
                            toolkit::ImageRef styled = PUIImageStyles::macThumbFromNSImage(picture, scale);
                            return styled ? styled->qimage() : QImage();
                        });
        return;
    }
    default:
        setImageWithURL(url);
    }
}

void KQWebImageView::setImageWithURL(const QUrl &url, const QString &stylerKey,
                                     KQWebImageManager::Styler styler) {
    const bool same = !url.isEmpty() && url == imageURL_;
    if (same && (loaded_ || loading())) return;
    if (imageOperation_) cancelCurrentImageLoad();

    imageURL_ = url;
    stylerKey_ = stylerKey;
    styler_ = styler;
    setImage(defalutPlaceholder());
    if (url.isEmpty()) return;

    loaded_ = false;
    // The completion keeps the view alive until it has run.
    auto self = std::static_pointer_cast<KQWebImageView>(shared_from_this());
    const uint64_t request = ++request_;
    auto operation = imageManager()->downloadWithURL(
        url, KQWebImageRetryFailed, nullptr, std::move(styler), stylerKey,
        [self, url, request, stylerKey](const QImage &picture, const foundation::ErrorRef &,
                                        pictures::CacheType type, bool) {
            if (url != self->imageURL_) return;
            // The late answer of a cancelled request for the same URL must not
            // end the request that replaced it.
            if (request != self->request_) return;
            // A download for a cancelled load is dropped; a cache answer may come
            // before the operation was stored, so it skips this test.
            if (type == pictures::CacheType::None && !self->imageOperation_) return;
            self->imageOperation_ = nullptr;
            if (picture.isNull()) return;
            self->setImage(toolkitImage(picture, stylerKey));
            self->loaded_ = true;
        });
    imageOperation_ = std::move(operation);
}

void KQWebImageView::setImageFromCacheWithURL(const QUrl &url, const QString &stylerKey) {
    imageURL_ = QUrl();
    if (url.isEmpty()) {
        setImage(nullptr);
        return;
    }
    imageURL_ = url;
    KQWebImageManagerRef manager = imageManager();
    const QImage cached = manager->imageCache()->imageFromDiskCache(manager->cacheKeyForURL(url, stylerKey));
    if (!cached.isNull()) {
        loaded_ = true;
        setImage(toolkitImage(cached, stylerKey));
    } else {
        loaded_ = false;
        setImage(defalutPlaceholder());
    }
}

void KQWebImageView::resumeImageLoad() {
    if (imageURL_.isEmpty() || loaded_ || loading()) return;
    setImageWithURL(imageURL_, stylerKey_, styler_);
}

void KQWebImageView::cancelCurrentImageLoad() {
    if (!imageOperation_) return;
    KQWebImageCombinedOperationRef operation = std::move(imageOperation_);
    imageOperation_ = nullptr;
    operation->cancel();
}

void KQWebImageView::setImage(const toolkit::ImageRef &image) {
    if (image == image_) return;
    image_ = image;
    layer().setContents(image_);
}

void KQWebImageView::displayLayer(toolkit::Layer &layer) {
    // The picture is the contents; nothing is drawn over it.
    layer.setContents(image_);
}
