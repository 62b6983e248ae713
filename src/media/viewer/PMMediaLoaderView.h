#pragma once

// The small pie drawn over a clicked thumbnail while its picture loads: rings
// from outside in, then the progress filled clockwise from straight up.

#include "PUIView.h"

class PMMediaLoaderView : public PUIView {
public:
    explicit PMMediaLoaderView(const foundation::Rect &frame = foundation::Rect(0, 0, 24, 24));
    QString className() const override { return QStringLiteral("PMMediaLoaderView"); }

    double progress() const { return progress_; }
    // Redraws only for a new value.
    void setProgress(double progress);
    void drawRect(const foundation::Rect &dirty) override;

private:
    double progress_ = 0;
};
