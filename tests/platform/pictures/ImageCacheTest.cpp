/*
 * Checks the picture cache against a temporary folder, covering memory hits, disk hits, misses,
 * cancelling, ageing and clearing. Stores and look-ups do their disk part in the background, so
 * tests call waitForDiskWork() before looking at files, and waitUntil() for answers that come back
 * on the main thread. Memory answers before disk, so a test of the disk path has to empty memory
 * first. Each test has its own folder and cache, but the clock is shared by the whole program and
 * is put back after each test.
 */
#include "ImageCache.h"
#include "Clock.h"
#include "PictureTestSupport.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using pictures::CacheType;
using pictures::ImageCache;

namespace {

class ImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override { cache = std::make_shared<ImageCache>("tests", folder.path()); }
    // Pending disk work is finished first, while its folder and any virtual clock are still in
    // place. Passing null then removes a clock that a test installed, so the next test doesn't
    // inherit it.
    void TearDown() override {
        cache->waitForDiskWork();
        foundation::Clock::install(nullptr);
    }

    // Stores on disk only (memory emptied afterwards), waiting for the write.
    void storeOnDisk(const QString &key, int side = 8) {
        // The final true asks for the disk copy as well. Waiting comes before emptying memory, so
        // that on return the file is the only copy and the next look-up has to read it.
        cache->storeImage(picturetest::image(side, side), picturetest::pngBytes(side, side), key, true);
        cache->waitForDiskWork();
        cache->clearMemory();
    }

    // Declared before the cache, so it is destroyed after it: the folder is deleted only once the
    // fixture has let go of the cache.
    QTemporaryDir folder;
    std::shared_ptr<ImageCache> cache;
};

// The callback runs inside queryDiskCache(), before it returns. Nothing is left to cancel, hence
// the null operation.
TEST_F(ImageCacheTest, MemoryHitAnswersAtOnceOnTheCallingThread) {
    cache->storeImage(picturetest::image(4, 4), {}, "k", false);
    bool answered = false;
    auto op = cache->queryDiskCache("k", [&](const QImage &image, CacheType type) {
        answered = true;
        EXPECT_EQ(type, CacheType::Memory);
        EXPECT_EQ(image.size(), QSize(4, 4));
    });
    EXPECT_TRUE(answered);
    EXPECT_EQ(op, nullptr);
}

// CacheType::None tells a key that can't be looked up from a real miss, which reports
// CacheType::Disk with a null image.
TEST_F(ImageCacheTest, EmptyKeyAnswersAtOnceWithNothing) {
    bool answered = false;
    cache->queryDiskCache(QString(), [&](const QImage &image, CacheType type) {
        answered = true;
        EXPECT_TRUE(image.isNull());
        EXPECT_EQ(type, CacheType::None);
    });
    EXPECT_TRUE(answered);
}

TEST_F(ImageCacheTest, DiskHitAnswersLaterOnTheMainThreadAndFillsMemory) {
    storeOnDisk("disk-key");
    bool answered = false;
    QThread *thread = nullptr;
    auto op = cache->queryDiskCache("disk-key", [&](const QImage &image, CacheType type) {
        answered = true;
        thread = QThread::currentThread();
        EXPECT_EQ(type, CacheType::Disk);
        EXPECT_EQ(image.size(), QSize(8, 8));
    });
    // The answer is delivered on the main thread, which this test is occupying, so it can't arrive
    // until waitUntil() lets events run.
    EXPECT_FALSE(answered);
    ASSERT_NE(op, nullptr);
    ASSERT_TRUE(picturetest::waitUntil([&] { return answered; }));
    EXPECT_EQ(thread, QCoreApplication::instance()->thread());
    // The disk hit was copied into memory under the same key, so a second query would be answered
    // at once.
    EXPECT_FALSE(cache->imageFromMemoryCache("disk-key").isNull());
}

TEST_F(ImageCacheTest, MissOnDiskAnswersNothingOfTypeDisk) {
    bool answered = false;
    cache->queryDiskCache("absent", [&](const QImage &image, CacheType type) {
        answered = true;
        EXPECT_TRUE(image.isNull());
        EXPECT_EQ(type, CacheType::Disk);
    });
    ASSERT_TRUE(picturetest::waitUntil([&] { return answered; }));
}

TEST_F(ImageCacheTest, CancelledLookUpNeverAnswers) {
    storeOnDisk("disk-key");
    int answers = 0;
    auto op = cache->queryDiskCache("disk-key", [&](const QImage &, CacheType) { ++answers; });
    ASSERT_NE(op, nullptr);
    op->cancel();
    // Lets the background read run to its end, then drains the main thread's queue. An answer that
    // slipped past cancel() would be counted by then, which makes the zero below meaningful.
    cache->waitForDiskWork();
    EXPECT_TRUE(foundation::dispatch::drainForTests());
    EXPECT_EQ(answers, 0);
}

