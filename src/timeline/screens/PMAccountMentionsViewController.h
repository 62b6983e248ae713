#pragma once

// The account's mentions: segment 0 the statuses, segment 1 the comments that
// mention the user.

#include "PMSegmentedStatusStreamViewController.h"

class PMAccountMentionsViewController : public PMSegmentedStatusStreamViewController {
public:
    PMAccountMentionsViewController();
    PMAccountMentionsViewController(const PMAccountMentionsViewController &other) = default;

    QString className() const override { return QStringLiteral("PMAccountMentionsViewController"); }
    QString unreadBarHintFormat() const override;
    std::shared_ptr<PliroStream> statusStreamForSegmentAtIndex(int64_t index) override;
    int64_t numberOfSegments() const override { return 2; }
    QString segmentTitle(int64_t row) const override;
    int64_t segmentUnreadCount(int64_t row) override;
    // Status mentions (1, 6) select segment 0, comment mentions (2, 7) segment 1.
    bool respondsToUserNotificationType(int64_t type) override;

    std::shared_ptr<toolkit::ViewController> copy() const override;
};
