#pragma once

// A view that shows a larger content view through its bounds.
//
// Offsets are y-up: the content offset is the position of the content's origin
// (its bottom-left corner) in the scroll view. The top of the content shows when
// offset.y == height − contentHeight − contentInset.top; pulling the content down
// past its top makes y smaller, and its bottom shows at offset.y ==
// contentInset.bottom. Content that fits rests at its top.
//
// Wheel and trackpad events scroll with elastic edges: past an edge the content
// follows the finger ever more stiffly, and once the gesture (and any momentum)
// ends it bounces back to the nearest resting offset, animated on the clock.
// `dragging()` is true between a gesture's began and ended phases (phases that
// the host synthesises from plain wheel bursts included).
//
// The offset is observable under "contentOffset" (old and new values are QPointF).

#include "Observable.h"
#include "ScrollViewDelegate.h"
#include "View.h"

#include <memory>

namespace toolkit {

class ScrollView : public View, public foundation::Observable {
public:
    static const QString ContentOffsetKey; // "contentOffset"
    // Points scrolled per line of a wheel without precise deltas.
    static constexpr double kLineScrollStep = 40;
    static constexpr double kBounceDuration = 0.35;

    explicit ScrollView(const foundation::Rect &frame = foundation::Rect());
    ~ScrollView() override;

    // The view that holds the content; its frame is (contentOffset, contentSize).
    std::shared_ptr<View> contentView() const;
    // Replaces the content view (a plain view by default); keeps size and offset.
    void setContentView(const std::shared_ptr<View> &view);

    foundation::Size contentSize() const { return contentSize_; }
    virtual void setContentSize(foundation::Size size);
    foundation::Point contentOffset() const { return offset_; }
    // Non-finite offsets are ignored. Without animation the offset is set as given
    // (also outside the resting range); with animation it moves there in `duration`
    // (kBounceDuration unless given), easing in and out.
    void setContentOffset(foundation::Point offset, bool animated = false, double duration = kBounceDuration);
    foundation::EdgeInsets contentInset() const { return inset_; }
    // Keeps the visible top of the content where it is unless the offset has to move.
    void setContentInset(const foundation::EdgeInsets &inset);
    foundation::EdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
    void setScrollIndicatorInsets(const foundation::EdgeInsets &insets);
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool s);
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool s);

    // Elasticity: `bounces` off means the offset never leaves the resting range;
    // `alwaysBounceVertical` lets content that fits be pulled too.
    bool bounces() const { return bounces_; }
    void setBounces(bool b) { bounces_ = b; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool b) { alwaysBounceVertical_ = b; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool b) { alwaysBounceHorizontal_ = b; }

    bool isDragging() const { return dragging_; }
    bool dragging() const { return dragging_; }
    // True while an animated offset change or a bounce-back runs.
    bool isAnimatingOffset() const;
    void stopOffsetAnimation();

    // The resting range of the offset (minimum and maximum x and y).
    foundation::Rect restingOffsetRange() const;
    foundation::Point clampedOffset(foundation::Point offset) const;
    // The offset that shows the top of the content (pulled down by the top inset).
    foundation::Point topOffset() const;
    // The visible part of the content, in content coordinates.
    foundation::Rect visibleContentRect() const;
    // Scrolls the least distance that shows `rect` (content coordinates).
    void scrollRectToVisible(const foundation::Rect &rect, bool animated);
    void scrollToTop(bool animated);

    std::shared_ptr<ScrollViewDelegate> scrollDelegate() const { return scrollDelegate_.lock(); }
    void setScrollDelegate(std::weak_ptr<ScrollViewDelegate> d) { scrollDelegate_ = std::move(d); }

    // The scroll view's own scrolling; subclasses that override scrollWheel call it.
    void scrollWheel(const Event &e) override;
    void setFrame(const foundation::Rect &frame) override;
    void layoutSubviews() override;
    void drawRect(const foundation::Rect &dirty) override;

    QVariant valueForKey(const QString &key) const override;

protected:
    // Called after every change of the offset (the base tells the delegate and observers).
    virtual void contentOffsetDidChange(foundation::Point old);

private:
    void applyOffset(foundation::Point offset);
    void bounceBackIfNeeded();
    bool canScrollVertically() const;
    bool canScrollHorizontally() const;
    double rubberBand(double raw, double min, double max, double dimension) const;
    double unRubberBand(double shown, double min, double max, double dimension) const;
    void updateIndicators();

    std::shared_ptr<View> content_;
    std::shared_ptr<View> verticalIndicator_;
    foundation::Size contentSize_;
    foundation::Point offset_;
    foundation::Point rawOffset_; // the finger's position before the elastic edge
    foundation::EdgeInsets inset_;
    foundation::EdgeInsets indicatorInsets_;
    bool showsVertical_ = true;
    bool showsHorizontal_ = false;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool dragging_ = false;
    bool inMomentum_ = false;
    bool bouncing_ = false;
    std::weak_ptr<ScrollViewDelegate> scrollDelegate_;
};

} // namespace toolkit
