/*
 * Lets a test stand on both sides of a player. The overrides take the commands of the code under
 * test, the setters for the media's side feed it events, and the accessors at the end hand back
 * what was recorded. Both sides share the same fields, so a duration set by the test is what
 * duration() then returns.
 */
#pragma once

// A player that plays nothing: it records what it is asked and lets a test
// play the media's part (duration, position, ranges, first frame, end).

#include "Player.h"

#include <vector>

namespace playback {

class FakePlayer : public Player {
public:
    bool load(const QString &url, const QString &userAgent) override;
    void play() override;
    void pause() override;
    void seek(double seconds) override;
    double volume() const override { return volume_; }
    void setVolume(double volume) override;
    MediaTime duration() const override { return duration_; }
    double position() const override { return position_; }
    bool isPaused() const override { return paused_; }
    MediaTimeRanges loadedRanges() const override { return ranges_; }
    bool hasFirstFrame() const override { return firstFrame_; }
    // Has to be set before showFirstFrame(), which paints a frame of this size; otherwise
    // currentFrame() stays null.
    void setRenderSize(QSize size) override { renderSize_ = size; }
    QImage currentFrame() const override { return frame_; }

    // The media's side.
    void setDuration(MediaTime d);
    // Unlike setDuration(), this tells the listener nothing.
    void setPosition(double seconds) { position_ = seconds; }
    void setLoadedRanges(MediaTimeRanges r);
    void showFirstFrame();
    void playToEnd();

    const QString &loadedURL() const { return url_; }
    const QString &userAgent() const { return userAgent_; }
    const std::vector<double> &seeks() const { return seeks_; }
    int playCount() const { return plays_; }
    int pauseCount() const { return pauses_; }
    QSize renderSize() const { return renderSize_; }

private:
    void setPaused(bool p);

    QString url_;
    QString userAgent_;
    double volume_ = 1.0;
    MediaTime duration_;
    double position_ = 0;
    bool paused_ = true;
    MediaTimeRanges ranges_;
    bool firstFrame_ = false;
    QImage frame_;
    QSize renderSize_;
    std::vector<double> seeks_;
    int plays_ = 0;
    int pauses_ = 0;
};

} // namespace playback
