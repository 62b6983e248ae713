/*
 * Holds pictures in two layers: decoded images in a QCache under memoryMutex_, and encoded files
 * in one folder, named by a hash of the key. queryDiskCache() and imageFromDiskCache() try memory
 * first and put what they read from disk back into it. Queries that miss memory, writes, removals
 * and cleanDisk() use ioQueue_, while imageFromDiskCache() and diskImageExists() touch the disk on
 * the caller's thread. Queued work holds the cache through shared_from_this(), so a shared_ptr
 * must own it.
 */
#include "ImageCache.h"

#include "Clock.h"
#include "ImageDecoder.h"
#include "PrivateFiles.h"
#include "ServiceSettings.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace pictures {

namespace {

qint64 costOf(const QImage &image) {
    return std::max<qint64>(1, image.sizeInBytes());
}

// QCache counts cost in int; kilobytes keep large limits inside it.
int costKB(const QImage &image) {
    // The added 1 keeps small images from costing nothing. A 1920 x 1080 picture at four bytes a
    // pixel is 8294400 bytes and costs 8101.
    return int(std::min<qint64>(costOf(image) / 1024 + 1, INT_MAX));
}

} // namespace

std::shared_ptr<ImageCache> ImageCache::sharedImageCache() {
    // Never released: pictures are requested until the process ends.
    static auto *shared = new std::shared_ptr<ImageCache>(std::make_shared<ImageCache>());
    return *shared;
}

QString ImageCache::defaultRootFolder() {
    // The program's own cache folder, where its other caches live; a generic
    // "pictures" beside other programs' caches is not the program's to claim.
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                           QLatin1Char('/') + foundation::ServiceSettings::current()->bundleIdentifier() +
                           QStringLiteral("/pictures"));
}

ImageCache::ImageCache(const QString &nameSpace) : ImageCache(nameSpace, defaultRootFolder()) {}

ImageCache::ImageCache(const QString &nameSpace, const QString &rootFolder)
    : nameSpace_(nameSpace), ioQueue_("pictures.cache") {
    // The namespace names a folder; keep it to one plain path component.
    QString folder = nameSpace_;
    // "a/b" becomes "a_b". The names "." and ".." would point at the root folder or its parent, so
    // they and an empty name give way to the default.
    folder.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (folder.isEmpty() || folder == QLatin1String(".") || folder == QLatin1String(".."))
        folder = QString::fromLatin1(kDefaultNamespace);
    diskPath_ = QDir(rootFolder).filePath(folder);
    memory_.setMaxCost(int(kDefaultMemoryLimit / 1024));
}

ImageCache::~ImageCache() = default;

void ImageCache::setShouldCacheImagesInMemory(bool on) {
    // Switched before clearing, so a remember() that starts afterwards adds nothing.
    memoryOn_.store(on);
    if (!on) clearMemory();
}

