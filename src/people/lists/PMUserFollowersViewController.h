#pragma once

// The followers of one user, listed for an account.

#include "PMUserStreamViewController.h"

class PMUserFollowersViewController : public PMUserStreamViewController {
public:
    QString className() const override { return QStringLiteral("PMUserFollowersViewController"); }
    QString title() const override;
    // New followers (type 5) reload the list of the account's own followers only.
    bool respondsToUserNotificationType(int64_t type) override;
    std::shared_ptr<toolkit::ViewController> copy() const override;

protected:
    std::shared_ptr<PliroUserList> makeUserList() override;
};
