#pragma once

// Starts the video of a clicked link: a loader spins at the click, a fetcher
// finds the media address, and the player window already playing it comes
// forward, or a new one opens cascaded on the screen of the click. Without an
// address the short link opens in the browser. A link counts as loading from
// the click until its fetch ends; further clicks on it do nothing meanwhile.
// Main thread only.

#include "Geometry.h"
#include "Object.h"

#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class PliroExpandedURL;
class PUIVideoPlayerWindow;

namespace toolkit {
class Event;
class View;
} // namespace toolkit

class PUIVideoPlayerController : public foundation::Object {
public:
    static constexpr double kCascadeStep = 50;

    static std::shared_ptr<PUIVideoPlayerController> sharedController();
    // Makes the shared controller the text renderer's video hook.
    static void installAsVideoHook();

    const QSet<QString> &loadingURL() const { return loadingURL_; }

    void startLoadWithEvent(const std::shared_ptr<toolkit::Event> &event,
                            const std::shared_ptr<toolkit::View> &view,
                            const std::shared_ptr<PliroExpandedURL> &url);
    // `visibleFrame`: the visible frame of the click's screen (none: an empty rectangle).
    std::shared_ptr<PUIVideoPlayerWindow>
    showWindowWithVideoURL(const QString &videoURL, const std::shared_ptr<PliroExpandedURL> &url,
                           std::optional<foundation::Rect> visibleFrame);

    // Where a new window of `size` goes, given the frames of the windows open before it.
    static foundation::Point cascadedOrigin(foundation::Size size, const foundation::Rect &visibleFrame,
                                            const std::vector<foundation::Rect> &openFrames);

private:
    QSet<QString> loadingURL_;
};
