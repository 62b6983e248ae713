#pragma once

// Fills the large-image cache ahead of time: one download at a time, highest
// priority first (newest first among equals), only while the shared
// downloader has nothing else to do. All list work is on the main thread.

#include "KQWebImageManager.h"
#include "KQWebImagePrefetchItem.h"
#include "NotificationCenter.h"
#include "Object.h"

#include <deque>
#include <memory>
#include <vector>

class KQWebImagePrefetcher : public foundation::Object {
public:
    // The one instance, over the shared KQWebLargeImageManager; never released.
    static std::shared_ptr<KQWebImagePrefetcher> defaultPrefetcher();
    // A prefetcher over `manager` (the shared large-image manager when null),
    // registered for the downloader's did-finish notification.
    static std::shared_ptr<KQWebImagePrefetcher> create(KQWebImageManagerRef manager = nullptr);

    explicit KQWebImagePrefetcher(KQWebImageManagerRef manager);
    ~KQWebImagePrefetcher() override;

    void prefetchImageWithURL(const QString &imageURL) { prefetchImageWithURL(imageURL, 1); }
    void prefetchImageWithURL(const QString &imageURL, int64_t priority);
    void addPrefetchItem(const KQWebImagePrefetchItemRef &item);
    // Starts the next download when the list has one and the downloader is idle.
    void prefetch();
    void imageDownloaderDidFinishDownload(const foundation::Notification &notification);

    const KQWebImageManagerRef &manager() const { return manager_; }
    const std::deque<KQWebImagePrefetchItemRef> &prefetchItems() const { return prefetchItems_; }
    void setPrefetchItems(const std::vector<KQWebImagePrefetchItemRef> &items) {
        prefetchItems_.assign(items.begin(), items.end());
    }

private:
    void registerForNotifications();
    std::weak_ptr<KQWebImagePrefetcher> weakSelf();

    KQWebImageManagerRef manager_;
    // Taken from the front one at a time: a deque keeps that constant however long the list.
    std::deque<KQWebImagePrefetchItemRef> prefetchItems_;
    // The prefetch request under way, until its completion.
    bool waiting_ = false;
    uint64_t ticket_ = 0;
    KQWebImageCombinedOperationRef inFlight_;
    foundation::ObserverToken finishObserver_;
};

using KQWebImagePrefetcherRef = std::shared_ptr<KQWebImagePrefetcher>;
