/*
 * Tests how an image view loads, replaces and clears its picture, with a real cache in a temporary
 * folder and a fake downloader that the test answers by request index. A load goes from the view
 * to its manager, on to the cache, and to the downloader only on a miss, so the request count
 * shows whether the cache was enough. A test has to wait until a request exists before answering
 * it, and then until the view has taken the result.
 */
#include "KQWebImageView.h"
#include "../platform/pictures/PictureTestSupport.h"
#include "FakeImageDownloader.h"
#include "Layer.h"
#include "PUIImageStyles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using pictures::CacheType;

namespace {

// Hands the fixture's cache and downloader to a manager whose create call takes no arguments; both
// statics must be set before that call.
class ViewManager : public KQWebImageManager {
public:
    static inline pictures::ImageCacheRef nextCache;
    static inline pictures::ImageDownloaderRef nextDownloader;
    pictures::ImageCacheRef createCache() override { return nextCache; }
    pictures::ImageDownloaderRef createDownloader() override { return nextDownloader; }
};

// A view over a manager of its own, with a placeholder as the subclasses have.
class TestView : public KQWebImageView {
public:
    TestView(KQWebImageManagerRef manager, toolkit::ImageRef placeholder)
        : KQWebImageView(foundation::Rect(0, 0, 50, 50)), manager_(std::move(manager)),
          placeholder_(std::move(placeholder)) {}
    // The spelling has to match the base class's virtual method, or the override does not compile.
    toolkit::ImageRef defalutPlaceholder() override { return placeholder_; }

protected:
    // Keeps the view on the fixture's manager, so request counts and cached pictures belong to one
    // test.
    KQWebImageManagerRef imageManager() const override { return manager_; }

private:
    KQWebImageManagerRef manager_;
    toolkit::ImageRef placeholder_;
};

class KQWebImageViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        cache = std::make_shared<pictures::ImageCache>("views", folder.path());
        downloader = std::make_shared<FakeImageDownloader>();
        ViewManager::nextCache = cache;
        ViewManager::nextDownloader = downloader;
        manager = KQWebImageManager::create<ViewManager>();
        placeholder = std::make_shared<toolkit::Image>(picturetest::image(1, 1, Qt::gray));
        view = std::make_shared<TestView>(manager, placeholder);
    }
    // Main-thread work is drained first, as it may still start disk writes. Those must end before
    // the temporary folder is removed along with the fixture.
    void TearDown() override {
        foundation::dispatch::drainForTests();
        cache->waitForDiskWork();
        ViewManager::nextCache = nullptr;
        ViewManager::nextDownloader = nullptr;
    }
    // Waits for at least n requests. A test that allows no more than n checks the exact count
    // itself.
    bool untilRequests(size_t n) {
        return picturetest::waitUntil([&] { return downloader->count() >= n; });
    }
    // Answers request i, counted from 0, with a picture and PNG bytes of the same size. Tests give
    // each answer its own size to tell which one the view shows.
    void answer(size_t i, QSize size) {
        downloader->answer(i, picturetest::image(size.width(), size.height()),
                           picturetest::pngBytes(size.width(), size.height()));
    }

    QTemporaryDir folder;
    std::shared_ptr<pictures::ImageCache> cache;
    std::shared_ptr<FakeImageDownloader> downloader;
    KQWebImageManagerRef manager;
    toolkit::ImageRef placeholder;
    std::shared_ptr<TestView> view;
    const QUrl first{"http://127.0.0.1:9/first.png"};
    const QUrl second{"http://127.0.0.1:9/second.png"};
};

