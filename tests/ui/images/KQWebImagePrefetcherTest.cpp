/*
 * Checks the order of the prefetcher's list, the large-image cache's storage and age limit, and
 * the path of prefetched pictures from a local HTTP server to disk. The order tests give the
 * prefetcher a null manager and look only at its list. The HTTP fixture puts two managers over
 * separate caches but one downloader, so a download begun through one holds back prefetches made
 * through the other. Prefetches run in later turns of the event loop, so these tests poll until
 * the work settles and then count what the server received.
 */
#include "KQWebImagePrefetcher.h"
#include "../platform/pictures/PictureTestSupport.h"
#include "Clock.h"
#include "KQLargeImageCache.h"
#include "KQWebImageManager.h"
#include "KQWebLargeImageManager.h"
#include "Log.h"
#include "Server.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include "SandboxSuite.h"

#include <gtest/gtest.h>

namespace {

// Flattens the items to their URLs in list order, so one comparison checks both membership and
// order.
QStringList urlsOf(const KQWebImagePrefetcher &prefetcher) {
    QStringList out;
    for (const auto &item : prefetcher.prefetchItems())
        out << item->imageURL();
    return out;
}

TEST(KQWebImagePrefetcherOrder, HighestPriorityFirstNewestFirstAmongEquals) {
    auto prefetcher = std::make_shared<KQWebImagePrefetcher>(nullptr); // list work only
    // A and B tie at priority 1, so the newer B goes ahead of A; C has priority 5 and goes ahead
    // of both.
    prefetcher->prefetchImageWithURL("A", 1);
    prefetcher->prefetchImageWithURL("B", 1);
    prefetcher->prefetchImageWithURL("C", 5);
    EXPECT_EQ(urlsOf(*prefetcher), (QStringList{"C", "B", "A"}));
    // A null item is dropped without a trace: the list keeps its three entries.
    prefetcher->addPrefetchItem(nullptr);
    EXPECT_EQ(prefetcher->prefetchItems().size(), 3u);
}

TEST(KQWebImagePrefetcherOrder, ReAddingMovesAnItemByItsNewPriority) {
    struct Case {
        int64_t newPriority;
        QStringList expected;
    };
    // The list starts as B(5), A(3). Re-adding B at 1 puts it behind A, at 3 it ties and leads as
    // the newer item, and at -1 it is still kept, at the end. In each case B appears once, so
    // re-adding replaces the old entry.
    for (const Case &c : {Case{1, {"A", "B"}}, Case{3, {"B", "A"}}, Case{-1, {"A", "B"}}}) {
        auto prefetcher = std::make_shared<KQWebImagePrefetcher>(nullptr);
        prefetcher->prefetchImageWithURL("B", 5);
        prefetcher->prefetchImageWithURL("A", 3);
        prefetcher->prefetchImageWithURL("B", c.newPriority);
        EXPECT_EQ(urlsOf(*prefetcher), c.expected) << c.newPriority;
    }
    // Equality goes by URL alone; priorities 1 and 9 do not make the items differ.
    EXPECT_TRUE(KQWebImagePrefetchItem("x", 1).isEqual(KQWebImagePrefetchItem("x", 9)));
}

TEST(KQLargeImageCacheTest, AlwaysLargeImageOnDiskOnlyForThirtySixHours) {
    // The name passed in has no effect: the namespace and the folder stay "large-image".
    KQLargeImageCache named("anything else");
    EXPECT_EQ(named.nameSpace(), "large-image");
    EXPECT_TRUE(named.diskCachePath().endsWith("/large-image"));
    EXPECT_FALSE(named.shouldCacheImagesInMemory());
    // 36 hours in seconds: 36 * 3600 = 129600.
    EXPECT_EQ(named.maxCacheAge(), 129600);
    EXPECT_NE(std::static_pointer_cast<pictures::ImageCache>(KQLargeImageCache::sharedImageCache()),
              pictures::ImageCache::sharedImageCache());
}

TEST(KQLargeImageCacheTest, TrimmingReadsTheThirtySixHourAge) {
    QTemporaryDir folder;
    auto cache = KQLargeImageCache::createInFolder(folder.path());
    for (const char *key : {"old", "young"})
        cache->storeImage(picturetest::image(2, 2), key);
    // Storing finishes on disk later, and the files must exist before their times can be changed
    // below.
    cache->waitForDiskWork();
    EXPECT_TRUE(cache->imageFromMemoryCache("old").isNull());
    const double now = foundation::Clock::current().now();
    // The ages lie a minute to either side of the limit: 129660 seconds has expired, 129540 has
    // not. They count back from the program's own clock, not from the time of storing.
    for (auto [key, age] : {std::pair{"old", 129600 + 60}, std::pair{"young", 129600 - 60}}) {
        QFile file(cache->cachePathForKey(key));
        // Qt sets a file's time only through an open file.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::fromSecsSinceEpoch(qint64(now) - age), QFileDevice::FileModificationTime);
    }
    bool done = false;
    cache->cleanDisk([&] { done = true; });
    ASSERT_TRUE(picturetest::waitUntil([&] { return done; }));
    EXPECT_FALSE(cache->diskImageExists("old"));
    EXPECT_TRUE(cache->diskImageExists("young"));
}

TEST(KQWebLargeImageManagerTest, OwnInstanceOverTheLargeCacheSharingTheOneDownloader) {
    // The managers must be two objects with two caches, yet share one downloader: the prefetcher
    // can only give way to other downloads if it sees them in the downloader it watches.
    auto large = KQWebLargeImageManager::sharedManager();
    auto shared = KQWebImageManager::sharedManager();
    EXPECT_NE(std::static_pointer_cast<KQWebImageManager>(large), shared);
    EXPECT_EQ(large->imageDownloader(), shared->imageDownloader());
    EXPECT_EQ(large->imageCache(),
              std::static_pointer_cast<pictures::ImageCache>(KQLargeImageCache::sharedImageCache()));
    EXPECT_EQ(KQWebImagePrefetcher::defaultPrefetcher()->manager(),
              std::static_pointer_cast<KQWebImageManager>(large));
}

// Managers over temporary caches and one real downloader, as in the program.
class LargeManager : public KQWebImageManager {
public:
    // The create call takes no arguments, so the cache and downloader reach the new manager
    // through these statics. They have to be set before each create.
    static inline pictures::ImageCacheRef nextCache;
    static inline pictures::ImageDownloaderRef nextDownloader;
    pictures::ImageCacheRef createCache() override { return nextCache; }
    pictures::ImageDownloaderRef createDownloader() override { return nextDownloader; }
};

class PrefetchOverHTTP : public testsupport::SandboxSuite {
protected:
    // The order matters: the first create takes the large cache, then nextCache is replaced so
    // that the second manager gets a cache of its own. nextDownloader stays the same for both,
    // which is what makes them compete.
    void SetUp() override {
        SandboxSuite::SetUp();
        downloader = std::make_shared<pictures::ImageDownloader>();
        LargeManager::nextDownloader = downloader;
        LargeManager::nextCache = largeCache = KQLargeImageCache::createInFolder(folder.path());
        large = KQWebImageManager::create<LargeManager>();
        LargeManager::nextCache = std::make_shared<pictures::ImageCache>("shared", folder.path());
        thumbs = KQWebImageManager::create<LargeManager>();
        prefetcher = KQWebImagePrefetcher::create(large);
    }
    // Queued work runs out while the fixture still exists. The statics are cleared afterwards,
    // since they would otherwise hold this test's cache and downloader beyond its end.
    void TearDown() override {
        foundation::dispatch::drainForTests();
        LargeManager::nextCache = nullptr;
        LargeManager::nextDownloader = nullptr;
    }

