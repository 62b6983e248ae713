/*
 * Sets up a picture cache under one fixed namespace, with storage in memory switched off by both
 * constructors that build the base; another such constructor must do the same.
 */
#include "KQLargeImageCache.h"

std::shared_ptr<KQLargeImageCache> KQLargeImageCache::sharedImageCache() {
    static auto *shared = new std::shared_ptr<KQLargeImageCache>(std::make_shared<KQLargeImageCache>());
    return *shared;
}

KQLargeImageCache::KQLargeImageCache() : KQLargeImageCache(QString()) {}

KQLargeImageCache::KQLargeImageCache(const QString &)
    : pictures::ImageCache(QString::fromLatin1(kNamespace)) {
    setShouldCacheImagesInMemory(false);
}

KQLargeImageCache::KQLargeImageCache(InFolder, const QString &rootFolder)
    : pictures::ImageCache(QString::fromLatin1(kNamespace), rootFolder) {
    setShouldCacheImagesInMemory(false);
}

std::shared_ptr<KQLargeImageCache> KQLargeImageCache::createInFolder(const QString &rootFolder) {
    // make_shared cannot reach the private constructor, so the object is created with new here.
    return std::shared_ptr<KQLargeImageCache>(new KQLargeImageCache(InFolder{}, rootFolder));
}
