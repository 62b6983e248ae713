#pragma once

// A blue outline that flashes twice over a column (0 → 1 → 0 → 1 → 0 over
// 0.8 s) and then removes itself. Left corners are rounded for the first column,
// right ones for the last; the column clips it, so the inner half of the
// 6-point line shows. It takes no pointer events.

#include "PUIView.h"

#include <functional>
#include <memory>

class PMColumnHighlighterView : public PUIView {
public:
    static constexpr uint32_t kStrokeHex = 0x0086FF;
    static constexpr double kLineWidth = 6;
    static constexpr double kCornerRadius = 8;
    static constexpr double kStepDuration = 0.2;

    // Adds a highlighter over `view`'s bounds and flashes it; it leaves when done.
    static std::shared_ptr<PMColumnHighlighterView> flushInView(const std::shared_ptr<toolkit::View> &view,
                                                                bool firstColumn, bool lastColumn);

    PMColumnHighlighterView(const foundation::Rect &frame, bool firstColumn, bool lastColumn);
    QString className() const override { return QStringLiteral("PMColumnHighlighterView"); }

    bool firstColumn() const { return firstColumn_; }
    void setFirstColumn(bool first);
    bool lastColumn() const { return lastColumn_; }
    void setLastColumn(bool last);
    void updateShapePath();

    // Fades in and out twice, then runs the completion (when given).
    void flush(std::function<void()> completion = {});

    void drawRect(const foundation::Rect &dirty) override;

private:
    void flushStep(int step, std::function<void()> completion);

    bool firstColumn_ = false;
    bool lastColumn_ = false;
};
