/*
 * Tests how the manager joins cache look-up, download, styling and delivery, using a real cache in
 * a temporary folder and a downloader that answers on demand. A typical test sends a request,
 * waits until it reaches the downloader, answers it by its index and checks the Result filled by
 * recorder(). Answers and disk writes happen on other threads, so the tests wait for a condition
 * before reading results and call waitForDiskWork() before looking at files.
 */
#include "KQWebImageManager.h"
#include "../platform/pictures/PictureTestSupport.h"
#include "FakeImageDownloader.h"
#include "ImageDecoder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using foundation::Error;
using pictures::CacheType;
using pictures::ImageDownloader;

namespace {

// A manager over a cache in a temporary folder and a fake downloader.
class TestManager : public KQWebImageManager {
public:
    // The two create functions take no arguments, so the fixture hands over its objects through
    // these statics. They have to be set before the manager is created.
    static inline pictures::ImageCacheRef nextCache;
    static inline pictures::ImageDownloaderRef nextDownloader;
    pictures::ImageCacheRef createCache() override { return nextCache; }
    pictures::ImageDownloaderRef createDownloader() override { return nextDownloader; }
};

// What a completion received. A later call overwrites the values of an earlier one, and only the
// count shows that there were two.
struct Result {
    int calls = 0;
    QImage image;
    foundation::ErrorRef error;
    CacheType type = CacheType::None;
    bool finished = false;
    bool onMain = false;
};

class KQWebImageManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        cache = std::make_shared<pictures::ImageCache>("manager", folder.path());
        downloader = std::make_shared<FakeImageDownloader>();
        TestManager::nextCache = cache;
        TestManager::nextDownloader = downloader;
        manager = KQWebImageManager::create<TestManager>();
    }
    void TearDown() override {
        // Queued callbacks run first because they can start disk work; that work then has to end
        // before the temporary folder is deleted.
        foundation::dispatch::drainForTests();
        cache->waitForDiskWork();
        TestManager::nextCache = nullptr;
        TestManager::nextDownloader = nullptr;
    }

    KQWebImageManager::Completion recorder(Result &r) {
        // Holds a reference to r, so r has to live until the last answer that can still come.
        return [&r](const QImage &image, const foundation::ErrorRef &error, CacheType type, bool finished) {
            ++r.calls;
            r.image = image;
            r.error = error;
            r.type = type;
            r.finished = finished;
            r.onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        };
    }

    KQWebImageCombinedOperationRef request(const QString &url, unsigned options, Result &r,
                                           KQWebImageManager::Styler styler = nullptr,
                                           const QString &key = {}) {
        return manager->downloadWithURL(QUrl(url), options, nullptr, std::move(styler), key, recorder(r));
    }

    // Runs the look-up of a request that misses memory, until it reaches the downloader.
    bool untilRequests(size_t n) {
        // Recorded requests are never removed, so n is the total so far: a test's second request
        // needs 2, not 1.
        return picturetest::waitUntil([&] { return downloader->count() >= n; });
    }

    static foundation::ErrorRef error(int code) { return Error::make(ImageDownloader::kErrorDomain, code); }

    // Declared before the cache and so destroyed after it, which keeps the folder in place as long
    // as the fixture's cache exists.
    QTemporaryDir folder;
    std::shared_ptr<pictures::ImageCache> cache;
    std::shared_ptr<FakeImageDownloader> downloader;
    KQWebImageManagerRef manager;
    // Nothing connects to this address, since the fake only records it. It serves as a cache key.
    const QString url = "http://127.0.0.1:9/a.png";
};

TEST_F(KQWebImageManagerTest, StyledKeyDiffersFromPlainOnlyBySeparatorAndStyle) {
    const QUrl u(url);
    // The plain key is the URL's text itself, which is why other tests pass url straight to the
    // cache as a key.
    EXPECT_EQ(manager->cacheKeyForURL(u), url);
    EXPECT_EQ(manager->cacheKeyForURL(u, "cell-avatar-style"),
              url + KQWebImageManager::kStylerKeySeparator + "cell-avatar-style");
    EXPECT_NE(manager->cacheKeyForURL(u, "cell-avatar-style"),
              manager->cacheKeyForURL(u, "cell-thumb-style"));
}

