#include "WebEngineTestSupport.h"

#include "Clock.h"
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
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroBaseStatus.h"
#include "PliroExpandedURL.h"
#include "PliroShortURLManager.h"
#include "PliroTimelineStream.h"
#include "PliroUser.h"
#include "SandboxSuite.h"
#include "ServiceSettings.h"
#include "StreamScreenHost.h"
#include "UITestSupport.h"
#include "VideoLinkRecorder.h"
#include "WebEnginePage.h"
#include "Window.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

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
        const QByteArray settings = QByteArray::fromStdString(server->settingsJson().dump());
        foundation::ServiceSettings::overrideForTests(QJsonDocument::fromJson(settings).object());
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
        rows.reset();
        Pliro::resetSharedForTests();
        PUIAttributedTextRenderer::setVideoPlayerStartLoad(nullptr);
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        for (const auto &w : PUIVideoPlayerWindow::playerWindows())
            w->performClose();
        window->close();
        waitUntil([] { return PMVideoURLFetcher::liveFetchers().empty(); }, 15);
        foundation::dispatch::drainForTests(2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        foundation::ServiceSettings::overrideForTests(QJsonObject());
    }
    std::shared_ptr<PliroExpandedURL> link(const std::string &path, const QString &shortURL) {
        auto url = std::make_shared<PliroExpandedURL>();
        url->setShortURL(shortURL);
        url->setOriginalURL(QString::fromStdString(server->baseUrl() + path));
        url->setType(1);
        return url;
    }
    // The demo user's home timeline in a column of a key window, signed in to the stand-in.
    void showHomeTimeline() {
        account = std::make_shared<PliroAccount>();
        auto user = std::make_shared<PliroUser>();
        user->setUserID(server->demoUserId());
        account->setUser(user);
        account->setApiRoot(QString::fromStdString(server->apiRoot()));
        account->setOAuth2Token(QString::fromStdString(server->issueToken(server->demoUserId(), false)));
        Pliro::sharedPliro()->addAccountPostsNotification(account, false);
        rows = std::make_unique<streamtest::StreamWindow>(420, 560);
        auto screen = std::make_shared<KQStatusStreamViewController>();
        screen->setAccount(account);
        screen->setStatusStream(account->timelineStream());
        rows->show(screen);
        auto stream = account->timelineStream();
        ASSERT_TRUE(waitUntil([&] { return stream->hasData() && !stream->isLoadingNewer(); }));
        rows->settle();
    }
    // The row showing the short link, once the link has come back expanded and the row
    // draws its video button; null when it never does.
    std::shared_ptr<KQStatusCell> rowWithVideo(const QString &shortURL) {
        std::shared_ptr<KQStatusCell> found;
        waitUntil([&] {
            rows->settle();
            found.reset();
            if (!PliroShortURLManager::defaultManager()->expandedURLWithShortURL(shortURL)) return false;
            auto table = rows->table();
            for (qint64 row = 0; row < table->numberOfRowsInSection(0); ++row) {
                auto cell =
                    std::dynamic_pointer_cast<KQStatusCell>(table->cellForRow(toolkit::IndexPath(0, row)));
                if (!cell || !cell->status() || !cell->status()->text().contains(shortURL)) continue;
                auto text = cell->content() ? cell->content()->attributedString() : nullptr;
                if (text && !text->attachments().empty()) found = cell;
            }
            return bool(found);
        });
        return found;
    }
    // The row's first link button in the host widget's coordinates (null when it has none).
    std::optional<QPoint> videoButtonPoint(KQStatusCell &cell) {
        auto renderer = cell.content();
        auto view = renderer ? renderer->view() : nullptr;
        auto text = renderer ? renderer->attributedString() : nullptr;
        if (!view || !text || text->attachments().empty()) return std::nullopt;
        const auto rects =
            renderer->rectsForCharacterRange(foundation::Range(text->attachments().front().first, 1));
        if (rects.empty()) return std::nullopt;
        return rows->at(*view, Point(rects.front().midX(), rects.front().midY()));
    }
    // A left click through the window's host on the row's first link button.
    void clickVideoButton(KQStatusCell &cell) {
        // A click into a window that is not key only makes it key; the other test
        // windows may hold the key when this one's click comes.
        rows->window->makeKeyAndOrderFront();
        ASSERT_TRUE(rows->window->isKeyWindow());
        auto at = videoButtonPoint(cell);
        ASSERT_TRUE(at);
        // QTest's move runs the event loop, in which a reload (a picture or another
        // link arriving) may move the row: the point is taken again after it, and
        // press and release go in without running the loop.
        QTest::mouseMove(rows->host(), *at);
        at = videoButtonPoint(cell);
        ASSERT_TRUE(at);
        QTest::mouseClick(rows->host(), Qt::LeftButton, {}, *at);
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
    // Loaders anywhere in a view tree.
    static size_t loadersIn(const toolkit::View &view) {
        size_t n = 0;
        for (const auto &v : view.subviews())
            n += (std::dynamic_pointer_cast<PUIVideoPlayerLoaderView>(v) ? 1 : 0) + loadersIn(*v);
        return n;
    }
    size_t loaders() const { return loadersIn(*textView); }
    static int visibleWindows() {
        int n = 0;
        for (const QWidget *w : QApplication::topLevelWidgets())
            n += w->isVisible() ? 1 : 0;
        return n;
    }
    size_t rowLoaders() const { return rows ? loadersIn(*rows->window->rootView()) : 0; }

    VideoLinkRecorder browser;
    std::shared_ptr<toolkit::Window> window;
    std::shared_ptr<PUIView> textView;
    std::shared_ptr<PliroAccount> account;
    std::unique_ptr<streamtest::StreamWindow> rows;
    streamtest::RecordingShell shell;
};

