#pragma once

// The viewer window of a picture viewer controller: the image viewer with a
// fading close on Space, Escape and a double click on the picture.

#include "KQImageViewer.h"

class PMPictureViewerController;

class PMMediaViewerWindow : public KQImageViewer {
public:
    // Seconds between the fading order-out and the close.
    static constexpr double kCloseDelay = 0.4;
    static constexpr double kFadeDuration = 0.15;

    static std::shared_ptr<PMMediaViewerWindow> create(QScreen *screen = nullptr);
    // Every open media viewer window, in opening order.
    static std::vector<std::shared_ptr<PMMediaViewerWindow>> mediaViewerWindows();

    std::shared_ptr<PMPictureViewerController> viewerController() const { return controller_.lock(); }
    void setViewerController(std::weak_ptr<PMPictureViewerController> c) { controller_ = std::move(c); }
    bool orderingOut() const { return orderingOut_; }
    bool closeWindowNextDoubleClick() const { return closeNextDoubleClick_; }
    std::shared_ptr<PliroPicture> currentMedia() const { return currentPicture(); }

    void fadeOutThenClose();
    // The close button and the close command: no fade.
    void performClose() override;
    void keyDown(const toolkit::Event &e) override;
    void hostViewMouseUp(toolkit::HostView &host, const toolkit::Event &event) override;

private:
    PMMediaViewerWindow() = default;

    std::weak_ptr<PMPictureViewerController> controller_;
    bool orderingOut_ = false;
    bool closeNextDoubleClick_ = false;
    std::shared_ptr<foundation::Timer> closeTimer_;
};
