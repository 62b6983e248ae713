/*
 * Answers picture requests from the cache, and goes to the network when the cache has nothing or a
 * refresh is asked for. The public download calls all end in load, which hands the look-up a
 * closure that starts the download with a second closure; results reach the caller on the main
 * thread. The running list keeps each accepted operation alive, since those closures hold it
 * weakly, so every ending has to take it out. The running list, the failed URLs and the key filter
 * are each guarded by a mutex of their own.
 */
#include "KQWebImageManager.h"

#include "Dispatch.h"
#include "ImageDecoder.h"

#include <algorithm>

using foundation::ErrorRef;
using foundation::dispatch::isMainThread;
using pictures::CacheType;
using pictures::ImageDownloader;

const QString KQWebImageDownloaderDidFinishDownloadNotification =
    ImageDownloader::kDidFinishDownloadNotification;

// Begins with a space, which a fully encoded URL cannot contain, so a plain URL key never equals a
// styled one. A styler key "round" gives the URL followed by " @style:round".
const QString KQWebImageManager::kStylerKeySeparator = QStringLiteral(" @style:");

namespace {

// Directly on the main thread; from elsewhere the result is queued there, so no
// background thread ever holds the main thread up or waits for it.
void onMain(std::function<void()> call) {
    if (isMainThread())
        call();
    else
        foundation::dispatch::mainAsync(std::move(call));
}

using pictures::AnimatedImageRepresentation;
using pictures::AnimatedImageRepresentationRef;

void deliver(const KQWebImageManager::AnimatedCompletion &completed, const QImage &image,
             const ErrorRef &error, CacheType type, bool finished,
             const AnimatedImageRepresentationRef &animation = nullptr) {
    // Calling an empty std::function would throw, so a request without a completion stops here.
    if (!completed) return;
    // Everything is captured by value, because a queued call runs after the caller's references
    // may be gone.
    onMain([completed, image, animation, error, type, finished] {
        completed(image, animation, error, type, finished);
    });
}

// A download result; when the request is cancelled before the result reaches
// the main thread the caller gets the empty finished answer instead.
void deliverDownload(const KQWebImageManager::AnimatedCompletion &completed,
                     const std::shared_ptr<KQWebImageCombinedOperation> &operation, const QImage &image,
                     const ErrorRef &error, bool finished,
                     const AnimatedImageRepresentationRef &animation = nullptr) {
    if (!completed) return;
    onMain([completed, operation, image, animation, error, finished] {
        // Asked inside the queued call rather than before it, so a cancel made while the result
        // waits for the main thread still counts. The finished flag is passed on unchanged.
        if (operation->isCancelled())
            completed(QImage(), nullptr, nullptr, CacheType::None, finished);
        else
            completed(image, animation, error, CacheType::None, finished);
    });
}

// Given both for a URL that cannot be used and for one refused because it failed before.
ErrorRef badURLError() {
    return foundation::Error::make(ImageDownloader::kErrorDomain, ImageDownloader::kErrorBadURL,
                                   QStringLiteral("bad URL"));
}

} // namespace

std::shared_ptr<KQWebImageManager> KQWebImageManager::sharedManager() {
    // The pointer is allocated and never freed, so the manager is still there for background work
    // while statics are being destroyed.
    static auto *shared = new std::shared_ptr<KQWebImageManager>(create<KQWebImageManager>());
    return *shared;
}

