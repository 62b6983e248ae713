#pragma once

// What a video window asks of a media player: load one http(s) address with a
// User-Agent, play, pause, seek, volume, and the observed state (duration,
// position, paused, loaded ranges, first frame, end, frames). Listeners hear
// of changes on the main thread only, whatever thread the back end works on.
// Main thread only; made by create(), which tests may redirect to a fake.

#include "MediaTime.h"
#include "Object.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace playback {

class PlayerListener {
public:
    virtual ~PlayerListener() = default;
    virtual void playerDurationChanged() {}
    virtual void playerPausedChanged() {}
    virtual void playerLoadedRangesChanged() {}
    // The first frame that can be shown has arrived.
    virtual void playerFirstFrame() {}
    virtual void playerDidPlayToEnd() {}
    // A new frame is in currentFrame().
    virtual void playerFrameReady() {}
};

class Player : public foundation::Object {
public:
    using Factory = std::function<std::shared_ptr<Player>()>;

    // A new player of the installed back end (mpv unless a factory is set).
    static std::shared_ptr<Player> create();
    // Null restores the default.
    static void setFactory(Factory factory);

    // Only http and https addresses are taken; anything else leaves the player empty
    // and answers false.
    virtual bool load(const QString &url, const QString &userAgent) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(double seconds) = 0;
    virtual double volume() const = 0;
    // Clamped to 0..1.
    virtual void setVolume(double volume) = 0;

    virtual MediaTime duration() const = 0;
    virtual double position() const = 0;
    virtual bool isPaused() const = 0;
    virtual MediaTimeRanges loadedRanges() const = 0;
    virtual bool hasFirstFrame() const = 0;

    // Frames are rendered at this size in pixels (the view's size).
    virtual void setRenderSize(QSize size) = 0;
    virtual QImage currentFrame() const = 0;

    std::shared_ptr<PlayerListener> listener() const { return listener_.lock(); }
    void setListener(std::weak_ptr<PlayerListener> l) { listener_ = std::move(l); }

    static bool isWebAddress(const QString &url);

protected:
    std::weak_ptr<PlayerListener> listener_;
};

} // namespace playback
