/*
 * Follows a click on a video link through PUIVideoPlayerController: a loader view appears in the
 * text view, a fake web page is polled for the media address, and the result is either a player
 * window or the short link opened in the browser. Tests start a load, advance the virtual clock so
 * that a poll happens, and answer through the page kept by the fixture. The later tests skip the
 * fetch and check window reuse and placement directly, with a fixed screen rectangle so that
 * results do not depend on the real display.
 */
#include "PUIVideoPlayerController.h"
#include "Clock.h"
#include "Dispatch.h"
#include "FakePlayer.h"
#include "FakeWebPage.h"
#include "PUIVideoPlayerLoaderView.h"
#include "PUIVideoPlayerWindow.h"
#include "PUIView.h"
#include "Player.h"
#include "PliroExpandedURL.h"
#include "VideoLinkRecorder.h"
#include "Window.h"

#include <QDesktopServices>

#include <gtest/gtest.h>

using foundation::Point;
using foundation::Rect;

namespace {

class VideoPlayerController : public ::testing::Test {
protected:
    void SetUp() override {
        clock = foundation::VirtualClock::installNew();
        webpage::WebPage::setFactory([this](const QString &agent) {
            auto p = std::make_shared<webpage::FakeWebPage>(agent);
            pages.push_back(p);
            return p;
        });
        playback::Player::setFactory([] { return std::make_shared<playback::FakePlayer>(); });
        window = toolkit::Window::create(Rect(100, 100, 300, 300), toolkit::Window::Borderless);
        textView = std::make_shared<PUIView>(Rect(0, 0, 300, 300));
        window->setRootView(textView);
        url = std::make_shared<PliroExpandedURL>();
        url->setShortURL(QStringLiteral("http://t.pliro.example/v1"));
        url->setOriginalURL(QStringLiteral("http://video.example/v/1.html"));
        url->setType(1);
        // Takes over http links for the whole process, so a fallback lands in the recorder instead
        // of starting a real browser.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    }
    // The URL handler is removed while the recorder it points to still exists. Player windows live
    // in a shared list, so they are closed here to keep one test's windows from shifting the
    // cascade or being reused in the next.
    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        for (const auto &w : PUIVideoPlayerWindow::playerWindows())
            w->performClose();
        window->close();
        webpage::WebPage::setFactory(nullptr);
        playback::Player::setFactory(nullptr);
        foundation::dispatch::drainForTests(1);
        foundation::Clock::install(nullptr);
    }
    // The event is only built, not dispatched; tests hand it straight to the controller, which
    // centres the loader on its location.
    std::shared_ptr<toolkit::Event> click(Point at) {
        auto e = std::make_shared<toolkit::Event>(toolkit::EventType::LeftMouseUp);
        e->setLocationInWindow(at);
        return e;
    }
    // Picks the loader views out of the text view's children, so an empty result means that no
    // loading indicator is showing.
    std::vector<std::shared_ptr<PUIVideoPlayerLoaderView>> loaders() const {
        std::vector<std::shared_ptr<PUIVideoPlayerLoaderView>> out;
        for (const auto &v : textView->subviews())
            if (auto l = std::dynamic_pointer_cast<PUIVideoPlayerLoaderView>(v)) out.push_back(l);
        return out;
    }

    std::shared_ptr<foundation::VirtualClock> clock;
    std::vector<std::shared_ptr<webpage::FakeWebPage>> pages;
    std::shared_ptr<toolkit::Window> window;
    std::shared_ptr<PUIView> textView;
    std::shared_ptr<PliroExpandedURL> url;
    VideoLinkRecorder browser;
    std::shared_ptr<PUIVideoPlayerController> controller = std::make_shared<PUIVideoPlayerController>();
};

TEST_F(VideoPlayerController, DoubleClickMakesOneLoaderAndOneFetchThenAWindow) {
    controller->startLoadWithEvent(click(Point(50, 60)), textView, url);
    // The second click falls elsewhere but names the same link, which is still loading. It is
    // ignored, so the loader stays at the first click's point and no second page is made.
    controller->startLoadWithEvent(click(Point(80, 90)), textView, url);
    ASSERT_EQ(loaders().size(), 1u);
    EXPECT_EQ(loaders()[0]->center(), Point(50, 60));
    EXPECT_TRUE(loaders()[0]->isAnimating());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(controller->loadingURL().contains(url->originalURL()));

    clock->advance(0.5);
    ASSERT_TRUE(pages[0]->answer(QStringLiteral("http://media.example/a.mp4")));
    // The loader and the loading entry are gone as soon as the answer is delivered, without
    // another clock step.
    EXPECT_TRUE(loaders().empty());
    EXPECT_TRUE(controller->loadingURL().isEmpty());
    const auto windows = PUIVideoPlayerWindow::playerWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->videoURL(), QStringLiteral("http://media.example/a.mp4"));
    EXPECT_EQ(windows[0]->title(), QStringLiteral("视频"));
    EXPECT_EQ(windows[0]->expandedURL(), url);

