#pragma once

// A borderless black window with rounded corners that plays one media
// address. Open windows are listed in opening order; the list holds them, so a
// window lives until it leaves the list, which only performClose() (also a
// close asked by the window manager) does. Main thread only.

#include "PUIActionResponder.h"
#include "Window.h"

#include <QString>

#include <memory>
#include <vector>

class PUIVideoPlayerRootView;
class PliroExpandedURL;

namespace playback {
class Player;
}

class PUIVideoPlayerWindow : public toolkit::Window, public PUIActionResponder {
public:
    // The User-Agent the media is asked for with.
    static const QString kUserAgent;
    static constexpr double kWidth = 640;
    static constexpr double kHeight = 460;

    // A copy of the list of open player windows, in opening order.
    static std::vector<std::shared_ptr<PUIVideoPlayerWindow>> playerWindows();
    // Creates the window with its player and starts playback; the caller places and shows it.
    static std::shared_ptr<PUIVideoPlayerWindow> initWithURL(const QString &url, const QString &title);
    ~PUIVideoPlayerWindow() override;

    const QString &videoURL() const { return videoURL_; }
    const std::shared_ptr<PUIVideoPlayerRootView> &rootView() const { return rootView_; }
    QString title() const;
    void setTitle(const QString &title);
    std::shared_ptr<playback::Player> player() const;
    void setPlayer(std::shared_ptr<playback::Player> player);
    std::shared_ptr<PliroExpandedURL> expandedURL() const;
    void setExpandedURL(std::shared_ptr<PliroExpandedURL> url);

    // Pauses, closes and leaves the list.
    void performClose();
    void performMiniaturize();
    void performZoom();
    void copy();
    // The menus' close command ("performClose", Ctrl+W).
    bool respondsToAction(const QString &action) const override;
    void performAction(const QString &action, QAction *sender) override;

    void drawBackground(toolkit::DrawingContext &ctx, const foundation::Rect &rect) override;
    bool windowShouldClose() override;
    void pointerEntered() override;

private:
    PUIVideoPlayerWindow() = default;
    void setUp(const QString &url, const QString &title);
    void leaveList();

    QString videoURL_;
    std::shared_ptr<PUIVideoPlayerRootView> rootView_;
};
