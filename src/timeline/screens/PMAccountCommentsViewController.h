/*
 * Declares a screen with two fixed segments whose overrides answer by row number, while the
 * segmented base decides when to ask them.
 */
#pragma once

// The account's comments: segment 0 those received, segment 1 those sent.

#include "PMSegmentedStatusStreamViewController.h"

class PMAccountCommentsViewController : public PMSegmentedStatusStreamViewController {
public:
    PMAccountCommentsViewController();
    PMAccountCommentsViewController(const PMAccountCommentsViewController &other) = default;

    QString className() const override { return QStringLiteral("PMAccountCommentsViewController"); }
    QString unreadBarHintFormat() const override;
    std::shared_ptr<PliroStream> statusStreamForSegmentAtIndex(int64_t index) override;
    // Also the bound for stepping by keyboard: from segment 1 a step right gives 2, which the base
    // refuses.
    int64_t numberOfSegments() const override { return 2; }
    QString segmentTitle(int64_t row) const override;
    int64_t segmentUnreadCount(int64_t row) override;
    // Comments (3, 8), whatever the segment.
    bool respondsToUserNotificationType(int64_t type) override { return type == 3 || type == 8; }

    std::shared_ptr<toolkit::ViewController> copy() const override;
};
