#pragma once

// The followers or followed users of one user, paged with the service's
// cursors. The account's own relations also feed the local autocomplete
// database, so that mention completion knows them.

#include "PliroUserUserList.h"

class PliroUserRelationshipUserList : public PliroUserUserList {
public:
    QString className() const override { return QStringLiteral("PliroUserRelationshipUserList"); }
    void didAddUsers(const Users &users, bool prepend) override;

protected:
    // The listed user is the account's own user.
    bool listsAccountUser() const;
};
