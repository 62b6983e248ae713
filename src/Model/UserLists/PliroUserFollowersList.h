#pragma once

// The followers of a user. A first page or a refresh clears the account's
// new-followers count when the list is the account's own, or whenever the
// account reports new followers.

#include "PliroUserRelationshipUserList.h"

class PliroUserFollowersList : public PliroUserRelationshipUserList {
public:
    QString className() const override { return QStringLiteral("PliroUserFollowersList"); }
    void didAddUsers(const Users &users, bool prepend) override;

protected:
    void _loadNewer() override;
    void _loadOlder() override;
};
