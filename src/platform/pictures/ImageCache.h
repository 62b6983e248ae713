#pragma once

// The picture cache: a memory cache that can be switched off and a disk cache
// in a folder of its own under the program's caches folder, private (0700) as
// it is made. Disk files are named by the MD5 hex of their key, never by the
// key or the URL.

#include "AnimatedImageRepresentation.h"
#include "Dispatch.h"
#include "Object.h"
#include "Operation.h"

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace pictures {

// Where a picture came from: 0 none (or a download), 1 the disk, 2 memory.
enum class CacheType : int { None = 0, Disk = 1, Memory = 2 };

class ImageCache : public foundation::Object {
public:
    using QueryCompletion = std::function<void(const QImage &image, CacheType type)>;
    // With the frames of a GIF of several frames read from disk (null otherwise).
    using AnimatedQueryCompletion = std::function<void(
        const QImage &image, const AnimatedImageRepresentationRef &animation, CacheType type)>;

    static constexpr const char *kDefaultNamespace = "default";
    // Seven days, the shared cache's age limit.
    static constexpr double kDefaultMaxCacheAge = 7 * 24 * 3600;
    // Memory cost limit, in bytes of decoded pixels.
    static constexpr qint64 kDefaultMemoryLimit = 96LL * 1024 * 1024;

    // The shared cache of the default namespace, made on first use and kept.
    static std::shared_ptr<ImageCache> sharedImageCache();
    // The folder the namespaces live in: "pictures" in the program's own folder
    // (the bundle identifier) of the user's caches folder.
    static QString defaultRootFolder();

    explicit ImageCache(const QString &nameSpace = QString::fromLatin1(kDefaultNamespace));
    // A cache whose disk folder is `rootFolder`/<namespace> (tests, tools).
    ImageCache(const QString &nameSpace, const QString &rootFolder);
    ~ImageCache() override;

    const QString &nameSpace() const { return nameSpace_; }
    const QString &diskCachePath() const { return diskPath_; }

    bool shouldCacheImagesInMemory() const { return memoryOn_.load(); }
    // Switching memory off empties it.
    void setShouldCacheImagesInMemory(bool on);

    // Seconds an entry may stay on disk; cleanDisk reads it each time it runs.
    virtual double maxCacheAge() const { return kDefaultMaxCacheAge; }

    // Looks the key up: an empty key answers at once with nothing; a memory hit
    // answers at once on the calling thread; otherwise the disk is read on the
    // cache's queue and the answer comes on the main thread. A cancelled look-up
    // does nothing. The returned operation is null when the answer came at once.
    OperationRef queryDiskCache(const QString &key, QueryCompletion done);
    // The same look-up; a GIF read from disk also gets its frame table, scanned
    // on the cache's queue. (A memory hit has no bytes and so no frames.)
    OperationRef queryDiskCache(const QString &key, AnimatedQueryCompletion done);

    // Keeps the picture in memory (when on) and, when asked, writes the bytes to
    // the key's file (PNG of the picture when no bytes are given). The write
    // happens on the cache's queue; a failed write leaves no file.
    void storeImage(const QImage &image, const QByteArray &data, const QString &key, bool toDisk);
    void storeImage(const QImage &image, const QString &key) { storeImage(image, {}, key, true); }

    bool diskImageExists(const QString &key) const;
    QImage imageFromMemoryCache(const QString &key) const;
    // Memory, else disk (read and decoded on the calling thread).
    QImage imageFromDiskCache(const QString &key);

    void removeImage(const QString &key, bool fromDisk = true);
    void clearMemory();
    // Removes every file of the namespace (asynchronously; `done` on the main thread).
    void clearDisk(std::function<void()> done = nullptr);
    // Removes the files older than maxCacheAge() (asynchronously; `done` on the main thread).
    void cleanDisk(std::function<void()> done = nullptr);
    // Runs the previous disk work to its end (tests, shutdown).
    void waitForDiskWork();

    // The file a key is stored in.
    QString cachePathForKey(const QString &key) const;
    static QString fileNameForKey(const QString &key);

private:
    void cleanDiskNow();
    QImage readDisk(const QString &key, QByteArray *bytes = nullptr) const;
    void remember(const QString &key, const QImage &image);

    QString nameSpace_;
    QString diskPath_;
    std::atomic<bool> memoryOn_{true};
    mutable std::mutex memoryMutex_;
    QCache<QString, QImage> memory_;
    foundation::dispatch::SerialQueue ioQueue_;
};

using ImageCacheRef = std::shared_ptr<ImageCache>;

} // namespace pictures
