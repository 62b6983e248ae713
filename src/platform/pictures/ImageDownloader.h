#pragma once

// The shared picture downloader. Downloads run through a network manager of
// its own on a worker thread with its own event loop; pictures are decoded off
// the main thread; completions come on a background thread. Requests for a URL
// already downloading join that download.

#include "Error.h"
#include "Object.h"
#include "Operation.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace pictures {

class ImageDownloader : public foundation::Object {
public:
    // Option bits of a download.
    enum Option : unsigned {
        LowPriority = 1,
        ProgressiveDownload = 2,
        UseURLCache = 4,
        IgnoreCachedResponse = 8,
    };

    using Progress = std::function<void(qint64 received, qint64 expected)>;
    // (picture or null, bytes, error or null, finished). A progressive download
    // also reports partial pictures with finished false.
    using Completed = std::function<void(const QImage &image, const QByteArray &data,
                                         const foundation::ErrorRef &error, bool finished)>;
    // Makes the operation object handed back for one request (none: a plain Operation).
    using OperationFactory = std::function<OperationRef()>;

    // Posted, with the downloader as object, on the downloader's table queue
    // whenever its last download has left the table.
    static const QString kDidFinishDownloadNotification;
    static const QString kErrorDomain;
    // Error codes.
    static constexpr int kErrorBadURL = -1100;
    static constexpr int kErrorNotConnected = -1009;
    static constexpr int kErrorTimedOut = -1001;
    static constexpr int kErrorCannotFindHost = -1003;
    static constexpr int kErrorCannotConnect = -1004;
    static constexpr int kErrorNetworkFailed = -1005;
    static constexpr int kErrorBadServerResponse = -1011;
    static constexpr int kErrorTooLarge = -1103;
    static constexpr int kErrorCannotDecode = -1016;

    static constexpr int kDefaultMaxConcurrentDownloads = 6;
    static constexpr double kDefaultDownloadDeadline = 120;
    // Bytes beyond which a download is refused.
    static constexpr qint64 kMaxDownloadBytes = 48LL * 1024 * 1024;

    // Made on first use and kept until the process ends.
    static std::shared_ptr<ImageDownloader> sharedDownloader();

    ImageDownloader();
    ~ImageDownloader() override;

    // Only http and https URLs are fetched; anything else fails with kErrorBadURL.
    virtual OperationRef downloadImage(const QUrl &url, unsigned options, Progress progress,
                                       Completed completed, OperationFactory operationFactory = nullptr);

    // True while the table of URLs holds at least one URL. Reads the count
    // without waiting for changes still queued.
    bool downloading() const;
    // Asynchronously, on the table queue, drops the URL's entry; posts
    // kDidFinishDownloadNotification when the table has become empty.
    void removeCallbacksForURL(const QUrl &url);

    int maxConcurrentDownloads() const;
    void setMaxConcurrentDownloads(int count);
    // Seconds without data after which a download fails.
    double downloadTimeout() const;
    void setDownloadTimeout(double seconds);
    // Seconds on foundation::Clock after which a download fails however much
    // data is still arriving (kErrorTimedOut), counted from when it goes out.
    double downloadDeadline() const;
    void setDownloadDeadline(double seconds);

    // Bytes beyond which a download is refused (kMaxDownloadBytes; tests lower it).
    qint64 maximumDownloadBytes() const;
    void setMaximumDownloadBytes(qint64 bytes);

    // The number of network requests started since creation (tests, benchmarks).
    uint64_t startedDownloadCount() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

using ImageDownloaderRef = std::shared_ptr<ImageDownloader>;

} // namespace pictures
