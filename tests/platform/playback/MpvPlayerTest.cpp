/*
 * Plays a four-second clip from a local sandbox server through the libmpv player, and checks what
 * the player shows, reports and asks for. One test carries a single player through loading, first
 * frame, pause, seek and end, so each step starts from the state the last one left. Ends counts
 * the listener's callbacks, and waitUntil turns the main queue and the Qt event loop between looks
 * at a condition.
 */
#include "MpvPlayer.h"
#include "Dispatch.h"
#include "Server.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The condition is looked at before the clock, so one that already holds returns at once and one
// that comes true in the last turn still counts.
bool waitUntil(const std::function<bool()> &done, double seconds = 20) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > seconds * 1000) return false;
        foundation::dispatch::drainForTests(0.02);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class Ends : public playback::PlayerListener {
public:
    void playerDidPlayToEnd() override { ++ends; }
    void playerFrameReady() override { ++frames; }
    int ends = 0;
    int frames = 0;
};

const QString kAgent = QStringLiteral("PliroTest/1.0 (player)");

TEST(MpvPlayer, PlaysSeeksAndEndsTheStandInsClip) {
    sandbox::Server server;
    ASSERT_TRUE(server.start()) << server.lastError();
    playback::MpvPlayer::setAudioOutput(QStringLiteral("null"));
    auto player = playback::MpvPlayer::create();
    if (!player->isReady()) GTEST_SKIP() << "libmpv could not be started here";
    auto ends = std::make_shared<Ends>();
    player->setListener(ends);
    player->setRenderSize(QSize(160, 120));

    // Only web addresses are taken.
    EXPECT_FALSE(player->load(QStringLiteral("file:///etc/passwd"), kAgent));
    EXPECT_FALSE(player->load(QStringLiteral("/etc/passwd"), kAgent));

    ASSERT_TRUE(player->load(QString::fromStdString(server.baseUrl() + "/_video/clip.y4m"), kAgent));
    player->play();
    // Both are awaited because the checks below read both: the size and pixels of a frame, and a
    // duration that is a number.
    ASSERT_TRUE(waitUntil([&] { return player->hasFirstFrame() && player->duration().isDefinite(); }));
    EXPECT_NEAR(player->duration().seconds, 4.0, 0.2);
    const QImage frame = player->currentFrame();
    ASSERT_EQ(frame.size(), QSize(160, 120));
    // The bar is bright on a dark ground somewhere along the middle row.
    int bright = 0;
    // Row 60 is the middle of the 120-pixel height. Some pixels must be bright, but fewer than 80
    // of the 160, so neither a black nor a white picture passes.
    for (int x = 0; x < frame.width(); ++x)
        if (qGray(frame.pixel(x, 60)) > 180) ++bright;
    EXPECT_GT(bright, 0);
    EXPECT_LT(bright, frame.width() / 2);

    player->pause();
    ASSERT_TRUE(waitUntil([&] { return player->isPaused(); }));
    // Frames are RGB32 with every padding byte opaque (mpv leaves it undefined).
    const QImage shown = player->renderFrame();
    ASSERT_EQ(shown.format(), QImage::Format_RGB32);
    int seeThrough = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x)
            if (qAlpha(line[x]) != 255) ++seeThrough;
    }
    EXPECT_EQ(seeThrough, 0);
    // A frame someone holds is never drawn over; one nobody holds is used again.
    const uchar *held = shown.constBits();
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(player->renderFrame().constBits(), held);
    // Only the address outlives this statement, as the returned image is a temporary. Its buffer
    // is then free, and must be back in use two calls later.
    const uchar *first = player->renderFrame().constBits();
    player->renderFrame();
    EXPECT_EQ(player->renderFrame().constBits(), first);
    player->seek(2);
    ASSERT_TRUE(waitUntil([&] { return std::abs(player->position() - 2) < 0.2; }));

    // Half a second before the end of the clip, so the end comes soon after play.
    player->seek(3.5);
    player->play();
    ASSERT_TRUE(waitUntil([&] { return ends->ends == 1; }));
    EXPECT_GT(ends->frames, 1);

    const auto requests = server.requestsTo("/_video/clip.y4m");
    ASSERT_FALSE(requests.empty());
    for (const auto &r : requests)
        EXPECT_EQ(r.header("User-Agent").value_or(""), kAgent.toStdString());
    // The player goes while the server still runs, and the queue is drained afterwards so that
    // work left on it runs within this test.
    player.reset();
    foundation::dispatch::drainForTests(1);
}

} // namespace
