#pragma once

// The account's home timeline: filtered, feeding mention completion, and
// telling the user of new statuses on top.

#include "PliroAccountStream.h"

class PliroTimelineStream : public PliroAccountStream {
public:
    PliroTimelineStream() = default;
    ~PliroTimelineStream() override;

    QString className() const override { return QStringLiteral("PliroTimelineStream"); }

    QString autosaveName() const override;
    bool appliesStatusFilter() const override { return true; }
    bool shouldIndexUsersInAutocomplete() const override { return true; }
    bool _loadNewer() override;
    bool _loadOlder() override;
    // Newer statuses on top of a stream with data are news for the user.
    void noticeDidReceiveNewStatuses(const PliroStatusList &statuses, int64_t type) override;

    // Restores as the account's own stream of this kind.
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;
};
