#pragma once

// The one loader every picture of the program comes through. A request names
// a URL and may carry a styler with a styler key: the styled picture is what
// the caller gets and what the cache keeps, under a key of its own. Results
// always reach the caller on the main thread.

#include "Error.h"
#include "ImageCache.h"
#include "ImageDownloader.h"
#include "KQWebImageCombinedOperation.h"
#include "Object.h"

#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Option bits of a request.
enum KQWebImageOptions : unsigned {
    KQWebImageRetryFailed = 1,
    KQWebImageLowPriority = 2,
    KQWebImageCacheMemoryOnly = 4,
    KQWebImageProgressiveDownload = 8,
    KQWebImageRefreshCached = 16,
};

// Posted by the downloader, on its own queue, when its last download has ended.
extern const QString KQWebImageDownloaderDidFinishDownloadNotification;

class KQWebImageManager : public foundation::Object {
public:
    using CacheType = pictures::CacheType;
    // (picture or null, error or null, cache type, finished).
    using Completion = std::function<void(const QImage &image, const foundation::ErrorRef &error,
                                          CacheType cacheType, bool finished)>;
    // The same answer with the frames of a GIF of several frames (null otherwise),
    // for a download, a disk hit and a memory-only load alike.
    using AnimatedCompletion =
        std::function<void(const QImage &image, const pictures::AnimatedImageRepresentationRef &animation,
                           const foundation::ErrorRef &error, CacheType cacheType, bool finished)>;
    using Progress = pictures::ImageDownloader::Progress;
    using Styler = std::function<QImage(const QImage &)>;
    using CacheKeyFilter = std::function<QString(const QUrl &)>;
    // Handed to the downloader unchanged; none means its own download operation.
    using OperationClass = pictures::ImageDownloader::OperationFactory;

    // Made on first use and never released.
    static std::shared_ptr<KQWebImageManager> sharedManager();
    // Makes a manager (or subclass) and runs init(), so that the creation hooks
    // of the subclass are the ones called.
    template <class T = KQWebImageManager> static std::shared_ptr<T> create() {
        auto manager = std::make_shared<T>();
        manager->init();
        return manager;
    }
    // The URL of a string; an invalid URL when the string does not parse.
    static QUrl URLFromString(const QString &string);

    KQWebImageManager() = default;
    virtual void init();
    virtual pictures::ImageCacheRef createCache();
    virtual pictures::ImageDownloaderRef createDownloader();

    // The separator between the URL and the styler key; a space never occurs in an encoded URL.
    static const QString kStylerKeySeparator;
    QString cacheKeyForURL(const QUrl &url) const { return cacheKeyForURL(url, QString()); }
    QString cacheKeyForURL(const QUrl &url, const QString &stylerKey) const;
    bool diskImageExistsForURL(const QUrl &url) const;

    KQWebImageCombinedOperationRef downloadWithURL(const QUrl &url, unsigned options, Progress progress,
                                                   Completion completed);
    KQWebImageCombinedOperationRef downloadWithURL(const QUrl &url, OperationClass operationClass,
                                                   unsigned options, Progress progress, Completion completed);
    KQWebImageCombinedOperationRef downloadWithURL(const QUrl &url, unsigned options, Progress progress,
                                                   Styler styler, const QString &stylerKey,
                                                   Completion completed);
    // The general request; call it on the main thread.
    KQWebImageCombinedOperationRef downloadWithURL(const QUrl &url, OperationClass operationClass,
                                                   unsigned options, Progress progress, Styler styler,
                                                   const QString &stylerKey, Completion completed);

    // A request whose answer carries the frames of an animated GIF: the frame
    // table is scanned off the main thread, the frames decoded later, one by one.
    KQWebImageCombinedOperationRef downloadAnimatedWithURL(const QUrl &url, unsigned options,
                                                           Progress progress, AnimatedCompletion completed);

    void cancelAll();
    bool isRunning() const;

    const pictures::ImageCacheRef &imageCache() const { return imageCache_; }
    // Made at the first download: a start that shows no picture starts no download thread.
    const pictures::ImageDownloaderRef &imageDownloader() const;
    std::vector<QUrl> failedURLs() const;
    std::vector<KQWebImageCombinedOperationRef> runningOperations() const;
    CacheKeyFilter cacheKeyFilter() const;
    void setCacheKeyFilter(CacheKeyFilter filter);

private:
    KQWebImageCombinedOperationRef load(const QUrl &url, OperationClass operationClass, unsigned options,
                                        Progress progress, Styler styler, const QString &stylerKey,
                                        bool wantsAnimation, AnimatedCompletion completed);
    void addRunning(const KQWebImageCombinedOperationRef &operation);
    void removeRunning(const KQWebImageCombinedOperationRef &operation);
    bool hasFailed(const QUrl &url) const;
    void addFailed(const QUrl &url);

    pictures::ImageCacheRef imageCache_;
    mutable std::once_flag downloaderOnce_;
    mutable pictures::ImageDownloaderRef imageDownloader_;
    mutable std::mutex failedMutex_;
    std::vector<QUrl> failedURLs_;
    mutable std::mutex runningMutex_;
    std::vector<KQWebImageCombinedOperationRef> runningOperations_;
    mutable std::mutex filterMutex_;
    CacheKeyFilter cacheKeyFilter_;
};

using KQWebImageManagerRef = std::shared_ptr<KQWebImageManager>;
