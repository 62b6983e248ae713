#pragma once

// The comments on one status; rows do not quote the commented status.

#include "PliroAccountStream.h"

class PliroStatus;

class PliroRepliesStream : public PliroAccountStream {
public:
    PliroRepliesStream() = default;
    ~PliroRepliesStream() override;

    QString className() const override { return QStringLiteral("PliroRepliesStream"); }

    std::shared_ptr<PliroStatus> baseStatus() const { return baseStatus_; }
    void setBaseStatus(const std::shared_ptr<PliroStatus> &status) { baseStatus_ = status; }

    // The account prefix, the base status ID, "/Replies.scrollPosition".
    QString autosaveName() const override;
    bool supportsFillingInGaps() const override { return false; }
    bool _loadNewer() override;
    bool _loadOlder() override;
    void addStatuses(const PliroStatusList &statuses, int64_t type) override;
    using PliroAccountStream::addStatuses;

    // "base-status"; without a status the stream does not restore.
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

private:
    std::shared_ptr<PliroStatus> baseStatus_;
};
