#pragma once

// The player over libmpv. mpv decodes on its own threads and renders through
// the render API's software target: each new frame is drawn into an image on
// the main thread (video-timing-offset=0, so rendering never waits for a
// display time). mpv's wake-ups and frame notices arrive on its threads and are
// handed over with mainAsync; nothing of mpv is called from them.
//
// No configuration files, no scripts, no youtube-dl hook, no on-screen
// controller and no key bindings: a network address can never start an outside
// program or read a local file of settings.

#include "Player.h"

#include <memory>

struct mpv_handle;
struct mpv_render_context;

namespace playback {

class MpvPlayer : public Player {
public:
    static std::shared_ptr<MpvPlayer> create();
    ~MpvPlayer() override;

    // The audio output of players made afterwards ("null" in tests); empty: mpv's own choice.
    static void setAudioOutput(const QString &ao);
    // Whether libmpv could be started at all.
    bool isReady() const { return mpv_ != nullptr; }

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
    void setRenderSize(QSize size) override;
    QImage currentFrame() const override { return frame_; }

    // Renders one frame into `target`, made opaque RGB32 (tests and the benchmark);
    // false when there is none.
    bool renderInto(QImage &target);
    // What each new frame costs: renders it into an image of the render size (the
    // one before the current frame when nobody holds that any more) and makes it
    // currentFrame(). Null when there is none.
    QImage renderFrame();

private:
    struct Bridge;
    MpvPlayer() = default;
    void setUp();
    void drainEvents();
    void renderUpdate();
    void handleProperty(uint64_t id, const void *data, int format);

    mpv_handle *mpv_ = nullptr;
    mpv_render_context *render_ = nullptr;
    std::shared_ptr<Bridge> bridge_;
    QString userAgent_;
    double volume_ = 1.0;
    MediaTime duration_;
    double position_ = 0;
    bool paused_ = false;
    bool eof_ = false;
    MediaTimeRanges ranges_;
    bool firstFrame_ = false;
    QSize renderSize_;
    QImage frame_;
    QImage spareFrame_;
};

} // namespace playback
