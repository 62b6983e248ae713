/*
 * Values go in through the setters and are kept as given; the texts, the bar's fraction and the
 * marks are derived from them and pushed to the renderers and the progress view. The class is also
 * the view delegate of its own volume icon and panel, so their pointer events come back to it and
 * decide when the panel shows.
 */
#pragma once

// The player's control bar: play button, elapsed time, progress bar, total
// time, action button and the volume icon with its pop-up volume panel. It is
// fed media times and loaded ranges and knows nothing of the player.

#include "Button.h"
#include "ImageView.h"
#include "MediaTime.h"
#include "PUIView.h"
#include "TextRenderer.h"
#include "ViewDelegate.h"

#include <memory>

class PUIVideoPlayerProgressView;
class PUIVideoPlayerToolbarPlayButton;
class PUIVideoPlayerVolumePanel;
class PUIVideoPlayerVolumePanelDelegate;

class PUIVideoPlayerToolbar : public PUIView, public toolkit::ViewDelegate {
public:
    static constexpr double kHeight = 30;

    // The way to get a usable bar: it constructs the object and then builds the subviews.
    static std::shared_ptr<PUIVideoPlayerToolbar> create(const foundation::Rect &frame);
    // Public because make_shared needs it. A bar made this way alone has no subviews, and the
    // getters below return null.
    explicit PUIVideoPlayerToolbar(const foundation::Rect &frame);
    QString className() const override { return QStringLiteral("PUIVideoPlayerToolbar"); }

    // "%02ld:%02ld:%02ld" of the whole seconds of a definite time, else "00:00:00".
    static QString timeText(playback::MediaTime time);

    const std::shared_ptr<PUIVideoPlayerToolbarPlayButton> &playButton() const { return playButton_; }
    const std::shared_ptr<PUIVideoPlayerProgressView> &progressView() const { return progressView_; }
    const std::shared_ptr<toolkit::Button> &actionButton() const { return actionButton_; }
    const std::shared_ptr<toolkit::ImageView> &volumeIconView() const { return volumeIconView_; }
    // Null until the pointer first enters the volume icon.
    const std::shared_ptr<PUIVideoPlayerVolumePanel> &volumePanel() const { return volumePanel_; }

    // The value last passed to setVolume(), not clamped to 0..1.
    double volume() const { return volume_; }
    void setVolume(double volume);
    // Null when no delegate is set or when it has been destroyed.
    std::shared_ptr<PUIVideoPlayerVolumePanelDelegate> volumeDelegate() const {
        return volumeDelegate_.lock();
    }
    void setVolumeDelegate(std::weak_ptr<PUIVideoPlayerVolumePanelDelegate> d);

    playback::MediaTime progress() const { return progress_; }
    void setProgress(playback::MediaTime time);
    playback::MediaTime duration() const { return duration_; }
    void setDuration(playback::MediaTime time);
    // In media time, as passed in, not as fractions of the duration.
    const playback::MediaTimeRanges &loadedRanges() const { return loadedRanges_; }
    void setLoadedRanges(playback::MediaTimeRanges ranges);
    const QString &leftTime() const { return leftTime_; }
    // The whole duration, not the time remaining.
    const QString &rightTime() const { return rightTime_; }

    void drawRect(const foundation::Rect &dirty) override;
    // Overridden because the open panel extends beyond the bar's bounds.
    std::shared_ptr<toolkit::View> hitTest(foundation::Point point) override;

    // ViewDelegate: the volume icon and the panel.
    void viewMouseEntered(toolkit::View &view, const toolkit::Event &event) override;
    // Hides the panel unless the pointer is still over the icon or the panel, or a press that
    // began in the panel is still held.
    void viewMouseExited(toolkit::View &view, const toolkit::Event &event) override;
    void mouseUpFromSubview(const toolkit::Event &e, toolkit::View &subview) override;

private:
    void setUp();
    void updateProgressBar();
    void updateMarkedRanges();
    static void setTimeText(const std::shared_ptr<toolkit::TextRenderer> &renderer, const QString &text);
    void showVolumePanel(bool show);
    bool pointerOverVolumeControls() const;

    std::shared_ptr<PUIVideoPlayerToolbarPlayButton> playButton_;
    std::shared_ptr<PUIVideoPlayerProgressView> progressView_;
    std::shared_ptr<toolkit::Button> actionButton_;
    // Starts at the same value as the panel's own volume.
    double volume_ = 1.0;
    // Weak, so the bar doesn't keep its delegate alive. Held here because the delegate is usually
    // needed before a panel exists to receive it.
    std::weak_ptr<PUIVideoPlayerVolumePanelDelegate> volumeDelegate_;
    // Kept so that a duration arriving after the ranges can still place them.
    playback::MediaTimeRanges loadedRanges_;
    std::shared_ptr<toolkit::TextRenderer> leftTimeRenderer_;
    std::shared_ptr<toolkit::TextRenderer> rightTimeRenderer_;
    // Plain copies of the texts in the renderers, used by the getters and by the check for empty
    // text in drawRect().
    QString leftTime_;
    QString rightTime_;
    std::shared_ptr<toolkit::ImageView> volumeIconView_;
    std::shared_ptr<PUIVideoPlayerVolumePanel> volumePanel_;
    playback::MediaTime progress_;
    playback::MediaTime duration_;
};
