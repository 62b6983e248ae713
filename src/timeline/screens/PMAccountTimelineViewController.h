#pragma once

// The account's home timeline: the first side-bar row's screen.

#include "KQStatusStreamViewController.h"

class PMAccountTimelineViewController : public KQStatusStreamViewController {
public:
    // The user-notification type that means "the timeline has news".
    static constexpr int64_t kTimelineNotificationType = 10;

    PMAccountTimelineViewController();
    PMAccountTimelineViewController(const PMAccountTimelineViewController &other) = default;

    QString className() const override { return QStringLiteral("PMAccountTimelineViewController"); }
    QString title() const override { return QStringLiteral("Timeline"); }
    QString unreadBarHintFormat() const override;
    // Binds the account's timeline stream before the base's binding.
    void setAccount(const std::shared_ptr<PliroAccount> &account) override;
    // Type 10 scrolls to the top.
    bool respondsToUserNotificationType(int64_t type) override;

    std::shared_ptr<toolkit::ViewController> copy() const override;
};
