/*
 * Turns a click on a video link into a player window. The hook passes the click to
 * startLoadWithEvent, which shows a loader and starts a fetcher; the fetcher's closures then open
 * a window or fall back to the browser. The set loadingURL_ ties the two ends together: an address
 * goes in before the fetch and comes out in whichever closure runs, so one link has one fetch at a
 * time.
 */
#include "PUIVideoPlayerController.h"

#include "Event.h"
#include "KQEventHandler.h"
#include "PMVideoURLFetcher.h"
#include "PUIAttributedTextRenderer.h"
#include "PUIVideoPlayerLoaderView.h"
#include "PUIVideoPlayerWindow.h"
#include "PliroExpandedURL.h"
#include "View.h"
#include "Window.h"

#include <cmath>

using foundation::Point;
using foundation::Rect;
using foundation::Size;

std::shared_ptr<PUIVideoPlayerController> PUIVideoPlayerController::sharedController() {
    // The pointer lives on the heap and is not destroyed at exit, so late callers during shutdown
    // still find the controller.
    static auto &shared =
        *new std::shared_ptr<PUIVideoPlayerController>(std::make_shared<PUIVideoPlayerController>());
    return shared;
}

void PUIVideoPlayerController::installAsVideoHook() {
    PUIAttributedTextRenderer::setVideoPlayerStartLoad([](const std::shared_ptr<toolkit::Event> &event,
                                                          const std::shared_ptr<toolkit::View> &view,
                                                          const std::shared_ptr<PliroExpandedURL> &url) {
        sharedController()->startLoadWithEvent(event, view, url);
    });
}

void PUIVideoPlayerController::startLoadWithEvent(const std::shared_ptr<toolkit::Event> &event,
                                                  const std::shared_ptr<toolkit::View> &view,
                                                  const std::shared_ptr<PliroExpandedURL> &url) {
    if (!url) return;
    const QString original = url->originalURL();
    // Addresses are compared as written, so two spellings of one page count as two links.
    if (original.isEmpty() || loadingURL_.contains(original)) return;
    loadingURL_.insert(original);

    auto loader = PUIVideoPlayerLoaderView::loaderView();
    if (view) {
        // Without an event the loader sits in the middle of the view.
        const Point at =
            event ? view->localPoint(*event) : Point(view->bounds().midX(), view->bounds().midY());
        loader->setCenter(at);
        view->addSubview(loader);
    }
    // The screen is read now because the view may have left its window by the time the fetch
    // answers.
    std::optional<Rect> visibleFrame;
    if (auto w = view ? view->window() : nullptr) visibleFrame = w->screenVisibleFrame();

    // Weak pointers keep a running fetch from prolonging the life of the controller or the loader.
    std::weak_ptr<PUIVideoPlayerController> weak =
        std::static_pointer_cast<PUIVideoPlayerController>(shared_from_this());
    std::weak_ptr<PUIVideoPlayerLoaderView> weakLoader = loader;
    PMVideoURLFetcher::fetchVideoURLWithURL(
        original,
        [weak, weakLoader, url, original, visibleFrame](const QString &videoURL) {
            if (auto l = weakLoader.lock()) l->removeFromSuperview();
            auto self = weak.lock();
            if (!self) return;
            self->showWindowWithVideoURL(videoURL, url, visibleFrame);
            self->loadingURL_.remove(original);
        },
        [weak, weakLoader, url, original] {
            if (auto l = weakLoader.lock()) l->removeFromSuperview();
            const QString shortURL = url->shortURL();
            if (!shortURL.isEmpty()) KQEventHandler::openURL(shortURL);
            if (auto self = weak.lock()) self->loadingURL_.remove(original);
        });
}

Point PUIVideoPlayerController::cascadedOrigin(Size size, const Rect &visibleFrame,
                                               const std::vector<Rect> &openFrames) {
    // Starts centred, then goes 50 right and 50 down per open window. For a 400 by 300 window on a
    // 1000 by 800 screen at the origin the centre gives (300, 250); one open window makes it (350,
    // 200).
    Point origin(std::round(visibleFrame.midX() - size.width / 2),
                 std::round(visibleFrame.midY() - size.height / 2));
    const double n = double(openFrames.size());
    origin.x += kCascadeStep * n;
    origin.y -= kCascadeStep * n;
    // While some open frame has the same y, the origin moves 50 left and 50 down. Only y is
    // compared. It falls on each move, so a frame matches at most once and the loop ends.
    for (bool moved = true; moved;) {
        moved = false;
        for (const Rect &f : openFrames)
            if (f.origin.y == origin.y) {
                origin.x -= kCascadeStep;
                origin.y -= kCascadeStep;
                moved = true;
                break;
            }
    }
    return origin;
}

std::shared_ptr<PUIVideoPlayerWindow> PUIVideoPlayerController::showWindowWithVideoURL(
    const QString &videoURL, const std::shared_ptr<PliroExpandedURL> &url, std::optional<Rect> visibleFrame) {
    // Listed before the new window is made, so the cascade counts just the earlier ones.
    const auto open = PUIVideoPlayerWindow::playerWindows();
    for (const auto &w : open)
        if (w->videoURL() == videoURL) {
            w->makeKeyAndOrderFront();
            return w;
        }
    auto window = PUIVideoPlayerWindow::initWithURL(videoURL, url ? url->attachmentTitle() : QString());
    window->setExpandedURL(url);
    std::vector<Rect> frames;
    frames.reserve(open.size());
    for (const auto &w : open)
        frames.push_back(w->frame());
    const Size size = window->frame().size;
    const Point origin = cascadedOrigin(size, visibleFrame.value_or(Rect()), frames);
    window->setFrame(Rect(origin, size), false);
    window->makeKeyAndOrderFront();
    return window;
}