QUrl KQWebImageManager::URLFromString(const QString &string) {
    if (string.isEmpty()) return {};
    // Strict parsing turns a malformed string into an empty URL, which load answers with the bad
    // URL error instead of requesting a guess.
    QUrl url(string, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

void KQWebImageManager::init() {
    // load uses imageCache_ without a null test, so this must run before the first request.
    imageCache_ = createCache();
}

const pictures::ImageDownloaderRef &KQWebImageManager::imageDownloader() const {
    // The downloader is made on first use, and threads arriving together wait for the same one.
    // The cast is there because this getter is const and createDownloader is not.
    std::call_once(downloaderOnce_,
                   [this] { imageDownloader_ = const_cast<KQWebImageManager *>(this)->createDownloader(); });
    return imageDownloader_;
}

pictures::ImageCacheRef KQWebImageManager::createCache() {
    return pictures::ImageCache::sharedImageCache();
}

pictures::ImageDownloaderRef KQWebImageManager::createDownloader() {
    return pictures::ImageDownloader::sharedDownloader();
}

QString KQWebImageManager::cacheKeyForURL(const QUrl &url, const QString &stylerKey) const {
    // A filter decides the key alone, and the styler key does not enter it. The getter returns a
    // copy, so the filter runs outside the mutex and may itself replace the filter.
    if (CacheKeyFilter filter = cacheKeyFilter()) return filter(url);
    const QString plain = url.toString(QUrl::FullyEncoded);
    if (stylerKey.isEmpty()) return plain;
    return plain + kStylerKeySeparator + stylerKey;
}

bool KQWebImageManager::diskImageExistsForURL(const QUrl &url) const {
    return imageCache_->diskImageExists(cacheKeyForURL(url));
}

KQWebImageCombinedOperationRef KQWebImageManager::downloadWithURL(const QUrl &url, unsigned options,
                                                                  Progress progress, Completion completed) {
    return downloadWithURL(url, nullptr, options, std::move(progress), nullptr, QString(),
                           std::move(completed));
}

KQWebImageCombinedOperationRef KQWebImageManager::downloadWithURL(const QUrl &url,
                                                                  OperationClass operationClass,
                                                                  unsigned options, Progress progress,
                                                                  Completion completed) {
    return downloadWithURL(url, std::move(operationClass), options, std::move(progress), nullptr, QString(),
                           std::move(completed));
}

KQWebImageCombinedOperationRef KQWebImageManager::downloadWithURL(const QUrl &url, unsigned options,
                                                                  Progress progress, Styler styler,
                                                                  const QString &stylerKey,
                                                                  Completion completed) {
    return downloadWithURL(url, nullptr, options, std::move(progress), std::move(styler), stylerKey,
                           std::move(completed));
}

KQWebImageCombinedOperationRef KQWebImageManager::downloadWithURL(const QUrl &url,
                                                                  OperationClass operationClass,
                                                                  unsigned options, Progress progress,
                                                                  Styler styler, const QString &stylerKey,
                                                                  Completion completed) {
    // Stays empty when the caller gave no completion; a wrapper around an empty function would
    // pass the test in deliver and then throw.
    AnimatedCompletion plain;
    if (completed)
        plain = [completed = std::move(completed)](
                    const QImage &image, const AnimatedImageRepresentationRef &, const ErrorRef &error,
                    CacheType type, bool finished) { completed(image, error, type, finished); };
    return load(url, std::move(operationClass), options, std::move(progress), std::move(styler), stylerKey,
                false, std::move(plain));
}

KQWebImageCombinedOperationRef KQWebImageManager::downloadAnimatedWithURL(const QUrl &url, unsigned options,
                                                                          Progress progress,
                                                                          AnimatedCompletion completed) {
    return load(url, nullptr, options, std::move(progress), nullptr, QString(), true, std::move(completed));
}

KQWebImageCombinedOperationRef KQWebImageManager::load(const QUrl &url, OperationClass operationClass,
                                                       unsigned options, Progress progress, Styler styler,
                                                       const QString &stylerKey, bool wantsAnimation,
                                                       AnimatedCompletion completed) {
    auto operation = std::make_shared<KQWebImageCombinedOperation>();
    // The operation comes to hold the cancel closure and the look-up, so strong references from
    // their closures back to it would form a cycle.
    std::weak_ptr<KQWebImageCombinedOperation> weakOperation = operation;

    const bool noURL = url.isEmpty() || !url.isValid();
    // Such a request never enters the running list. On the main thread the completion runs before
    // this method returns, so the caller does not have the operation yet; the returned one is
    // never null and cancelling it does nothing more.
    if (noURL || (hasFailed(url) && !(options & KQWebImageRetryFailed))) {
        deliver(completed, QImage(), badURLError(), CacheType::None, true);
        return operation;
    }

    // Listed before the look-up starts: if the answer came first, its removal would find nothing
    // and the operation would stay listed.
    addRunning(operation);
    const QString key = cacheKeyForURL(url, stylerKey);
    // Captured by the closures below, so the manager lives until the look-up and the download have
    // let go of them.
    auto self = std::static_pointer_cast<KQWebImageManager>(shared_from_this());

    auto lookedUp = [self, weakOperation, url, key, options, operationClass = std::move(operationClass),
                     progress = std::move(progress), styler = std::move(styler), stylerKey, completed,
                     wantsAnimation](const QImage &cached,
                                     const AnimatedImageRepresentationRef &cachedAnimation, CacheType type) {
        auto operation = weakOperation.lock();
        if (!operation) return;
        // A cancel noticed at this stage ends the request without calling the completion; after
        // the download stage the caller gets an empty answer instead.
        if (operation->isCancelled()) {
            self->removeRunning(operation);
            return;
        }
        if (!cached.isNull() && !(options & KQWebImageRefreshCached)) {
            deliver(completed, cached, nullptr, type, true, wantsAnimation ? cachedAnimation : nullptr);
            self->removeRunning(operation);
            return;
        }

        // A cached picture gets this far only with KQWebImageRefreshCached. The completion can
        // then be called with finished set twice: now with the cached copy, and again if the
        // download brings a new one.
        const bool hadCached = !cached.isNull();
        // With bit 16 the caller sees the cached copy first; the HTTP cache then decides.
        if (hadCached) deliver(completed, cached, nullptr, type, true);

        unsigned downloaderOptions = 0;
        if (options & KQWebImageLowPriority) downloaderOptions |= ImageDownloader::LowPriority;
        if (options & KQWebImageProgressiveDownload)
            downloaderOptions |= ImageDownloader::ProgressiveDownload;
        if (options & KQWebImageRefreshCached) downloaderOptions |= ImageDownloader::UseURLCache;
        // The caller already has a whole picture, so partial ones are not asked for. An unchanged
        // answer is expected as a null image without an error, which the closure below takes as
        // nothing to deliver.
        if (hadCached && (options & KQWebImageRefreshCached)) {
            downloaderOptions &= ~unsigned(ImageDownloader::ProgressiveDownload);
            downloaderOptions |= ImageDownloader::IgnoreCachedResponse;
        }

        auto downloaded = [self, weakOperation, url, key, options, styler, stylerKey, completed, hadCached,
                           wantsAnimation](const QImage &image, const QByteArray &data, const ErrorRef &error,
                                           bool finished) {
            auto operation = weakOperation.lock();
            const bool toDisk = !(options & KQWebImageCacheMemoryOnly);
            // The completion still hears of the end, with no picture and no error. A null
            // operation means that nobody holds the request any more.
            if (!operation || operation->isCancelled()) {
                deliver(completed, QImage(), nullptr, CacheType::None, finished);
            } else if (error) {
                deliverDownload(completed, operation, QImage(), error, finished);
                // Being offline says nothing about the URL.
                if (error->code() != ImageDownloader::kErrorNotConnected) self->addFailed(url);
            } else if ((options & KQWebImageRefreshCached) && hadCached && image.isNull()) {
                // The HTTP cache answered that nothing changed: the caller has the picture.
            } else if (!image.isNull() && !stylerKey.isEmpty()) {
                // Styling is moved off the downloader's thread. The operation is captured
                // strongly, because the removal at the end of this closure may drop the list's
                // hold before the styling is done, and the delivery still has to ask whether it
                // was cancelled.
                foundation::dispatch::globalAsync(
                    foundation::dispatch::Priority::High,
                    [self, operation, key, styler, completed, image, finished, toDisk] {
                        // Without a styler the picture passes through unchanged. Partial pictures
                        // are styled and delivered but not stored, and a null result is delivered
                        // without an error.
                        const QImage styled = styler ? styler(image) : image;
                        // Stored before it is delivered, so a caller that asks again
                        // on hearing of it finds it in memory.
                        if (!styled.isNull() && finished) {
                            // Only the styled copy is kept under the styled key; without
                            // bytes the cache encodes it as PNG on its own queue.
                            self->imageCache()->storeImage(styled, QByteArray(), key, toDisk);
                        }
                        deliverDownload(completed, operation, styled, nullptr, finished);
                    });
            } else {
                // Only a finished picture is stored, along with its original bytes; a partial one
                // would later be taken for the whole.
                if (!image.isNull() && finished) self->imageCache()->storeImage(image, data, key, toDisk);
                // Scanned here, on the downloader's thread, never on the main one.
                AnimatedImageRepresentationRef animation;
                if (wantsAnimation && finished && !image.isNull() &&
                    AnimatedImageRepresentation::isGIFData(data))
                    animation = AnimatedImageRepresentation::fromData(data);
                deliverDownload(completed, operation, image, nullptr, finished, animation);
            }
            // Partial results leave the request running. For a styled picture the list may lose
            // the operation while the styling still goes on.
            if (finished && operation) self->removeRunning(operation);
        };

        pictures::OperationRef download = self->imageDownloader()->downloadImage(
            url, downloaderOptions, progress, std::move(downloaded), operationClass);
        // A cancelled download never reports finished, so the cancel itself ends the run.
        std::weak_ptr<KQWebImageManager> weakSelf = self;
        // If the request was cancelled after the test at the top of the look-up closure,
        // setCancelBlock runs this at once, so the new download is stopped all the same.
        operation->setCancelBlock([weakSelf, weakOperation, download] {
            download->cancel();
            auto manager = weakSelf.lock();
            auto cancelled = weakOperation.lock();
            if (manager && cancelled) manager->removeRunning(cancelled);
        });
    };

    pictures::OperationRef lookUp = imageCache_->queryDiskCache(key, std::move(lookedUp));
    if (lookUp) {
        // A look-up cancelled before it answers never answers: the cancel ends the run.
        std::weak_ptr<KQWebImageManager> weakSelf = self;
        // Set before the look-up is given to the operation, because from then on a cancel can
        // reach it and must find the handler in place.
        lookUp->setCancelHandler([weakSelf, weakOperation] {
            auto manager = weakSelf.lock();
            auto cancelled = weakOperation.lock();
            if (manager && cancelled) manager->removeRunning(cancelled);
        });
        operation->setCacheOperation(std::move(lookUp));
    }
    return operation;
}

void KQWebImageManager::cancelAll() {
    std::vector<KQWebImageCombinedOperationRef> running;
    {
        std::lock_guard lock(runningMutex_);
        // The list is emptied in one step and the lock released, because each cancel may call
        // removeRunning, which takes the same mutex. The local vector keeps the operations alive
        // so that their weak references still resolve; requests added meanwhile are not touched.
        running.swap(runningOperations_);
    }
    for (const auto &operation : running)
        operation->cancel();
}

bool KQWebImageManager::isRunning() const {
    std::lock_guard lock(runningMutex_);
    return !runningOperations_.empty();
}

std::vector<QUrl> KQWebImageManager::failedURLs() const {
    // Returns a copy, so the caller can walk it while downloads go on adding failures.
    std::lock_guard lock(failedMutex_);
    return failedURLs_;
}

std::vector<KQWebImageCombinedOperationRef> KQWebImageManager::runningOperations() const {
    std::lock_guard lock(runningMutex_);
    return runningOperations_;
}

KQWebImageManager::CacheKeyFilter KQWebImageManager::cacheKeyFilter() const {
    std::lock_guard lock(filterMutex_);
    return cacheKeyFilter_;
}

void KQWebImageManager::setCacheKeyFilter(CacheKeyFilter filter) {
    std::lock_guard lock(filterMutex_);
    cacheKeyFilter_ = std::move(filter);
}

void KQWebImageManager::addRunning(const KQWebImageCombinedOperationRef &operation) {
    std::lock_guard lock(runningMutex_);
    runningOperations_.push_back(operation);
}

void KQWebImageManager::removeRunning(const KQWebImageCombinedOperationRef &operation) {
    std::lock_guard lock(runningMutex_);
    // Compares pointers and does nothing when the operation is already gone, so a cancel and a
    // normal ending may both call it.
    std::erase(runningOperations_, operation);
}

bool KQWebImageManager::hasFailed(const QUrl &url) const {
    std::lock_guard lock(failedMutex_);
    return std::find(failedURLs_.begin(), failedURLs_.end(), url) != failedURLs_.end();
}

void KQWebImageManager::addFailed(const QUrl &url) {
    std::lock_guard lock(failedMutex_);
    // From now on load refuses this URL with the bad URL error unless KQWebImageRetryFailed is
    // given.
    failedURLs_.push_back(url);
}