    // A later click on the same link brings that window forward.
    controller->startLoadWithEvent(click(Point(50, 60)), textView, url);
    clock->advance(0.5);
    // The address is fetched anew, since the finished load is no longer in the loading set. Only
    // once the media address is known can the open window be matched, which is why there are two
    // pages but one window.
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_TRUE(pages[1]->answer(QStringLiteral("http://media.example/a.mp4")));
    EXPECT_EQ(PUIVideoPlayerWindow::playerWindows().size(), 1u);
}

TEST_F(VideoPlayerController, NoAddressInTimeOpensTheShortLink) {
    controller->startLoadWithEvent(click(Point(10, 10)), textView, url);
    // The failing poll comes at 10.5 s, so nothing has opened at 10.4 s and the link has been
    // handed over by 10.6 s.
    clock->advance(10.4);
    EXPECT_TRUE(browser.opened.isEmpty());
    clock->advance(0.2);
    EXPECT_EQ(browser.opened, QStringList{QStringLiteral("http://t.pliro.example/v1")});
    EXPECT_TRUE(loaders().empty());
    EXPECT_TRUE(controller->loadingURL().isEmpty());
    EXPECT_TRUE(PUIVideoPlayerWindow::playerWindows().empty());
}

// Covers an empty long address and a null link object; both return before a loader or page is
// made.
TEST_F(VideoPlayerController, LinksWithoutLongAddressDoNothing) {
    url->setOriginalURL(QString());
    controller->startLoadWithEvent(click(Point(10, 10)), textView, url);
    controller->startLoadWithEvent(click(Point(10, 10)), textView, nullptr);
    EXPECT_TRUE(loaders().empty());
    EXPECT_TRUE(pages.empty());
    EXPECT_TRUE(controller->loadingURL().isEmpty());
}

// Addresses are compared as text: a bare trailing "?" is enough to get a second window.
TEST_F(VideoPlayerController, ReusesOnlyTheExactAddress) {
    const Rect screen(0, 0, 1600, 1000);
    auto a = controller->showWindowWithVideoURL(QStringLiteral("http://media.example/a.mp4"), url, screen);
    auto again =
        controller->showWindowWithVideoURL(QStringLiteral("http://media.example/a.mp4"), url, screen);
    EXPECT_EQ(a, again);
    auto other =
        controller->showWindowWithVideoURL(QStringLiteral("http://media.example/a.mp4?"), url, screen);
    EXPECT_NE(a, other);
    EXPECT_EQ(PUIVideoPlayerWindow::playerWindows().size(), 2u);
}

TEST_F(VideoPlayerController, NewWindowsCascadeFromTheCentre) {
    const Rect screen(0, 0, 1600, 1000);
    std::vector<Point> origins;
    for (const char *u : {"http://m.example/1", "http://m.example/2", "http://m.example/3"})
        origins.push_back(
            controller->showWindowWithVideoURL(QString::fromUtf8(u), url, screen)->frame().origin);
    // The centred place for a 640 by 460 window is x (1600 - 640) / 2 = 480 and y (1000 - 460) / 2
    // = 270. Each window already open moves the next one 50 right and 50 down, and y grows
    // upwards, so down means a smaller y.
    EXPECT_EQ(origins[0], Point(480, 270));
    EXPECT_EQ(origins[1], Point(530, 220));
    EXPECT_EQ(origins[2], Point(580, 170)); // 100 right of and 100 below the centred place
}

TEST_F(VideoPlayerController, CascadeWalksPastWindowsAtTheSameHeight) {
    const foundation::Size size(640, 460);
    const Rect screen(0, 0, 1600, 1000);
    // Two open windows: the third would sit at y 170, where one already is, and
    // then at y 120, where the other is.
    const std::vector<Rect> open{Rect(0, 170, 640, 460), Rect(900, 120, 640, 460)};
    // Two open windows lower the centred y of 270 by 100 to 170. That height is taken, as is 120,
    // so the walk stops at 70. Only the heights of the open windows count here: their x values, 0
    // and 900, are nowhere near the result's 480.
    EXPECT_EQ(PUIVideoPlayerController::cascadedOrigin(size, screen, open), Point(480, 70));
    // No screen: centred on an empty rectangle.
    EXPECT_EQ(PUIVideoPlayerController::cascadedOrigin(size, Rect(), {}), Point(-320, -230));
}

} // namespace
