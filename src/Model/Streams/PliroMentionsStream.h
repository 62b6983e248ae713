#pragma once

// The statuses that mention the account user, paged by page number.

#include "PliroAccountStream.h"

class PliroMentionsStream : public PliroAccountStream {
public:
    PliroMentionsStream() = default;
    ~PliroMentionsStream() override;

    QString className() const override { return QStringLiteral("PliroMentionsStream"); }

    QString autosaveName() const override;
    int64_t maxCount() const override { return 3000; }
    uint64_t minStatusesToConsiderBeingGap() const override { return UINT64_MAX; }
    bool shouldIndexUsersInAutocomplete() const override { return true; }
    bool _loadNewer() override;
    bool _loadOlder() override;
    // Newer statuses on top of a stream with data are news for the user.
    void noticeDidReceiveNewStatuses(const PliroStatusList &statuses, int64_t type) override;

    // Restores as the account's own stream of this kind.
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;
};