TEST_F(VideoEndToEnd, ClickOnARowsVideoButtonPlaysTheClipAndAHostilePageGetsNothing) {
    server->seedVideoStatuses();
    showHomeTimeline();
    const QString playing = QStringLiteral("http://t.pliro.example/vplay01");
    auto row = rowWithVideo(playing);
    ASSERT_TRUE(row) << "the row never showed its expanded video link";
    // The hostile page (no status carries it) at once too: its ten seconds run while the clip plays.
    const QString hostileShort = QStringLiteral("http://t.pliro.example/hostile");
    const int windowsBefore = visibleWindows();
    const size_t popUpsBefore = server->requestsTo("/_video/never.html").size();
    clickVideoLink(link("/_video/hostile.html", hostileShort), Point(100, 50));
    clickVideoButton(*row);
    EXPECT_EQ(rowLoaders(), 1u);
    EXPECT_EQ(loaders(), 1u);

    ASSERT_TRUE(waitUntil([] { return !PUIVideoPlayerWindow::playerWindows().empty(); }));
    auto player = PUIVideoPlayerWindow::playerWindows()[0];
    EXPECT_EQ(player->videoURL(), QString::fromStdString(server->baseUrl() + "/_video/clip.y4m"));
    EXPECT_EQ(rowLoaders(), 0u);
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
    ASSERT_TRUE(waitUntil([&] { return browser.opened.contains(hostileShort); }, 20));
    EXPECT_EQ(loaders(), 0u);
    EXPECT_EQ(PUIVideoPlayerWindow::playerWindows().size(), 1u);
    // The page's window.open: nothing on screen but the player, and its page never asked for.
    EXPECT_EQ(visibleWindows(), windowsBefore + 1);
    EXPECT_EQ(server->requestsTo("/_video/never.html").size(), popUpsBefore);
    EXPECT_TRUE(server->requestsTo("/_video/download.bin").empty() ||
                webpage::WebEnginePage::cancelledDownloads() > 0);
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    EXPECT_TRUE(QDir(downloads).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(browser.opened, QStringList{hostileShort});
}

TEST_F(VideoEndToEnd, PageWithoutVideoOpensTheShortLinkAfterTheTimeOut) {
    server->seedVideoStatuses();
    showHomeTimeline();
    auto row = rowWithVideo(QStringLiteral("http://t.pliro.example/vnever1"));
    ASSERT_TRUE(row);
    // Measured on the program's own clock, the one its time-out runs on: a virtual
    // machine's monotonic clock can run a fraction of a percent slow against it.
    const double start = foundation::Clock::current().now();
    clickVideoButton(*row);
    EXPECT_EQ(rowLoaders(), 1u);
    ASSERT_TRUE(waitUntil([&] { return !browser.opened.isEmpty(); }, 20));
    EXPECT_GE(foundation::Clock::current().now() - start, 10.0);
    EXPECT_EQ(browser.opened, QStringList{QStringLiteral("http://t.pliro.example/vnever1")});
    EXPECT_TRUE(PUIVideoPlayerWindow::playerWindows().empty());
    EXPECT_FALSE(server->requestsTo("/_video/never.html").empty());
}

} // namespace
