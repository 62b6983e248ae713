#pragma once

// The loader of full-size pictures: the image manager over the large-image
// cache, sharing the one downloader of the shared image manager.

#include "KQWebImageManager.h"

class KQWebLargeImageManager : public KQWebImageManager {
public:
    // Its own single instance, not the shared KQWebImageManager.
    static std::shared_ptr<KQWebLargeImageManager> sharedManager();

    pictures::ImageCacheRef createCache() override;
    pictures::ImageDownloaderRef createDownloader() override;
};
