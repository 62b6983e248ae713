/*
 * Declares the following list, which adds just its two loads and leaves the rest to the
 * relationship base.
 */
#pragma once

// The users a user follows.

#include "PliroUserRelationshipUserList.h"

class PliroUserFollowingList : public PliroUserRelationshipUserList {
public:
    QString className() const override { return QStringLiteral("PliroUserFollowingList"); }

protected:
    void _loadNewer() override;
    void _loadOlder() override;
};
