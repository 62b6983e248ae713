#pragma once

// The statuses of one user, asked for by screen name and paged by ID.

#include "PliroUserStream.h"

class PliroUserTimelineStream : public PliroUserStream {
public:
    PliroUserTimelineStream() = default;
    ~PliroUserTimelineStream() override;

    QString className() const override { return QStringLiteral("PliroUserTimelineStream"); }

    // The user stream's name followed by "timeline.scrollPosition".
    QString autosaveName() const override;
    // Nothing is sent for a user without a screen name.
    bool _loadNewer() override;
    bool _loadOlder() override;
};
