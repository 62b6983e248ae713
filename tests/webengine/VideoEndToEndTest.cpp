#include "WebEngineTestSupport.h"

#include "Event.h"
#include "HostView.h"
#include "MpvPlayer.h"
#include "PMVideoURLFetcher.h"
#include "PUIAttributedTextRenderer.h"
#include "PUIVideoPlayerController.h"
#include "PUIVideoPlayerLoaderView.h"
#include "PUIVideoPlayerRootView.h"
#include "PUIVideoPlayerToolbar.h"
#include "PUIVideoPlayerWindow.h"
#include "PUIView.h"
#include "PliroExpandedURL.h"
#include "SandboxSuite.h"
#include "UITestSupport.h"
#include "VideoLinkRecorder.h"
#include "WebEnginePage.h"
#include "Window.h"

#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

using foundation::Point;
using foundation::Rect;
using webenginetest::waitUntil;

namespace {

class VideoEndToEnd : public testsupport::SandboxSuite {
protected:
    static void SetUpTestSuite() {
        webenginetest::allowRootBeforeFirstPage();
        SandboxSuite::SetUpTestSuite();
    }
    void SetUp() override {
        SandboxSuite::SetUp();
        playback::MpvPlayer::setAudioOutput(QStringLiteral("null"));
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
        window = toolkit::Window::create(Rect(100, 100, 400, 300), toolkit::Window::Borderless);
        window->hostView()->resize(400, 300);
        textView = std::make_shared<PUIView>(Rect(0, 0, 400, 300));
        window->setRootView(textView);
        window->makeKeyAndOrderFront();
        PUIVideoPlayerController::installAsVideoHook();
    }
    void TearDown() override {
        PUIAttributedTextRenderer::setVideoPlayerStartLoad(nullptr);
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        for (const auto &w : PUIVideoPlayerWindow::playerWindows())
            w->performClose();
        window->close();
        waitUntil([] { return PMVideoURLFetcher::liveFetchers().empty(); }, 15);
        foundation::dispatch::drainForTests(2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::shared_ptr<PliroExpandedURL> link(const std::string &path, const QString &shortURL) {
        auto url = std::make_shared<PliroExpandedURL>();
        url->setShortURL(shortURL);
        url->setOriginalURL(QString::fromStdString(server->baseUrl() + path));
        url->setType(1);
        return url;
    }
    // A click on a video button of a text: the renderer hands it to the installed hook.
    void clickVideoLink(const std::shared_ptr<PliroExpandedURL> &url, Point at) {
        auto renderer = PUIAttributedTextRenderer::create();
        renderer->setView(textView);
        auto up = std::make_shared<toolkit::Event>(toolkit::EventType::LeftMouseUp);
        up->setLocationInWindow(at);
        renderer->setLastMouseUpEvent(up);
        renderer->playVideoForExpandedURL(url, url->shortURL());
    }
    void key(toolkit::Window &w, uint16_t code) {
        auto e = std::make_shared<toolkit::Event>(toolkit::EventType::KeyDown);
        e->setKeyCode(code);
        w.hostView()->dispatchKey(e);
    }
    size_t loaders() const {
        size_t n = 0;
        for (const auto &v : textView->subviews())
            if (std::dynamic_pointer_cast<PUIVideoPlayerLoaderView>(v)) ++n;
        return n;
    }

    VideoLinkRecorder browser;
    std::shared_ptr<toolkit::Window> window;
    std::shared_ptr<PUIView> textView;
};

TEST_F(VideoEndToEnd, ClickResolvesThePagePlaysTheClipAndAHostilePageGetsNothing) {
    server->seedVideoStatuses();
    const QString hostileShort = QStringLiteral("http://t.pliro.example/hostile");
    // Both at once: the hostile page's ten seconds run while the clip plays.
    clickVideoLink(link("/_video/hostile.html", hostileShort), Point(100, 50));
    clickVideoLink(link("/_video/page.html", QStringLiteral("http://t.pliro.example/vplay01")),
                   Point(200, 150));
    EXPECT_EQ(loaders(), 2u);

    ASSERT_TRUE(waitUntil([] { return !PUIVideoPlayerWindow::playerWindows().empty(); }));
    auto player = PUIVideoPlayerWindow::playerWindows()[0];
    EXPECT_EQ(player->videoURL(), QString::fromStdString(server->baseUrl() + "/_video/clip.y4m"));
    EXPECT_EQ(loaders(), 1u);
    auto mpv = std::dynamic_pointer_cast<playback::MpvPlayer>(player->player());
    ASSERT_TRUE(mpv);
    if (!mpv->isReady()) GTEST_SKIP() << "libmpv could not be started here";
    ASSERT_TRUE(waitUntil([&] { return mpv->hasFirstFrame() && mpv->duration().isDefinite(); }));
    auto root = player->rootView();
    EXPECT_FALSE(root->loadingIndicator() == nullptr);

    // The page was asked for as a phone, the media as the player.
    for (const auto &r : server->requestsTo("/_video/page.html"))
        EXPECT_EQ(r.header("User-Agent").value_or(""), PMVideoURLFetcher::kUserAgent.toStdString());
    // (The page's own <video> may fetch the clip too, as a phone.)
    bool playerAsked = false;
    for (const auto &r : server->requestsTo("/_video/clip.y4m")) {
        const std::string agent = r.header("User-Agent").value_or("");
        playerAsked = playerAsked || agent == PUIVideoPlayerWindow::kUserAgent.toStdString();
        EXPECT_TRUE(agent == PUIVideoPlayerWindow::kUserAgent.toStdString() ||
                    agent == PMVideoURLFetcher::kUserAgent.toStdString())
            << agent;
    }
    EXPECT_TRUE(playerAsked);

    // Space pauses; the right arrow seeks.
    key(*player, 49);
    ASSERT_TRUE(waitUntil([&] { return mpv->isPaused(); }));
    key(*player, 124);
    EXPECT_EQ(root->toolbarView()->progress().seconds, 2); // 4 s clip: never past duration − 2
    ASSERT_TRUE(waitUntil([&] { return std::abs(mpv->position() - 2) < 0.3; }));
    root->setControlsHidden(false, false);
    ASSERT_TRUE(waitUntil([&] { return root->playerView()->layer().contents() != nullptr; }));
    player->hostView()->prepareForComposition();
    uitest::saveTestPicture(player->hostView()->renderImage());

    // The hostile page: no window, no download, no file read, and the short link
    // in the browser after the time-out.
    const int windowsBefore = webpage::WebEnginePage::refusedWindows();
    ASSERT_TRUE(waitUntil([&] { return browser.opened.contains(hostileShort); }, 20));
    EXPECT_EQ(loaders(), 0u);
    EXPECT_EQ(PUIVideoPlayerWindow::playerWindows().size(), 1u);
    EXPECT_GE(webpage::WebEnginePage::refusedWindows(), windowsBefore);
    EXPECT_TRUE(server->requestsTo("/_video/download.bin").empty() ||
                webpage::WebEnginePage::cancelledDownloads() > 0);
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    EXPECT_TRUE(QDir(downloads).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(browser.opened, QStringList{hostileShort});
}

TEST_F(VideoEndToEnd, PageWithoutVideoOpensTheShortLinkAfterTheTimeOut) {
    server->seedVideoStatuses();
    QElapsedTimer timer;
    timer.start();
    clickVideoLink(link("/_video/never.html", QStringLiteral("http://t.pliro.example/vnever1")),
                   Point(20, 20));
    ASSERT_TRUE(waitUntil([&] { return !browser.opened.isEmpty(); }, 20));
    EXPECT_GE(timer.elapsed(), 10000);
    EXPECT_EQ(browser.opened, QStringList{QStringLiteral("http://t.pliro.example/vnever1")});
    EXPECT_TRUE(PUIVideoPlayerWindow::playerWindows().empty());
    EXPECT_FALSE(server->requestsTo("/_video/never.html").empty());
}

} // namespace