TEST_F(KQWebImageManagerTest, MemoryHitOfStyledKeyAnswersBeforeTheRequestReturns) {
    cache->storeImage(picturetest::image(5, 5), {}, manager->cacheKeyForURL(QUrl(url), "s"), false);
    Result r;
    auto op = request(
        url, KQWebImageRetryFailed, r, [](const QImage &i) { return i; }, "s");
    // Checked without any wait, so an answer that was merely queued would still count as 0.
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.type, CacheType::Memory);
    EXPECT_TRUE(r.finished);
    EXPECT_FALSE(manager->isRunning());
    EXPECT_EQ(downloader->count(), 0u);
}

TEST_F(KQWebImageManagerTest, UnparsableOrMissingURLFailsAtOnceWithBadURL) {
    // One text that cannot be parsed as a URL, and one URL that was never set.
    for (const QUrl &bad : {KQWebImageManager::URLFromString("http://exa mple.com/%zz"), QUrl()}) {
        // Lives for one round only, which is enough because the answer comes before the call
        // returns.
        Result r;
        manager->downloadWithURL(bad, 0, nullptr, recorder(r));
        ASSERT_EQ(r.calls, 1);
        EXPECT_TRUE(r.onMain);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->code(), -1100);
        EXPECT_TRUE(r.finished);
        EXPECT_FALSE(manager->isRunning());
    }
}

TEST_F(KQWebImageManagerTest, DownloadedPictureIsDeliveredOnMainAndStoredUnderThePlainKey) {
    Result r;
    request(url, KQWebImageRetryFailed, r);
    ASSERT_TRUE(untilRequests(1));
    EXPECT_TRUE(manager->isRunning());
    const QByteArray png = picturetest::pngBytes(6, 4);
    downloader->answer(0, pictures::ImageDecoder::decode(png), png);
    // The answer and the end of the operation need not come at the same moment, so both are waited
    // for.
    ASSERT_TRUE(picturetest::waitUntil([&] { return r.calls == 1 && !manager->isRunning(); }));
    EXPECT_TRUE(r.onMain);
    // None is also the starting value in Result, so this check counts only because one call has
    // been seen.
    EXPECT_EQ(r.type, CacheType::None);
    EXPECT_EQ(r.image.size(), QSize(6, 4));
    cache->waitForDiskWork();
    EXPECT_TRUE(manager->diskImageExistsForURL(QUrl(url)));
    QFile file(cache->cachePathForKey(url));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), png); // the downloaded bytes as they came
}

TEST_F(KQWebImageManagerTest, StyledCopyIsStoredAsPNGUnderTheStyledKeyOnly) {
    Result r;
    // Scaling to 2 x 2 makes the styled copy easy to tell from the 10 x 10 download by its size.
    auto styler = [](const QImage &i) { return i.scaled(2, 2); };
    request(url, KQWebImageRetryFailed, r, styler, "cell-thumb-style");
    ASSERT_TRUE(untilRequests(1));
    const QByteArray jpegLike = picturetest::pngBytes(10, 10);
    downloader->answer(0, pictures::ImageDecoder::decode(jpegLike), jpegLike);
    ASSERT_TRUE(picturetest::waitUntil([&] { return r.calls == 1; }));
    EXPECT_EQ(r.image.size(), QSize(2, 2));
    cache->waitForDiskWork();
    const QString styledKey = manager->cacheKeyForURL(QUrl(url), "cell-thumb-style");
    EXPECT_TRUE(cache->diskImageExists(styledKey));
    // The plain picture may be left neither on disk nor in memory, or a later plain request would
    // find it without having stored it.
    EXPECT_FALSE(cache->diskImageExists(manager->cacheKeyForURL(QUrl(url))));
    EXPECT_TRUE(cache->imageFromMemoryCache(manager->cacheKeyForURL(QUrl(url))).isNull());
    cache->clearMemory();
    // With memory just emptied, this has to come from the file. The read also puts the picture
    // back into memory, which the request below relies on when it expects a memory hit.
    EXPECT_EQ(cache->imageFromDiskCache(styledKey).size(), QSize(2, 2));

    // The next request for the same style comes from memory without downloading again.
    Result again;
    request(url, KQWebImageRetryFailed, again, styler, "cell-thumb-style");
    EXPECT_EQ(again.type, CacheType::Memory);
    EXPECT_EQ(downloader->count(), 1u);
}

