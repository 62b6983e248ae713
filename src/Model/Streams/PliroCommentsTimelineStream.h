#pragma once

// All comments of the account user's timeline, paged by page number.
// Nothing makes one.

#include "PliroAccountStream.h"

class PliroCommentsTimelineStream : public PliroAccountStream {
public:
    PliroCommentsTimelineStream() = default;
    ~PliroCommentsTimelineStream() override;

    QString className() const override { return QStringLiteral("PliroCommentsTimelineStream"); }

    QString autosaveName() const override;
    uint64_t minStatusesToConsiderBeingGap() const override { return UINT64_MAX; }
    bool shouldIndexUsersInAutocomplete() const override { return true; }
    bool _loadNewer() override;
    bool _loadOlder() override;
    // Newer statuses on top of a stream with data are news for the user.
    void noticeDidReceiveNewStatuses(const PliroStatusList &statuses, int64_t type) override;
};
