#pragma once

// The user screen of the account's own user: its tabs are the account's
// timeline, mentions, favourites and profile, and it has no follow bar.

#include "KQUserViewController.h"

class KQAccountUserViewController : public KQUserViewController {
public:
    KQAccountUserViewController() = default;
    KQAccountUserViewController(const KQAccountUserViewController &other) = default;
    QString className() const override { return QStringLiteral("KQAccountUserViewController"); }

    static std::shared_ptr<KQAccountUserViewController>
    initWithAccount(const std::shared_ptr<PliroAccount> &account);

    std::vector<std::shared_ptr<PUIViewController>> makeSubViewControllers() override;
    QString imageNameForTab(int64_t index) const override;
    std::shared_ptr<toolkit::ViewController> copy() const override;
};
