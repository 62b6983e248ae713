#pragma once

// A small segmented switch for the column toolbar: a recessed track with one
// title per segment and a knob that slides over the chosen one. A click on the
// track slides the knob there, a drag moves it with the mouse and snaps it to
// the nearest segment, and with two segments a click on the knob toggles. The
// delegate gives the segments, titles and unread counts and hears the choice
// once the knob has settled (0.2 s).
//
// With under 1 pt per segment (no segments, or more segments than points) only
// the track is drawn, the knob hides and nothing is reported.

#include "PUIToolbarSegmentedControlDelegate.h"
#include "PUIToolbarSegmentedControlKnob.h"

#include "Font.h"
#include "View.h"

#include <QStringList>

#include <memory>
#include <optional>

class PUIToolbarSegmentedControl : public toolkit::View {
public:
    explicit PUIToolbarSegmentedControl(const foundation::Rect &frame = foundation::Rect());
    ~PUIToolbarSegmentedControl() override;

    std::shared_ptr<PUIToolbarSegmentedControlDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PUIToolbarSegmentedControlDelegate> d);
    std::shared_ptr<PUIToolbarSegmentedControlKnob> knob() const { return knob_; }
    void setKnob(std::shared_ptr<PUIToolbarSegmentedControlKnob> knob);

    // The widest title at 12 pt plus 32, times the titles; at least 140 × 24.
    foundation::Size sizeThatFits(foundation::Size size) const override;
    int64_t titleCount() const;
    // Every segment's title, or nothing without titles or segments.
    std::optional<QStringList> titles() const;
    foundation::Rect knobTrackBounds() const;
    foundation::Rect knobFrameWithIndex(int64_t index) const;
    // The segment under the knob's centre; sets the knob's title and glow.
    int64_t updateKnob();
    int64_t knobIndex() const { return knobIndex_; }
    // Moves the knob without telling the delegate.
    void setSelectedSegment(int64_t index);
    void knodIndexChangedTo(int64_t index);

    // Keys: a stop of the window's Tab order; the arrows choose the segment beside
    // the knob's, as a click there does (the keys stay with the control).
    bool canBecomeKeyView() const override { return titleCount() > 1 && !isHidden(); }
    bool acceptsFirstResponder() const override { return canBecomeKeyView(); }
    bool acceptsFirstResponderOnClick() const override { return false; }
    bool drawsKeyFocusRing() const override { return true; }
    bool performKeyAction(const toolkit::Event &e) override;

    void willMoveToSuperview(const std::shared_ptr<toolkit::View> &newSuperview) override;
    void layoutSubviews() override;
    void mouseUp(const toolkit::Event &e) override;
    void mouseDownOnSubview(const toolkit::Event &e, toolkit::View &subview) override;
    void mouseDraggedOnSubview(const toolkit::Event &e, toolkit::View &subview) override;
    void mouseUpFromSubview(const toolkit::Event &e, toolkit::View &subview) override;
    void drawRect(const foundation::Rect &dirty) override;

    static toolkit::Font titleFont();
    // Draws a segment's title centred in `cell` (the track's and the knob's look).
    static void drawTitle(toolkit::DrawingContext &ctx, const QString &title, const foundation::Rect &cell,
                          bool unread, bool windowIsKey, double plainAlpha);

    static constexpr double kAnimationDuration = 0.2;

private:
    // floor(width / segments), or nothing under 1 pt per segment.
    std::optional<double> segmentWidth() const;
    std::optional<int64_t> unreadCount(int64_t index) const;
    void slideKnobTo(int64_t index);
    // The knob joins the control once the control is held by a shared pointer.
    void attachKnob();

    struct {
        bool draggingKnob = false;
    } flags_;
    foundation::Point mouseDownInKnob_;
    foundation::Rect knobStartFrame_;
    int64_t knobIndex_ = 0;
    std::weak_ptr<PUIToolbarSegmentedControlDelegate> delegate_;
    std::shared_ptr<PUIToolbarSegmentedControlKnob> knob_;
};