TEST_F(KQWebImageViewTest, SameURLWhileLoadingStartsOneRequestAndAFailureAllowsAnother) {
    // The second call finds the same URL already loading and joins that load; the count of 1 below
    // proves it.
    view->setImageWithURL(first, KQWebImageView::ThumbStyle);
    view->setImageWithURL(first, KQWebImageView::ThumbStyle);
    EXPECT_TRUE(view->loading());
    EXPECT_EQ(view->image(), placeholder);
    ASSERT_TRUE(untilRequests(1));
    downloader->answer(0, QImage(), {}, foundation::Error::make("NSURLErrorDomain", -1004));
    ASSERT_TRUE(picturetest::waitUntil([&] { return !view->loading(); }));
    EXPECT_FALSE(view->loaded());
    EXPECT_EQ(view->image(), placeholder);
    // Still one request after the failure: the view does not retry by itself, but a new call for
    // the same URL may.
    EXPECT_EQ(downloader->count(), 1u);

    view->setImageWithURL(first, KQWebImageView::ThumbStyle);
    ASSERT_TRUE(untilRequests(2));
    answer(1, {80, 80});
    ASSERT_TRUE(picturetest::waitUntil([&] { return view->loaded(); }));
    // The thumbnail style turns the 80 by 80 answer into 64 points a side, so 128 pixels on a
    // screen of scale 2.
    EXPECT_EQ(view->image()->qimage().size(), QSize(64, 64) * PUIImageStyles::mainScreenScale());
    EXPECT_EQ(view->layer().contents(), view->image());
    // Loaded: asking again changes nothing.
    view->setImageWithURL(first, KQWebImageView::ThumbStyle);
    EXPECT_FALSE(view->loading());
    // A wrongly started request would show only after queued work has run, so the queue is drained
    // before counting.
    EXPECT_TRUE(foundation::dispatch::drainForTests());
    EXPECT_EQ(downloader->count(), 2u);
}

TEST_F(KQWebImageViewTest, RecycledViewNeverShowsThePictureOfTheRowItLeft) {
    view->setImageWithURL(first);
    ASSERT_TRUE(untilRequests(1));
    // Giving the view another URL cancels the first load. The first request is answered all the
    // same, to show that a late picture is not displayed.
    view->setImageWithURL(second);
    ASSERT_TRUE(untilRequests(2));
    EXPECT_TRUE(downloader->at(0).operation->isCancelled());
    answer(0, {11, 11});
    EXPECT_TRUE(foundation::dispatch::drainForTests());
    // The 11-pixel picture belonged to the first URL, so the view still shows the placeholder it
    // took on for the second.
    EXPECT_EQ(view->image(), placeholder);
    answer(1, {22, 22});
    ASSERT_TRUE(picturetest::waitUntil([&] { return view->loaded(); }));
    EXPECT_EQ(view->image()->qimage().size(), QSize(22, 22));
    EXPECT_EQ(view->imageURL(), second);
}

TEST_F(KQWebImageViewTest, MemoryHitShowsBeforeTheCallReturns) {
    // Styled pictures are cached under a key made from both URL and style. The plain key would
    // miss here and start a download.
    const QString avatarKey = manager->cacheKeyForURL(first, PUIImageStyles::kAvatarStyleKey);
    cache->storeImage(picturetest::image(50, 50), {}, avatarKey, false);
    view->setImageWithURL(first, KQWebImageView::AvatarStyle);
    // Nothing is waited for: a picture found in memory is set inside the call, so a recycled view
    // does not flash its placeholder.
    EXPECT_TRUE(view->loaded());
    EXPECT_EQ(view->image()->qimage().size(), QSize(50, 50));
    EXPECT_TRUE(view->loading()); // the finished operation is still held
    EXPECT_EQ(downloader->count(), 0u);
}

TEST_F(KQWebImageViewTest, NullURLClearsToThePlaceholderAndStartsNothing) {
    cache->storeImage(picturetest::image(5, 5), {}, manager->cacheKeyForURL(first), false);
    view->setImageWithURL(first);
    // The view must hold a picture first, or the placeholder seen below would prove nothing about
    // clearing.
    ASSERT_TRUE(view->loaded());
    view->setImageWithURL(QUrl());
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_FALSE(view->loading());
    EXPECT_TRUE(view->imageURL().isEmpty());
    EXPECT_TRUE(foundation::dispatch::drainForTests());
    EXPECT_EQ(downloader->count(), 0u);
}

TEST_F(KQWebImageViewTest, OtherDrawingStylesLoadThePlainPictureUnderThePlainKey) {
    // Index of the next request. One downloader serves both rounds, so its count keeps growing:
    // round one answers request 0, round two request 1.
    size_t n = 0;
    for (int style : {0, 3}) {
        // Each style gets its own URL, as a shared one would be served from the cache in the
        // second round.
        const QUrl url(QStringLiteral("http://127.0.0.1:9/plain-%1.png").arg(style));
        view->setImageWithURL(url, style);
        ASSERT_TRUE(untilRequests(n + 1));
        answer(n++, {30, 20});
        ASSERT_TRUE(picturetest::waitUntil([&] { return view->loaded(); })) << style;
        // The 30 by 20 answer comes through unscaled and is stored under the key without a style.
        EXPECT_EQ(view->image()->qimage().size(), QSize(30, 20));
        cache->waitForDiskWork();
        EXPECT_TRUE(cache->diskImageExists(manager->cacheKeyForURL(url))) << style;
    }
}

