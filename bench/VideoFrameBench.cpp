// The cost of showing one video frame in a player window (mpv's software render
// of the stand-in's clip scaled to 640 × 460, made the picture view's layer
// contents, the whole window's view tree composed) against mpv's software render
// of the same frame alone. Target: ratio of the medians ≤ 1.5.

#include "Compositor.h"
#include "Dispatch.h"
#include "DrawingContext.h"
#include "FrameTiming.h"
#include "Image.h"
#include "MpvPlayer.h"
#include "PUIVideoPlayerRootView.h"
#include "Server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    sandbox::Server server;
    if (!server.start()) {
        std::fprintf(stderr, "video_frame_bench: %s\n", server.lastError().c_str());
        return 1;
    }
    playback::MpvPlayer::setAudioOutput(QStringLiteral("null"));
    auto player = playback::MpvPlayer::create();
    if (!player->isReady()) {
        std::fprintf(stderr, "video_frame_bench: libmpv could not be started\n");
        return 1;
    }
    const QSize size(640, 460);
    player->setRenderSize(size);
    player->load(QString::fromStdString(server.baseUrl() + "/_video/clip.y4m"),
                 QStringLiteral("PliroBench/1.0"));
    player->play();
    QElapsedTimer wait;
    wait.start();
    while (!player->hasFirstFrame() && wait.elapsed() < 20000) {
        foundation::dispatch::drainForTests(0.02);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (!player->hasFirstFrame()) {
        std::fprintf(stderr, "video_frame_bench: no frame\n");
        return 1;
    }
    player->pause();

    auto root = PUIVideoPlayerRootView::create(foundation::Rect(0, 0, size.width(), size.height()));
    root->layoutIfNeeded();
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    // The render alone goes into an image nobody else holds, so it never pays for a copy.
    QImage alone(size, QImage::Format_RGB32);
    std::vector<double> aloneTimes, shownTimes;
    for (int i = 0; i < 200; ++i) {
        frametiming::recordMicros(aloneTimes, [&] { player->renderInto(alone); });
        // What the player and its view do for each new frame: a fresh frame image,
        // made the picture view's contents, then the window composed.
        frametiming::recordMicros(shownTimes, [&] {
            const QImage frame = player->renderFrame();
            root->playerView()->layer().setContents(std::make_shared<toolkit::Image>(frame, 1.0));
            root->prepareTreeForComposition();
            QPainter p(&target);
            toolkit::DrawingContext::setUpYUp(p, target.height(), 1.0);
            toolkit::Compositor::composeView(p, *root);
        });
    }
    const double a = frametiming::median(aloneTimes), s = frametiming::median(shownTimes);
    std::printf(
        "video frame shown in the window median: %.0f us; software render alone median: %.0f us; ratio %.2f "
        "(target <= 1.5)\n",
        s, a, s / a);
    player.reset();
    foundation::dispatch::shutdown();
    return 0;
}
