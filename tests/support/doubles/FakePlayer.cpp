/*
 * Keeps the state behind the fake player and passes changes on to its listener. Each method that
 * notifies stores its value first and calls the listener last, so a listener that reads the player
 * back sees the new state. Without a listener the state changes just the same.
 */
#include "FakePlayer.h"

#include <algorithm>

namespace playback {

bool FakePlayer::load(const QString &url, const QString &userAgent) {
    if (!isWebAddress(url)) return false;
    url_ = url;
    userAgent_ = userAgent;
    return true;
}

void FakePlayer::play() {
    ++plays_;
    setPaused(false);
}

void FakePlayer::pause() {
    ++pauses_;
    setPaused(true);
}

void FakePlayer::seek(double seconds) {
    seeks_.push_back(seconds);
    position_ = seconds;
}

void FakePlayer::setVolume(double volume) {
    volume_ = std::clamp(volume, 0.0, 1.0);
}

void FakePlayer::setPaused(bool p) {
    // Calling play() twice counts two plays but notifies once.
    if (p == paused_) return;
    paused_ = p;
    if (auto l = listener()) l->playerPausedChanged();
}

void FakePlayer::setDuration(MediaTime d) {
    duration_ = d;
    if (auto l = listener()) l->playerDurationChanged();
}

void FakePlayer::setLoadedRanges(MediaTimeRanges r) {
    ranges_ = std::move(r);
    if (auto l = listener()) l->playerLoadedRangesChanged();
}

void FakePlayer::showFirstFrame() {
    firstFrame_ = true;
    if (renderSize_.isValid() && !renderSize_.isEmpty()) {
        frame_ = QImage(renderSize_, QImage::Format_RGB32);
        frame_.fill(Qt::darkBlue);
    }
    if (auto l = listener()) {
        l->playerFirstFrame();
        l->playerFrameReady();
    }
}

void FakePlayer::playToEnd() {
    // An indefinite duration leaves the position alone; the end is reported either way.
    if (duration_.isDefinite()) position_ = duration_.seconds;
    if (auto l = listener()) l->playerDidPlayToEnd();
}

} // namespace playback
