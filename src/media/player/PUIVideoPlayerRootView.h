#pragma once

// The content of a player window: the video picture filling it, a spinner
// until the first frame, the title bar and the control bar. It wires the
// player to the controls (duration, a 1-second position update, play state,
// loaded ranges, the end), turns bar, keyboard and volume input into player
// calls, keeps the volume in the user defaults, hides the controls when the
// pointer leaves, and offers the action menu of the link. Every callback
// holds the view weakly. Main thread only; make it with create().

#include "HostViewDelegate.h"
#include "MediaTime.h"
#include "PUIVideoPlayerProgressViewDelegate.h"
#include "PUIVideoPlayerVolumePanelDelegate.h"
#include "PUIView.h"
#include "Player.h"

#include <memory>

class PUIContextMenuController;
class PUIVideoPlayerTitlebar;
class PUIVideoPlayerToolbar;
class PliroExpandedURL;

namespace foundation {
class Timer;
}
namespace toolkit {
class Spinner;
}

class PUIVideoPlayerRootView : public PUIView,
                               public PUIVideoPlayerProgressViewDelegate,
                               public PUIVideoPlayerVolumePanelDelegate,
                               public toolkit::HostViewDelegate,
                               public playback::PlayerListener {
public:
    static const QString kVolumeKey; // "com.plirox.videoplayer.volume"
    static constexpr double kProgressInterval = 1.0;
    static constexpr double kInitialHideDelay = 1.0;
    static constexpr double kExitHideDelay = 0.2;
    static constexpr double kFullScreenHideDelay = 2.0;
    static constexpr double kFadeDuration = 0.2;

    static std::shared_ptr<PUIVideoPlayerRootView> create(const foundation::Rect &frame);
    explicit PUIVideoPlayerRootView(const foundation::Rect &frame);
    ~PUIVideoPlayerRootView() override;
    QString className() const override { return QStringLiteral("PUIVideoPlayerRootView"); }

    bool controlsHidden() const { return controlsHidden_; }
    bool seekingProgressView() const { return seekingProgressView_; }
    const std::shared_ptr<PUIVideoPlayerTitlebar> &titlebarView() const { return titlebarView_; }
    const std::shared_ptr<PUIVideoPlayerToolbar> &toolbarView() const { return toolbarView_; }
    const std::shared_ptr<toolkit::View> &playerView() const { return playerView_; }
    const std::shared_ptr<toolkit::Spinner> &loadingIndicator() const { return loadingIndicator_; }
    std::shared_ptr<PliroExpandedURL> expandedURL() const { return expandedURL_; }
    void setExpandedURL(std::shared_ptr<PliroExpandedURL> url) { expandedURL_ = std::move(url); }

    const std::shared_ptr<playback::Player> &player() const { return player_; }
    // Attaches a player (or none), dropping every observation of the old one.
    void setPlayer(std::shared_ptr<playback::Player> player);

    // The stored volume: 1.0 is written when missing or not a number; writes clamp to 0..1.
    static double cachedVolume();
    static void setCachedVolume(double volume);

    void setControlsHidden(bool hidden, bool animated);
    void hideControls() { setControlsHidden(true, true); }
    // Relative to the shown position, never past two seconds before the end.
    void stepVideoBySeconds(double seconds);
    void playButtonPressed();
    void actionButtonPressed();
    // Answers whether the key was one of the player's (space and the arrows).
    bool handleKey(const toolkit::Event &e);

    // The action menu, made on first use.
    std::shared_ptr<PUIContextMenuController> actionMenuController();
    void openInBrowser();
    void shareViaStatus();
    void copyLink();
    void toggleFullScreen();

    bool acceptsFirstResponder() const override { return true; }
    bool performKeyEquivalent(const toolkit::Event &e) override;
    void keyDown(const toolkit::Event &e) override;
    void layoutSubviews() override;

    // Progress bar and volume panel.
    void progressViewWillStartSeek(PUIVideoPlayerProgressView &view) override;
    void progressViewDidSeekToProgress(PUIVideoPlayerProgressView &view, double progress) override;
    void progressViewDidFinishSeek(PUIVideoPlayerProgressView &view) override;
    void volumePanelDidChangeVolume(PUIVideoPlayerVolumePanel &panel, double volume) override;
    // Host view.
    void hostViewMouseEntered();
    void hostViewMouseMoved(toolkit::HostView &host, const toolkit::Event &event) override;
    void hostViewMouseExited(toolkit::HostView &host, const toolkit::Event &event) override;
    bool hostViewRightMouseDown(toolkit::HostView &host, const toolkit::Event &event) override;
    // Player.
    void playerDurationChanged() override;
    void playerPausedChanged() override;
    void playerLoadedRangesChanged() override;
    void playerFirstFrame() override;
    void playerDidPlayToEnd() override;
    void playerFrameReady() override;

private:
    void setUp();
    void scheduleHide(double delay);
    void cancelHide();
    void updateRenderSize();
    std::shared_ptr<PUIVideoPlayerRootView> self() {
        return std::static_pointer_cast<PUIVideoPlayerRootView>(sharedView());
    }
    QString shortURL() const;

    bool controlsHidden_ = false;
    bool seekingProgressView_ = false;
    std::shared_ptr<PUIVideoPlayerTitlebar> titlebarView_;
    std::shared_ptr<PUIVideoPlayerToolbar> toolbarView_;
    std::shared_ptr<PliroExpandedURL> expandedURL_;
    std::shared_ptr<toolkit::View> playerView_;
    std::shared_ptr<toolkit::Spinner> loadingIndicator_;
    std::shared_ptr<playback::Player> player_;
    std::shared_ptr<foundation::Timer> progressTimer_;
    std::shared_ptr<foundation::Timer> hideTimer_;
    std::shared_ptr<PUIContextMenuController> actionMenuController_;
};
