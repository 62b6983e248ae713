#pragma once

// The spinning progress indicator: twelve spokes, one turn a second, stepped by a
// foundation timer (so it follows the virtual clock in tests). Hidden while
// stopped unless told otherwise.

#include "Timer.h"
#include "View.h"

namespace toolkit {

class Spinner : public View {
public:
    enum class Style { Gray, White };
    explicit Spinner(const foundation::Rect &frame = foundation::Rect(), Style style = Style::Gray);
    ~Spinner() override;

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return timer_ != nullptr; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool h);
    int phase() const { return phase_; }
    void drawRect(const foundation::Rect &dirty) override;
    // Its natural size: sized to fit, a spinner made without a frame is drawn.
    foundation::Size sizeThatFits(foundation::Size) const override { return foundation::Size(16, 16); }

private:
    Style style_;
    bool hidesWhenStopped_ = true;
    int phase_ = 0;
    std::shared_ptr<foundation::Timer> timer_;
};

} // namespace toolkit
