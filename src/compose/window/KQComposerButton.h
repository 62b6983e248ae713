#pragma once

// A button of the compose window's bottom bar, drawn by KQComposeButtonCell:
// dark, or blue as the window's enabled default button. A toggle's on state is
// its own flag (`toggleHighlighted`), apart from the pressed highlight of
// tracking. While loading, a white spinner takes the place of its picture.
// Drawn looks (blurred bezel shadows, titles) are kept and shared by every
// button that shows the same look at the same size and scale.

#include "KQButton.h"
#include "KQComposeButtonCell.h"

namespace toolkit {
class Spinner;
}

class KQComposerButton : public KQButton {
public:
    // The frame is grown by 1 pt on every side.
    explicit KQComposerButton(const foundation::Rect &frame = foundation::Rect());
    ~KQComposerButton() override;

    const KQComposeButtonCell &cell() const { return cell_; }
    bool shouldInset() const { return cell_.shouldInset(); }
    // Grows (YES) or shrinks (NO) the frame by 4 pt on every side on a change.
    void setShouldInset(bool inset);

    bool isToggleHighlighted() const { return toggleHighlighted_; }
    void setToggleHighlighted(bool h);
    bool isLoading() const { return loading_; }
    void setLoading(bool loading);
    std::shared_ptr<toolkit::Spinner> loadingIndicator() const { return spinner_; }
    bool pressedDown() const { return pressedDown_; }
    void setPressedDown(bool p) { pressedDown_ = p; }
    // Set by the window on its default (send) button.
    bool isDefaultButton() const { return isDefault_; }
    void setIsDefaultButton(bool d);

    void drawRect(const foundation::Rect &dirty) override;
    // Every window shows the same few buttons: a look drawn once is shared.
    void displayLayer(toolkit::Layer &layer) override;

private:
    KQComposeButtonCell::Look look() const;

    KQComposeButtonCell cell_;
    bool pressedDown_ = false;
    bool loading_ = false;
    bool toggleHighlighted_ = false;
    bool isDefault_ = false;
    std::shared_ptr<toolkit::Spinner> spinner_;
};
