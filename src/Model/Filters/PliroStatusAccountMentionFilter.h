#pragma once

// Marks statuses that mention the account's user; never hides anything.
// The user's ID and "@name" are taken on the main thread when the marker is
// made, so the walk never reads the account; the account makes a new marker
// when its user changes instead of changing this one.

#include "PliroStatusFilter.h"

#include <cstdint>

class PliroAccount;

class PliroStatusAccountMentionFilter : public PliroStatusFilter {
public:
    PliroStatusAccountMentionFilter() = default;
    PliroStatusAccountMentionFilter(const std::weak_ptr<PliroAccount> &account, uint64_t userID,
                                    const QString &screenName);
    ~PliroStatusAccountMentionFilter() override;

    QString className() const override { return QStringLiteral("PliroStatusAccountMentionFilter"); }
    bool validateStatus(const std::shared_ptr<PliroBaseStatus> &status) const override;
    QString title() const override { return QString(); }

    // Never archived.
    void encodeWithCoder(foundation::KeyedArchiver &) const override {}

    std::shared_ptr<PliroAccount> account() const { return account_.lock(); }
    // The values captured from the account's user.
    uint64_t userID() const { return userID_; }
    const QString &screenName() const { return screenName_; }

private:
    bool isByAccountUser(const PliroBaseStatus &status) const;

    std::weak_ptr<PliroAccount> account_;
    uint64_t userID_ = 0;
    QString screenName_;
    QString mention_; // "@" + screen name, empty without a name
};
