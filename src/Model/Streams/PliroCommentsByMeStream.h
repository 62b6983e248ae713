#pragma once

// The comments the account user wrote, paged by page number; never unread.

#include "PliroAccountStream.h"

class PliroCommentsByMeStream : public PliroAccountStream {
public:
    PliroCommentsByMeStream() = default;
    ~PliroCommentsByMeStream() override;

    QString className() const override { return QStringLiteral("PliroCommentsByMeStream"); }

    QString autosaveName() const override;
    int64_t maxCount() const override { return 3000; }
    uint64_t minStatusesToConsiderBeingGap() const override { return UINT64_MAX; }
    bool shouldIndexUsersInAutocomplete() const override { return true; }
    int64_t unreadCount() override { return 0; }
    bool _loadNewer() override;
    bool _loadOlder() override;

    // Restores as the account's own stream of this kind.
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;
};
