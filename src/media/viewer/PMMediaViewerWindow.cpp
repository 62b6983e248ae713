/*
 * Closes a picture viewer through its controller, or directly with closeViewer() when there is
 * none. Certain keys and a double click hide the window at once and close it after a delay, while
 * performClose() does not wait. Both routes let the controller make the next viewer key before
 * this one closes.
 */
#include "PMMediaViewerWindow.h"

#include "Control.h"
#include "HostView.h"
#include "PMPictureViewerController.h"
#include "Timer.h"

std::shared_ptr<PMMediaViewerWindow> PMMediaViewerWindow::create(QScreen *screen) {
    std::shared_ptr<PMMediaViewerWindow> window(new PMMediaViewerWindow);
    // Called on the finished object, since a virtual call from a base constructor would not reach
    // an override.
    window->setUpViewer(screen);
    return window;
}

std::vector<std::shared_ptr<PMMediaViewerWindow>> PMMediaViewerWindow::mediaViewerWindows() {
    std::vector<std::shared_ptr<PMMediaViewerWindow>> out;
    for (const auto &viewer : imageViewers())
        if (auto w = std::dynamic_pointer_cast<PMMediaViewerWindow>(viewer)) out.push_back(w);
    return out;
}

void PMMediaViewerWindow::fadeOutThenClose() {
    // Further keys or clicks during the delay must not start the timer again.
    if (orderingOut_) return;
    // A short fade where the window system composites; the window leaves at once.
    setAlphaValue(0);
    orderOut();
    orderingOut_ = true;
    auto controller = viewerController();
    if (controller) controller->makeNextViewerKeyWindow();
    std::weak_ptr<PMPictureViewerController> weak = controller;
    std::weak_ptr<PMMediaViewerWindow> weakSelf =
        std::static_pointer_cast<PMMediaViewerWindow>(shared_from_this());
    // Both references are weak, so the wait keeps neither object alive; the window closes itself
    // only if the controller is gone.
    closeTimer_ = foundation::Timer::scheduled(kCloseDelay, false, [weak, weakSelf](foundation::Timer &) {
        if (auto c = weak.lock())
            c->close();
        else if (auto w = weakSelf.lock())
            w->closeViewer();
    });
}

void PMMediaViewerWindow::performClose() {
    auto controller = viewerController();
    if (!controller) {
        closeViewer();
        return;
    }
    controller->makeNextViewerKeyWindow();
    controller->close();
}

void PMMediaViewerWindow::keyDown(const toolkit::Event &e) {
    if (e.keyCode() == 49 || e.keyCode() == 53) {
        fadeOutThenClose();
        return;
    }
    KQImageViewer::keyDown(e);
}

void PMMediaViewerWindow::hostViewMouseUp(toolkit::HostView &host, const toolkit::Event &event) {
    auto view = host.viewAtPoint(event.locationInWindow());
    const bool control = dynamic_cast<toolkit::Control *>(view.get()) != nullptr;
    if (event.clickCount() == 1) {
        // Remembers whether the first click missed the controls, so a click on a side zone
        // followed quickly by one on the picture does not close the window.
        closeNextDoubleClick_ = !control;
    } else if (event.clickCount() == 2 && !control && closeNextDoubleClick_) {
        closeNextDoubleClick_ = false;
        fadeOutThenClose();
    }
}
