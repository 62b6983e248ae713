#pragma once

// The notice shown where the service refuses the account's ordinary token the
// data of a feature: a centred tip asking to sign out and in again, and under
// it a pill button that opens the preferences window on its Account pane.

#include "PUIHoverButton.h"
#include "PUIView.h"

#include <memory>

class PMScopeAccessDeniedView : public PUIView {
public:
    static constexpr double kTipInsetX = 20;
    static constexpr double kTipInsetY = 30;
    static constexpr double kPillHeight = 22;
    static constexpr double kPillInset = 28;

    static std::shared_ptr<PMScopeAccessDeniedView> create(const foundation::Rect &frame);

    const QString &featureName() const { return featureName_; }
    void setFeatureName(const QString &name) { featureName_ = name; }
    const std::shared_ptr<PUIHoverButton> &preferenceButton() const { return preferenceButton_; }
    static QString tip();

    // The tip's rectangle and the height its wrapped text takes in a view of that size.
    static foundation::Rect tipRect(const foundation::Rect &bounds);
    static double tipHeight(const foundation::Rect &bounds);
    // The button reaches from the tip's last line to 30 points below the view.
    static foundation::Rect buttonFrame(const foundation::Rect &bounds);
    // The pill inside the button's bounds: 22 high, 9 below its top, inset 28 at the sides.
    static foundation::Rect pillRect(const foundation::Rect &buttonBounds);

    void preferenceButtonPressed();
    void layoutSubviews() override;
    void drawRect(const foundation::Rect &dirty) override;

private:
    explicit PMScopeAccessDeniedView(const foundation::Rect &frame);
    void setUp();
    static void drawPill(PUIHoverButton &button, toolkit::DrawingContext &ctx);

    QString featureName_;
    std::shared_ptr<PUIHoverButton> preferenceButton_;
};
