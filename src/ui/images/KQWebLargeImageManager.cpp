/*
 * Builds the one manager on first use and keeps it through a heap pointer that is not deleted, so
 * no destructor runs for it at exit.
 */
#include "KQWebLargeImageManager.h"

#include "KQLargeImageCache.h"

std::shared_ptr<KQWebLargeImageManager> KQWebLargeImageManager::sharedManager() {
    static auto *shared =
        new std::shared_ptr<KQWebLargeImageManager>(KQWebImageManager::create<KQWebLargeImageManager>());
    return *shared;
}

pictures::ImageCacheRef KQWebLargeImageManager::createCache() {
    return KQLargeImageCache::sharedImageCache();
}

pictures::ImageDownloaderRef KQWebLargeImageManager::createDownloader() {
    return KQWebImageManager::sharedManager()->imageDownloader();
}
