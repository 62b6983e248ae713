#pragma once

// The likes of one status, paged by a stored page number, through the
// privileged token.

#include "PliroAccountStream.h"

class PliroStatus;

class PliroLikesStream : public PliroAccountStream {
public:
    PliroLikesStream() = default;
    ~PliroLikesStream() override;

    QString className() const override { return QStringLiteral("PliroLikesStream"); }

    std::shared_ptr<PliroStatus> baseStatus() const { return baseStatus_; }
    void setBaseStatus(const std::shared_ptr<PliroStatus> &status) { baseStatus_ = status; }
    int64_t loadedPage() const { return loadedPage_; }

    // The account prefix, the base status ID, "/Likes.scrollPosition".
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
    int64_t loadedPage_ = 0;
};