QString ImageCache::fileNameForKey(const QString &key) {
    // The hex digest gives a valid file name for a key of any length and characters. With another
    // hash, files already on disk would no longer be found.
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString ImageCache::cachePathForKey(const QString &key) const {
    return diskPath_ + QLatin1Char('/') + fileNameForKey(key);
}

void ImageCache::remember(const QString &key, const QImage &image) {
    if (!memoryOn_.load() || image.isNull()) return;
    std::lock_guard lock(memoryMutex_);
    // QCache owns the new QImage and deletes it on eviction, or at once if it costs more than the
    // whole limit. The copy shares its pixels with the caller's image.
    memory_.insert(key, new QImage(image), costKB(image));
}

QImage ImageCache::imageFromMemoryCache(const QString &key) const {
    if (key.isEmpty()) return {};
    // Reading needs the lock too: object() updates the order of use, and its pointer is valid only
    // until the entry is evicted, so the image is copied out while the lock is held.
    std::lock_guard lock(memoryMutex_);
    const QImage *found = memory_.object(key);
    return found ? *found : QImage();
}

QImage ImageCache::readDisk(const QString &key, QByteArray *bytes) const {
    QFile file(cachePathForKey(key));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // A file far larger than any picture we keep is not read whole into memory.
    if (file.size() > qint64(ImageDecoder::kAllocationLimitMB) * 1024 * 1024) return {};
    const QByteArray data = file.readAll();
    QImage image = ImageDecoder::decode(data);
    // Bytes are handed out only with a picture that decoded; after a miss they stay empty and fail
    // the GIF test in queryDiskCache().
    if (bytes && !image.isNull()) *bytes = data;
    return image;
}

OperationRef ImageCache::queryDiskCache(const QString &key, QueryCompletion done) {
    // Tested before wrapping, because the lambda below is never empty itself and would go on to
    // call an empty function.
    if (!done) return nullptr;
    return queryDiskCache(
        key, AnimatedQueryCompletion([done = std::move(done)](const QImage &image,
                                                              const AnimatedImageRepresentationRef &,
                                                              CacheType type) { done(image, type); }));
}

OperationRef ImageCache::queryDiskCache(const QString &key, AnimatedQueryCompletion done) {
    if (!done) return nullptr;
    if (key.isEmpty()) {
        done(QImage(), nullptr, CacheType::None);
        return nullptr;
    }
    QImage hit = imageFromMemoryCache(key);
    if (!hit.isNull()) {
        // Called directly, before this method returns, and without an animation, since memory
        // holds only the still image. The null result means there is nothing to cancel.
        done(hit, nullptr, CacheType::Memory);
        return nullptr;
    }
    auto operation = std::make_shared<Operation>();
    auto self = std::static_pointer_cast<ImageCache>(shared_from_this());
    ioQueue_.async([self, key, operation, done = std::move(done)]() mutable {
        if (operation->isCancelled()) return;
        QByteArray bytes;
        QImage image = self->readDisk(key, &bytes);
        self->remember(key, image);
        AnimatedImageRepresentationRef animation = AnimatedImageRepresentation::isGIFData(bytes)
                                                       ? AnimatedImageRepresentation::fromData(bytes)
                                                       : nullptr;
        foundation::dispatch::mainAsync([operation, image, animation, done = std::move(done)] {
            // Asked a second time because the query may be cancelled while the file is read; done
            // is then not called at all. A miss arrives here too, with a null image.
            if (!operation->isCancelled()) done(image, animation, CacheType::Disk);
        });
    });
    return operation;
}

void ImageCache::storeImage(const QImage &image, const QByteArray &data, const QString &key, bool toDisk) {
    if (image.isNull() || key.isEmpty()) return;
    remember(key, image);
    if (!toDisk) return;
    auto self = std::static_pointer_cast<ImageCache>(shared_from_this());
    ioQueue_.async([self, image, data, key] {
        // Given bytes are written unchanged, which keeps all frames of a GIF. Only without them is
        // a PNG made, in the queued block and not in the caller's time.
        const QByteArray bytes = data.isEmpty() ? ImageDecoder::encodePNG(image) : data;
        if (bytes.isEmpty()) return;
        if (!foundation::PrivateFiles::makeFolder(self->diskPath_)) return;
        // Written whole or not at all: a full or read-only disk leaves no file behind.
        foundation::PrivateFiles::writeAtomically(self->cachePathForKey(key), bytes);
    });
}

bool ImageCache::diskImageExists(const QString &key) const {
    // A store still waiting on ioQueue_ is not seen yet.
    return !key.isEmpty() && QFileInfo::exists(cachePathForKey(key));
}

QImage ImageCache::imageFromDiskCache(const QString &key) {
    if (key.isEmpty()) return {};
    QImage image = imageFromMemoryCache(key);
    if (!image.isNull()) return image;
    image = readDisk(key);
    remember(key, image);
    return image;
}

void ImageCache::removeImage(const QString &key, bool fromDisk) {
    if (key.isEmpty()) return;
    {
        std::lock_guard lock(memoryMutex_);
        memory_.remove(key);
    }
    if (!fromDisk) return;
    auto self = std::static_pointer_cast<ImageCache>(shared_from_this());
    ioQueue_.async([self, key] { QFile::remove(self->cachePathForKey(key)); });
}

void ImageCache::clearMemory() {
    std::lock_guard lock(memoryMutex_);
    memory_.clear();
}

// Memory is left alone, so a picture held there is still found afterwards.
void ImageCache::clearDisk(std::function<void()> done) {
    auto self = std::static_pointer_cast<ImageCache>(shared_from_this());
    ioQueue_.async([self, done = std::move(done)] {
        QDir(self->diskPath_).removeRecursively();
        foundation::PrivateFiles::makeFolder(self->diskPath_);
        if (done) foundation::dispatch::mainAsync(done);
    });
}

void ImageCache::cleanDiskNow() {
    // Age counts from the last modification; reading a file does not renew it. With now at 1000000
    // and a maximum age of 604800 seconds, files modified before 395200 go. Subfolders are not
    // entered.
    const double limit = foundation::Clock::current().now() - maxCacheAge();
    QDirIterator it(diskPath_, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const double modified = info.lastModified().toMSecsSinceEpoch() / 1000.0;
        if (modified < limit) QFile::remove(info.filePath());
    }
}

void ImageCache::cleanDisk(std::function<void()> done) {
    auto self = std::static_pointer_cast<ImageCache>(shared_from_this());
    ioQueue_.async([self, done = std::move(done)] {
        self->cleanDiskNow();
        if (done) foundation::dispatch::mainAsync(done);
    });
}

void ImageCache::waitForDiskWork() {
    // On the queue itself, sync would wait for the very block that is calling it.
    if (ioQueue_.isCurrent()) return;
    ioQueue_.sync([] {});
}

} // namespace pictures