TEST_F(ImageCacheTest, DiskFileIsNamedByTheMD5OfTheKeyOnly) {
    // Slashes, a colon, a space and an @ would be awkward or would make subfolders in a file name.
    // The hash turns any key into 32 hexadecimal digits, and the exact list below also rules out
    // an added extension or a second file.
    const QString key = "https://example.invalid/a/b.png @style:x";
    storeOnDisk(key);
    const QString md5 =
        QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5).toHex());
    EXPECT_EQ(QDir(cache->diskCachePath()).entryList(QDir::Files), QStringList{md5});
    EXPECT_TRUE(cache->diskImageExists(key));
    EXPECT_FALSE(cache->imageFromDiskCache(key).isNull());
}

TEST_F(ImageCacheTest, MemoryOffKeepsNothingInMemory) {
    // With memory off and no disk copy asked for, the store keeps the picture nowhere, and both
    // look-ups come back empty.
    cache->setShouldCacheImagesInMemory(false);
    cache->storeImage(picturetest::image(4, 4), {}, "k", false);
    EXPECT_TRUE(cache->imageFromMemoryCache("k").isNull());
    EXPECT_FALSE(cache->diskImageExists("k"));
}

TEST_F(ImageCacheTest, StoreWithoutBytesWritesPNG) {
    cache->storeImage(picturetest::image(5, 3), {}, "no-bytes", true);
    cache->waitForDiskWork();
    QFile file(cache->cachePathForKey("no-bytes"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The hexadecimal escape ends at P, which is not a hexadecimal digit, so the literal is the
    // byte 0x89 followed by "PNG".
    EXPECT_TRUE(file.readAll().startsWith("\x89PNG"));
}

TEST_F(ImageCacheTest, CleanDiskRemovesOnlyEntriesOlderThanTheAge) {
    auto clock = foundation::VirtualClock::installNew(1800000000.0);
    storeOnDisk("old");
    storeOnDisk("young");
    // Files get their times from the real system clock, so the test dates them back from the
    // virtual one. ReadWrite gives setFileTime() an open file without emptying it, as WriteOnly
    // would.
    auto age = [&](const QString &key, double seconds) {
        QFile file(cache->cachePathForKey(key));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(qint64(clock->now() - seconds)),
                                     QFileDevice::FileModificationTime));
    };
    // The two files lie 60 seconds either side of the limit, so one is just too old and the other
    // just young enough.
    age("old", ImageCache::kDefaultMaxCacheAge + 60);
    age("young", ImageCache::kDefaultMaxCacheAge - 60);
    bool done = false;
    cache->cleanDisk([&] { done = true; });
    ASSERT_TRUE(picturetest::waitUntil([&] { return done; }));
    EXPECT_FALSE(cache->diskImageExists("old"));
    EXPECT_TRUE(cache->diskImageExists("young"));
}

TEST_F(ImageCacheTest, ClearDiskAndClearMemory) {
    storeOnDisk("a");
    cache->storeImage(picturetest::image(2, 2), {}, "m", false);
    cache->clearMemory();
    EXPECT_TRUE(cache->imageFromMemoryCache("m").isNull());
    bool done = false;
    cache->clearDisk([&] { done = true; });
    ASSERT_TRUE(picturetest::waitUntil([&] { return done; }));
    EXPECT_FALSE(cache->diskImageExists("a"));
}

TEST_F(ImageCacheTest, UnwritableFolderStoresNothingAndDoesNotCrash) {
    // A plain file where the namespace folder would be: no folder can be made.
    QFile blocker(folder.path() + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The cache's root is a plain file, so creating a folder beneath it fails. The disk store is
    // lost quietly, and the memory copy doesn't depend on it.
    auto blocked = std::make_shared<ImageCache>("x", folder.path() + "/blocked");
    blocked->storeImage(picturetest::image(4, 4), picturetest::pngBytes(4, 4), "k", true);
    blocked->waitForDiskWork();
    EXPECT_FALSE(blocked->diskImageExists("k"));
    // Memory still has it.
    EXPECT_FALSE(blocked->imageFromMemoryCache("k").isNull());
}

TEST_F(ImageCacheTest, CorruptFileOnDiskReadsAsNothing) {
    // Nothing has been stored yet, so the folder may not exist, and opening a file in it would
    // fail.
    QDir().mkpath(cache->diskCachePath());
    QFile file(cache->cachePathForKey("bad"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A PNG's signature and header chunk take 8 + 25 = 33 bytes. Forty bytes therefore keep a
    // believable header but only 7 bytes of what follows, so the failure comes from the missing
    // data.
    file.write(picturetest::pngBytes(20, 20).left(40));
    file.close();
    EXPECT_TRUE(cache->imageFromDiskCache("bad").isNull());
    EXPECT_TRUE(file.exists()); // nothing destroyed
}

} // namespace
