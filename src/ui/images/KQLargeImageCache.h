#pragma once

// The cache of full-size pictures: on disk only, forgotten after 36 hours.

#include "ImageCache.h"

#include <memory>

class KQLargeImageCache : public pictures::ImageCache {
public:
    static constexpr const char *kNamespace = "large-image";
    static constexpr double kMaxCacheAge = 129600;

    // The one instance, separate from the component's shared cache; never released.
    static std::shared_ptr<KQLargeImageCache> sharedImageCache();

    KQLargeImageCache();
    // The namespace argument is ignored: this cache is always "large-image".
    explicit KQLargeImageCache(const QString &ignoredNamespace);
    // A large-image cache whose folder lies under `rootFolder` (tests).
    static std::shared_ptr<KQLargeImageCache> createInFolder(const QString &rootFolder);

    double maxCacheAge() const override { return kMaxCacheAge; }

private:
    struct InFolder {};
    KQLargeImageCache(InFolder, const QString &rootFolder);
};
