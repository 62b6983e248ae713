#pragma once

// The following of one user, listed for an account.

#include "PMUserStreamViewController.h"

class PMUserFollowingViewController : public PMUserStreamViewController {
public:
    QString className() const override { return QStringLiteral("PMUserFollowingViewController"); }
    QString title() const override;

    std::shared_ptr<toolkit::ViewController> copy() const override;

protected:
    std::shared_ptr<PliroUserList> makeUserList() override;
};