    static QString url(const std::string &path) { return QString::fromStdString(server->baseUrl() + path); }
    static size_t hits(const std::string &path) { return server->requestsTo(path).size(); }

    QTemporaryDir folder;
    std::shared_ptr<pictures::ImageDownloader> downloader;
    std::shared_ptr<KQLargeImageCache> largeCache;
    KQWebImageManagerRef large, thumbs;
    KQWebImagePrefetcherRef prefetcher;
};

TEST_F(PrefetchOverHTTP, DownloadsOneAtATimeIntoTheLargeCache) {
    foundation::LogCapture log;
    // Adding only schedules a prefetch, so both items are in the list before the first is chosen.
    // That is why p02, added second but with priority 2, is requested first.
    prefetcher->prefetchImageWithURL(url("/pictures/large/p01.png"));
    prefetcher->prefetchImageWithURL(url("/pictures/large/p02.png"), 2);
    // An empty list is not enough: an item leaves it when its prefetch starts, while the picture
    // may still be on its way.
    ASSERT_TRUE(picturetest::waitUntil([&] {
        return prefetcher->prefetchItems().empty() && !downloader->downloading() && !large->isRunning();
    }));
    largeCache->waitForDiskWork();
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/pictures/large/p02.png");
    EXPECT_EQ(requests[1].path, "/pictures/large/p01.png");
    EXPECT_TRUE(large->diskImageExistsForURL(QUrl(url("/pictures/large/p01.png"))));
    // The picture is on disk but not in memory, as the large cache keeps none there.
    EXPECT_TRUE(largeCache->imageFromMemoryCache(url("/pictures/large/p01.png")).isNull());
    EXPECT_TRUE(log.joined().contains("Download Queue Empty Now, 2 items to prefetch"));
}

TEST_F(PrefetchOverHTTP, WaitsWhileAnotherDownloadRunsAndStartsOnItsNotification) {
    sandbox::Answer slow;
    slow.path = "/pictures/thumbnail/p01.png";
    slow.delayMs = 3000; // far longer than the drain below, however loaded the machine
    server->setNextAnswers(slow);
    bool thumbDone = false;
    thumbs->downloadWithURL(
        QUrl(url(slow.path)), KQWebImageRetryFailed, nullptr,
        [&](const QImage &, const foundation::ErrorRef &, pictures::CacheType, bool) { thumbDone = true; });
    // The downloader must be busy before the item is added, or the prefetch could start at once
    // and the test would prove nothing.
    ASSERT_TRUE(picturetest::waitUntil([&] { return downloader->downloading(); }));
    prefetcher->prefetchImageWithURL(url("/pictures/large/p03.png"));
    foundation::dispatch::drainForTests(0.2); // runs the prefetch the add scheduled
    // The thumbnail is still on the wire: the item waits in the list.
    EXPECT_EQ(prefetcher->prefetchItems().size(), 1u);
    EXPECT_EQ(hits("/pictures/large/p03.png"), 0u);
    // The test makes no further call to the prefetcher; the end of the thumbnail's download alone
    // has to set it going.
    ASSERT_TRUE(picturetest::waitUntil([&] { return thumbDone && hits("/pictures/large/p03.png") == 1; }));
    EXPECT_TRUE(prefetcher->prefetchItems().empty());
}

TEST_F(PrefetchOverHTTP, PassesOverCachedPicturesBadItemsAndUnparsableURLs) {
    const QString cached = url("/pictures/large/p04.png");
    // Stored under the key the manager derives from the URL, as a lookup under another key would
    // miss and download the picture.
    largeCache->storeImage(picturetest::image(3, 3), large->cacheKeyForURL(QUrl(cached)));
    largeCache->waitForDiskWork();
    // Falling priorities put the three items that need no download ahead of p05, so p05 is reached
    // only if each of them is passed over.
    prefetcher->prefetchImageWithURL("http://exa mple.invalid/%zz", 9);
    prefetcher->prefetchImageWithURL(QString(), 8);
    prefetcher->prefetchImageWithURL(cached, 7);
    prefetcher->prefetchImageWithURL(url("/pictures/large/p05.png"), 1);
    ASSERT_TRUE(picturetest::waitUntil([&] {
        return prefetcher->prefetchItems().empty() && hits("/pictures/large/p05.png") == 1 &&
               !large->isRunning();
    }));
    // The single request is p05's, so the cached picture was not fetched again.
    EXPECT_EQ(server->requests().size(), 1u);
}

TEST_F(PrefetchOverHTTP, ALongRunOfUnparsableURLsIsPassedOverOneTurnAtATime) {
    // Each of these answers inside its request; taken by recursion they overflowed the stack.
    std::vector<KQWebImagePrefetchItemRef> items;
    // Priority 2 keeps all of these ahead of the one good URL, which has priority 1 and comes
    // last.
    for (int i = 0; i < 20000; ++i)
        items.push_back(KQWebImagePrefetchItem::itemWithImageURL(
            QStringLiteral("http://exa mple.invalid/%zz%1").arg(i), 2));
    items.push_back(KQWebImagePrefetchItem::itemWithImageURL(url("/pictures/large/p06.png"), 1));
    prefetcher->setPrefetchItems(std::move(items));
    foundation::LogCapture log; // one line a prefetch
    prefetcher->prefetch();
    // One call takes exactly one item: 20001 were set and 20000 remain. The rest follow in later
    // turns, each on a fresh stack.
    EXPECT_EQ(prefetcher->prefetchItems().size(), 20000u);
    ASSERT_TRUE(picturetest::waitUntil([&] {
        return prefetcher->prefetchItems().empty() && hits("/pictures/large/p06.png") == 1 &&
               !large->isRunning();
    }));
    EXPECT_EQ(server->requests().size(), 1u);
}

} // namespace