TEST_F(KQWebImageManagerTest, StylerThatReturnsNothingStoresNothing) {
    Result r;
    request(
        url, KQWebImageRetryFailed, r, [](const QImage &) { return QImage(); }, "none-style");
    ASSERT_TRUE(untilRequests(1));
    downloader->answer(0, picturetest::image(4, 4), picturetest::pngBytes(4, 4));
    ASSERT_TRUE(picturetest::waitUntil([&] { return r.calls == 1; }));
    // The caller still gets its one answer, with neither a picture nor an error, so a missing
    // error does not prove that there is a picture.
    EXPECT_TRUE(r.image.isNull());
    EXPECT_FALSE(r.error);
    cache->waitForDiskWork();
    EXPECT_FALSE(cache->diskImageExists(manager->cacheKeyForURL(QUrl(url), "none-style")));
}

TEST_F(KQWebImageManagerTest, FailedURLRule) {
    struct Case {
        int code;
        bool remembered;
    };
    for (Case c : {Case{-1004, true}, Case{404, true}, Case{ImageDownloader::kErrorNotConnected, false}}) {
        // Each round needs a new manager and downloader, or remembered URLs and request counts
        // would carry over. The temporary folder stays the same.
        SetUp();
        Result r;
        request(url, 0, r);
        ASSERT_TRUE(untilRequests(1));
        downloader->answer(0, QImage(), {}, error(c.code));
        ASSERT_TRUE(picturetest::waitUntil([&] { return r.calls == 1; }));
        EXPECT_EQ(r.error->code(), c.code);
        EXPECT_EQ(manager->failedURLs().size(), c.remembered ? 1u : 0u) << c.code;

        // Without bit 1 a remembered URL fails at once; with it, it downloads again.
        Result without;
        request(url, 0, without);
        if (c.remembered) {
            // No wait here either: a remembered URL is refused within the call, and with the code
            // for a bad URL instead of the original error.
            ASSERT_EQ(without.calls, 1);
            EXPECT_EQ(without.error->code(), -1100);
        }
        Result with;
        request(url, KQWebImageRetryFailed, with);
        // A remembered URL reached the downloader twice, with the first and the last request.
        // Otherwise the middle request got through as well, which makes three.
        ASSERT_TRUE(untilRequests(c.remembered ? 2 : 3));
    }
}

TEST_F(KQWebImageManagerTest, CancelledDuringDiskLookUpNeverAnswers) {
    // Stored in memory and on disk, then cleared from memory, so the request has to take the
    // slower way through the disk and can be cancelled on it.
    cache->storeImage(picturetest::image(3, 3), picturetest::pngBytes(3, 3), url, true);
    cache->waitForDiskWork();
    cache->clearMemory();
    Result r;
    auto op = request(url, KQWebImageRetryFailed, r);
    op->cancel();
    // The look-up has to finish before the queue is drained; the other way round, an answer it
    // posts could arrive after the check.
    cache->waitForDiskWork();
    EXPECT_TRUE(foundation::dispatch::drainForTests());
    EXPECT_EQ(r.calls, 0);
    EXPECT_EQ(downloader->count(), 0u);
    EXPECT_FALSE(manager->isRunning());
}

