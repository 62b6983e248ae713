#pragma once

// The seekable progress bar of the player's control bar: the slot, the loaded
// ranges and the fill up to the shown fraction. A press reports the clicked
// fraction at once, then a drag reports the current fraction every 0.3 s while
// it changes; the release reports nothing more.

#include "Geometry.h"
#include "View.h"

#include <memory>
#include <vector>

class PUIVideoPlayerProgressViewDelegate;

namespace foundation {
class Timer;
}

class PUIVideoPlayerProgressView : public toolkit::View {
public:
    static constexpr double kHeight = 30;
    static constexpr double kSeekInterval = 0.3;

    explicit PUIVideoPlayerProgressView(const foundation::Rect &frame = foundation::Rect());
    ~PUIVideoPlayerProgressView() override;
    QString className() const override { return QStringLiteral("PUIVideoPlayerProgressView"); }

    double progress() const { return progress_; }
    void setProgress(double progress);
    // Each point is (start fraction, length fraction) of one loaded range.
    const std::vector<foundation::Point> &markedRanges() const { return markedRanges_; }
    void setMarkedRanges(std::vector<foundation::Point> ranges) { markedRanges_ = std::move(ranges); }
    double lastProgressNotified() const { return lastProgressNotified_; }
    bool seeking() const { return seeking_; }
    std::shared_ptr<PUIVideoPlayerProgressViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PUIVideoPlayerProgressViewDelegate> d) { delegate_ = std::move(d); }

    // The height is always 30.
    void setFrame(const foundation::Rect &frame) override;

    // Where the loaded ranges and the fill go (bar coordinates); the fill is
    // stretched when wider than 12 points, else cropped from the image's left.
    std::vector<foundation::Rect> markedRangeRects() const;
    struct Fill {
        foundation::Rect rect;
        bool stretched = false;
    };
    Fill fill() const;

    void drawRect(const foundation::Rect &dirty) override;
    void mouseDown(const toolkit::Event &e) override;
    void mouseDragged(const toolkit::Event &e) override;
    void mouseUp(const toolkit::Event &e) override;

private:
    void takeMousePosition(const toolkit::Event &e);
    void report();

    double progress_ = 0;
    std::vector<foundation::Point> markedRanges_;
    double lastProgressNotified_ = 0;
    bool seeking_ = false;
    std::weak_ptr<PUIVideoPlayerProgressViewDelegate> delegate_;
    std::shared_ptr<foundation::Timer> seekTimer_;
};
