#pragma once

// The row of a gap placeholder (48 pt by the row layout): a tiled strip with a
// centred spinner while it loads. Gaps are never filled, so it always loads.

#include "Spinner.h"
#include "TableViewCell.h"

#include <memory>

class PliroDummyGapStatus;

class PMStatusGapCell : public toolkit::TableViewCell {
public:
    explicit PMStatusGapCell(const QString &reuseIdentifier = QStringLiteral("PMStatusGapCell"));
    ~PMStatusGapCell() override;

    const std::shared_ptr<PliroDummyGapStatus> &gapStatus() const { return gapStatus_; }
    void setGapStatus(const std::shared_ptr<PliroDummyGapStatus> &gap) { gapStatus_ = gap; }
    const std::shared_ptr<toolkit::Spinner> &indicator() const { return indicator_; }
    bool loading() const { return loading_; }
    void setLoading(bool loading);

    void layoutSubviews() override;
    void drawRect(const foundation::Rect &dirty) override;

private:
    std::shared_ptr<PliroDummyGapStatus> gapStatus_;
    std::shared_ptr<toolkit::Spinner> indicator_;
    bool loading_ = true;
};
