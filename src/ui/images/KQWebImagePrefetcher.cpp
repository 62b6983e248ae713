#include "KQWebImagePrefetcher.h"

#include "Dispatch.h"
#include "KQWebLargeImageManager.h"
#include "Log.h"

std::shared_ptr<KQWebImagePrefetcher> KQWebImagePrefetcher::defaultPrefetcher() {
    static auto *shared = new std::shared_ptr<KQWebImagePrefetcher>(create());
    return *shared;
}

std::shared_ptr<KQWebImagePrefetcher> KQWebImagePrefetcher::create(KQWebImageManagerRef manager) {
    auto prefetcher = std::make_shared<KQWebImagePrefetcher>(
        manager ? std::move(manager) : KQWebImageManagerRef(KQWebLargeImageManager::sharedManager()));
    prefetcher->registerForNotifications();
    return prefetcher;
}

KQWebImagePrefetcher::KQWebImagePrefetcher(KQWebImageManagerRef manager) : manager_(std::move(manager)) {}

KQWebImagePrefetcher::~KQWebImagePrefetcher() = default;

std::weak_ptr<KQWebImagePrefetcher> KQWebImagePrefetcher::weakSelf() {
    return std::static_pointer_cast<KQWebImagePrefetcher>(shared_from_this());
}

void KQWebImagePrefetcher::registerForNotifications() {
    auto weak = weakSelf();
    // From any sender: the handler compares it with our loader's downloader.
    finishObserver_ = foundation::NotificationCenter::defaultCenter().addObserver(
        KQWebImageDownloaderDidFinishDownloadNotification, nullptr,
        [weak](const foundation::Notification &n) {
            if (auto self = weak.lock()) self->imageDownloaderDidFinishDownload(n);
        });
}

void KQWebImagePrefetcher::prefetchImageWithURL(const QString &imageURL, int64_t priority) {
    addPrefetchItem(KQWebImagePrefetchItem::itemWithImageURL(imageURL, priority));
}

void KQWebImagePrefetcher::addPrefetchItem(const KQWebImagePrefetchItemRef &item) {
    if (!item) return;
    std::erase_if(prefetchItems_,
                  [&](const KQWebImagePrefetchItemRef &queued) { return queued->isEqual(*item); });
    auto at = std::find_if(
        prefetchItems_.begin(), prefetchItems_.end(),
        [&](const KQWebImagePrefetchItemRef &queued) { return queued->priority() <= item->priority(); });
    prefetchItems_.insert(at, item);
    auto weak = weakSelf();
    foundation::dispatch::mainAsync([weak] {
        if (auto self = weak.lock()) self->prefetch();
    });
}

void KQWebImagePrefetcher::prefetch() {
    if (prefetchItems_.empty()) return;
    // Busy: the downloader's notification wakes us when it is idle again.
    if (manager_->imageDownloader()->downloading()) return;
    // One at a time: a request still reading the disk has not reached the
    // downloader, so the busy test alone would let a second one start.
    if (waiting_ && !(inFlight_ && inFlight_->isCancelled())) return;

    foundation::log(
        QStringLiteral("Download Queue Empty Now, %1 items to prefetch").arg(prefetchItems_.size()));
    KQWebImagePrefetchItemRef item = prefetchItems_.front();
    prefetchItems_.pop_front();
    auto weak = weakSelf();
    const uint64_t ticket = ++ticket_;
    waiting_ = true;
    inFlight_ = nullptr;
    auto operation = manager_->downloadWithURL(
        KQWebImageManager::URLFromString(item->imageURL()), KQWebImageRetryFailed, nullptr,
        [weak, ticket](const QImage &, const foundation::ErrorRef &, pictures::CacheType, bool) {
            auto self = weak.lock();
            if (!self) return;
            if (self->ticket_ == ticket) {
                self->waiting_ = false;
                self->inFlight_ = nullptr;
            }
            // A bad URL or a memory hit answers inside the request: taking the next
            // item here would recurse once per such item, so it waits for a later turn.
            foundation::dispatch::mainAsync([weak] {
                if (auto again = weak.lock()) again->prefetch();
            });
        });
    // A request answered at once has already moved on.
    if (ticket_ == ticket && waiting_) inFlight_ = std::move(operation);
}

void KQWebImagePrefetcher::imageDownloaderDidFinishDownload(const foundation::Notification &notification) {
    if (notification.object != std::static_pointer_cast<foundation::Object>(manager_->imageDownloader()))
        return;
    auto weak = weakSelf();
    foundation::dispatch::mainAsync([weak] {
        if (auto self = weak.lock()) self->prefetch();
    });
}