TEST_F(KQWebImageViewTest, CacheLookUpWithoutDownload) {
    const QString thumbKey = manager->cacheKeyForURL(first, PUIImageStyles::kThumbStyleKey);
    cache->storeImage(picturetest::image(64, 64), picturetest::pngBytes(64, 64), thumbKey, true);
    cache->waitForDiskWork();
    // With memory emptied after the write has finished, the picture can only come from disk.
    cache->clearMemory();
    view->setImageFromCacheWithURL(first, PUIImageStyles::kThumbStyleKey);
    EXPECT_TRUE(view->loaded());
    EXPECT_EQ(view->image()->qimage().size(), QSize(64, 64));
    // A miss puts the placeholder back in place of the earlier picture and sends no request.
    view->setImageFromCacheWithURL(second, PUIImageStyles::kThumbStyleKey);
    EXPECT_FALSE(view->loaded());
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_EQ(downloader->count(), 0u);
}

TEST_F(KQWebImageViewTest, LateAnswerOfACancelledLoadLeavesTheNewLoadOfTheSameURL) {
    view->setImageWithURL(first);
    ASSERT_TRUE(untilRequests(1));
    // Without the cancel, the next call would join the running load instead of starting a second.
    view->cancelCurrentImageLoad();
    view->setImageWithURL(first);
    ASSERT_TRUE(untilRequests(2));
    answer(0, {11, 11}); // arrives as the empty answer of a cancelled request
    EXPECT_TRUE(foundation::dispatch::drainForTests());
    // Both loads have the same URL, so the URL cannot tell them apart. The late answer must be
    // matched to its own operation, or it would end the load that replaced it.
    EXPECT_TRUE(view->loading());
    answer(1, {22, 22});
    ASSERT_TRUE(picturetest::waitUntil([&] { return view->loaded(); }));
    EXPECT_EQ(view->image()->qimage().size(), QSize(22, 22));
}

TEST_F(KQWebImageViewTest, AThumbnailHasOneSizeFromDownloadMemoryAndDisk) {
    // Styled at scale 2, as on a high-density screen; the ratio it carries is
    // lost on the way through the disk.
    const auto styler = [](const QImage &picture) {
        // Scale 2 makes 64 points into 128 pixels; the ratio set on the next line lets the picture
        // report 64 points again.
        QImage styled = PUIImageStyles::macThumbFromNSImage(picture, 2)->qimage();
        styled.setDevicePixelRatio(2);
        return styled;
    };
    const QString key = PUIImageStyles::kThumbStyleKey;
    view->setImageWithURL(first, key, styler);
    ASSERT_TRUE(untilRequests(1));
    answer(0, {80, 80});
    ASSERT_TRUE(picturetest::waitUntil([&] { return view->loaded(); }));
    cache->waitForDiskWork();
    std::vector<std::pair<const char *, toolkit::ImageRef>> shown = {{"downloaded", view->image()}};

    // A new view is needed for each source, because one that has already loaded this URL ignores a
    // second request for it.
    auto again = std::make_shared<TestView>(manager, placeholder);
    again->setImageWithURL(first, key, styler);
    // Read without waiting, since a memory hit is complete when the call returns.
    shown.emplace_back("memory", again->image());
    cache->clearMemory();
    again = std::make_shared<TestView>(manager, placeholder);
    again->setImageWithURL(first, key, styler);
    // Unlike the memory hit, a load from disk may finish in a later turn.
    ASSERT_TRUE(picturetest::waitUntil([&] { return again->loaded(); }));
    shown.emplace_back("disk", again->image());
    again->setImageFromCacheWithURL(first, key);
    shown.emplace_back("cache look-up", again->image());
    for (const auto &[from, image] : shown) {
        ASSERT_TRUE(image) << from;
        // Whatever the source, the picture has 128 pixels and 64 points a side. A disk picture
        // shown with a ratio of 1 would measure 128 points and appear twice as large.
        EXPECT_EQ(image->qimage().size(), QSize(128, 128)) << from;
        EXPECT_EQ(image->size().width, 64) << from;
        EXPECT_EQ(image->size().height, 64) << from;
    }
    EXPECT_EQ(downloader->count(), 1u);
}

} // namespace
