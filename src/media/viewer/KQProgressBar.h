#pragma once

// The bar drawn over a viewer while its picture downloads: a 200 by 20 rounded
// frame centred in the bar, filled from the left. Never shows less than a tenth.

#include "PUIView.h"

class KQProgressBar : public PUIView {
public:
    static constexpr float kMinimumProgress = 0.1f;
    static constexpr double kAnimationDuration = 0.5;

    static std::shared_ptr<KQProgressBar> create(const foundation::Rect &frame = foundation::Rect());
    explicit KQProgressBar(const foundation::Rect &frame = foundation::Rect());
    QString className() const override { return QStringLiteral("KQProgressBar"); }

    float progress() const { return progress_; }
    // Stores the value as it is and redraws.
    void setProgress(float progress);
    // Stores the larger of the value and a tenth; a repeated value does nothing.
    // Answers whether it changed.
    bool setProgress(float progress, bool animated);

    const std::shared_ptr<toolkit::View> &progressLayer() const { return progressLayer_; }
    const std::shared_ptr<toolkit::View> &borderLayer() const { return borderLayer_; }
    const std::shared_ptr<toolkit::View> &progressFillLayer() const { return fillLayer_; }

    void layoutSubviews() override;

private:
    void relayout();

    float progress_ = 0;
    std::shared_ptr<toolkit::View> progressLayer_;
    std::shared_ptr<toolkit::View> borderLayer_;
    std::shared_ptr<toolkit::View> fillLayer_;
};
