#include "KQWebImageView.h"

#include "Layer.h"
#include "PUIImageStyles.h"
#include "WebImageAdditions.h"

namespace {

// A toolkit picture of a decoded one, keeping the scale the style drew it at.
toolkit::ImageRef toolkitImage(const QImage &picture) {
    if (picture.isNull()) return nullptr;
    const double scale = picture.devicePixelRatio() > 0 ? picture.devicePixelRatio() : 1.0;
    return std::make_shared<toolkit::Image>(picture, scale);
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
                            if (!styled) return QImage();
                            QImage out = styled->qimage();
                            out.setDevicePixelRatio(styled->scale());
                            return out;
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
    setImage(defalutPlaceholder());
    if (url.isEmpty()) return;

    loaded_ = false;
    // The completion keeps the view alive until it has run.
    auto self = std::static_pointer_cast<KQWebImageView>(shared_from_this());
    auto operation = imageManager()->downloadWithURL(
        url, KQWebImageRetryFailed, nullptr, std::move(styler), stylerKey,
        [self, url](const QImage &picture, const foundation::ErrorRef &, pictures::CacheType type, bool) {
            if (url != self->imageURL_) return;
            // A download for a cancelled load is dropped; a cache answer may come
            // before the operation was stored, so it skips this test.
            if (type == pictures::CacheType::None && !self->imageOperation_) return;
            self->imageOperation_ = nullptr;
            if (picture.isNull()) return;
            self->setImage(toolkitImage(picture));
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
        setImage(toolkitImage(cached));
    } else {
        loaded_ = false;
        setImage(defalutPlaceholder());
    }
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
