/*
 * Answers picture look-ups straight from the disk cache and starts avatar downloads. A look-up
 * finds a picture only under the same URL and styler key it was stored with, so the avatar
 * download and the avatar look-up both pass kAvatarStyleKey.
 */
#include "WebImageAdditions.h"

#include "KQWebLargeImageManager.h"
#include "PUIImageStyles.h"

namespace {

QImage cached(const KQWebImageManagerRef &manager, const QString &url, const QString &stylerKey) {
    const QUrl parsed = KQWebImageManager::URLFromString(url);
    // An empty URL gives a null QImage before a manager's cache is touched.
    if (parsed.isEmpty()) return {};
    return manager->imageCache()->imageFromDiskCache(manager->cacheKeyForURL(parsed, stylerKey));
}

} // namespace

QImage WebImageAdditions::cachedWebImageForURL(const QString &url) {
    return cached(KQWebImageManager::sharedManager(), url, QString());
}

QImage WebImageAdditions::cachedAvatarForURL(const QString &url) {
    return cached(KQWebImageManager::sharedManager(), url,
                  QString::fromLatin1(PUIImageStyles::kAvatarStyleKey));
}

QImage WebImageAdditions::cachedThumbnailForURL(const QString &url) {
    return cached(KQWebImageManager::sharedManager(), url,
                  QString::fromLatin1(PUIImageStyles::kThumbStyleKey));
}

// Plain pictures also use an empty styler key; what differs here is the manager, and with it the
// cache that is read.
QImage WebImageAdditions::cachedLargeWebImageForURL(const QString &url) {
    return cached(KQWebLargeImageManager::sharedManager(), url, QString());
}

KQWebImageManager::Styler WebImageAdditions::avatarStyler(double scale) {
    // The scale is captured by value, so the styler can outlive this call. A failed styling comes
    // back as a null QImage.
    return [scale](const QImage &picture) {
        toolkit::ImageRef styled = PUIImageStyles::macAvatarFromImage(toolkit::Image(picture, 1.0), scale);
        return styled ? styled->qimage() : QImage();
    };
}

KQWebImageCombinedOperationRef
WebImageAdditions::downloadAvatarWithURL(const QString &url, double scale,
                                         KQWebImageManager::Completion completion) {
    return KQWebImageManager::sharedManager()->downloadWithURL(
        KQWebImageManager::URLFromString(url), KQWebImageRetryFailed, nullptr, avatarStyler(scale),
        QString::fromLatin1(PUIImageStyles::kAvatarStyleKey), std::move(completion));
}