TEST_F(KQWebImageManagerTest, CancelledDuringDownloadAnswersAtMostNothingFinished) {
    Result r;
    auto op = request(url, KQWebImageRetryFailed, r);
    ASSERT_TRUE(untilRequests(1));
    op->cancel();
    EXPECT_TRUE(downloader->at(0).operation->isCancelled());
    // The fake answers in spite of the cancellation, like a download that finishes just as it is
    // cancelled.
    downloader->answer(0, picturetest::image(4, 4), picturetest::pngBytes(4, 4));
    EXPECT_TRUE(picturetest::waitUntil([&] { return !manager->isRunning(); }));
    EXPECT_TRUE(foundation::dispatch::drainForTests());
    // Both silence and a single answer are accepted, but an answer has to be an empty one:
    // finished, without picture or error.
    ASSERT_LE(r.calls, 1);
    if (r.calls == 1) {
        EXPECT_TRUE(r.image.isNull());
        EXPECT_FALSE(r.error);
        EXPECT_TRUE(r.finished);
    }
}

TEST_F(KQWebImageManagerTest, CancelBlockOfCancelledOperationRunsAtOnce) {
    KQWebImageCombinedOperation op;
    int runs = 0;
    op.setCancelBlock([&] { ++runs; });
    EXPECT_EQ(runs, 0);
    op.cancel();
    EXPECT_EQ(runs, 1);
    // A block that is set too late is run at once instead of being lost, and it is not kept
    // afterwards, so it cannot run a second time.
    op.setCancelBlock([&] { ++runs; });
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(op.cancelBlock());
}

TEST_F(KQWebImageManagerTest, MemoryOnlyOptionLeavesDiskEmpty) {
    Result r;
    request(url, KQWebImageRetryFailed | KQWebImageCacheMemoryOnly, r);
    ASSERT_TRUE(untilRequests(1));
    downloader->answer(0, picturetest::image(4, 4), picturetest::pngBytes(4, 4));
    ASSERT_TRUE(picturetest::waitUntil([&] { return r.calls == 1; }));
    cache->waitForDiskWork();
    EXPECT_FALSE(cache->diskImageExists(url));
    cache->clearMemory();
    Result again;
    request(url, KQWebImageRetryFailed | KQWebImageCacheMemoryOnly, again);
    // Memory was cleared and the disk never had the picture, so the second request has to download
    // it again.
    EXPECT_TRUE(untilRequests(2));
}

TEST_F(KQWebImageManagerTest, DownloaderBitsFollowTheRequestBits) {
    Result a, b;
    request(url, KQWebImageRetryFailed | KQWebImageLowPriority | KQWebImageProgressiveDownload, a);
    ASSERT_TRUE(untilRequests(1));
    // The retry bit concerns the manager alone and has no counterpart in the downloader's options.
    EXPECT_EQ(downloader->at(0).options,
              unsigned(ImageDownloader::LowPriority | ImageDownloader::ProgressiveDownload));

    // Refresh with a cached picture: the cached one first, then a download that ignores the URL cache's
    // answer.
    cache->storeImage(picturetest::image(2, 2), {}, url + "2", false);
    // The changed URL gives this request its own cache key, apart from the first one, which is
    // still waiting for its answer.
    request(url + "2", KQWebImageRefreshCached | KQWebImageProgressiveDownload, b);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(b.type, CacheType::Memory);
    ASSERT_TRUE(untilRequests(2));
    // Progressive download was requested but is not passed on, because a cached picture has
    // already been delivered.
    EXPECT_EQ(downloader->at(1).options,
              unsigned(ImageDownloader::UseURLCache | ImageDownloader::IgnoreCachedResponse));
    // "Nothing changed": no further answer.
    downloader->answer(1, QImage(), {});
    // The one operation left is the first request, which was never answered; the refresh has ended
    // without a second call.
    EXPECT_TRUE(picturetest::waitUntil([&] { return manager->runningOperations().size() == 1; }));
    // Ends the first request while its Result still exists, and the drain then runs whatever this
    // has queued.
    manager->cancelAll();
    EXPECT_TRUE(foundation::dispatch::drainForTests());
    EXPECT_EQ(b.calls, 1);
}

} // namespace
