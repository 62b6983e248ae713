#pragma once

// The follow button of a user screen's bottom bar: transparent until the
// relationship is known (state 0), then "Following" (1), "Follow" (2) or
// "Mutual" (3), reading "Unfollow" under the pointer in states 1 and 3. Drawn
// from stretchable background pictures; subclasses pick other pictures and
// text colours. Main thread only.

#include "Button.h"

#include <QString>

class PMFollowButton : public toolkit::Button {
public:
    static constexpr double kFadeDuration = 0.3;

    explicit PMFollowButton(const foundation::Rect &frame = foundation::Rect());

    int32_t followState() const { return followState_; }
    void setFollowState(int32_t state);
    // Under the pointer as the host tracks it now: a hover the host forgot (a sheet
    // or a menu took the pointer) does not keep "Unfollow".
    bool hovering() const { return hovering_ && isTrackingPointerInside(); }

    virtual QString backgroundImageName() const;
    virtual bool whiteTextColor() const;
    // The label as drawn now.
    QString label() const;

    double toolTipDelay() const override { return 0.3; }
    void mouseEntered(const toolkit::Event &e) override;
    void mouseExited(const toolkit::Event &e) override;
    void drawRect(const foundation::Rect &dirty) override;

private:
    void redrawAnimated();

    bool hovering_ = false;
    int32_t followState_ = 0;
};
