#pragma once

// The reply chain above one comment: each older load walks one step up, from
// the comment the source answers to the first comment of the chain. The
// source comment itself is not listed. There is nothing newer to load.

#include "PliroAccountStream.h"

class PliroComment;

class PliroCommentConversationStream : public PliroAccountStream {
public:
    PliroCommentConversationStream() = default;
    ~PliroCommentConversationStream() override;

    QString className() const override { return QStringLiteral("PliroCommentConversationStream"); }

    std::shared_ptr<PliroComment> sourceComment() const { return sourceComment_; }
    void setSourceComment(const std::shared_ptr<PliroComment> &comment) { sourceComment_ = comment; }

    // The comment the last listed one (or the source) answers; null at the top.
    std::shared_ptr<PliroComment> oldestRepliedComment();

    // Every conversation of an account shares the bare account prefix.
    QString autosaveName() const override { return PliroAccountStream::autosaveName(); }
    bool supportsFillingInGaps() const override { return false; }
    void loadNewer() override {}
    // Marks the end at once when the chain has no further comment.
    void loadOlder() override;
    bool _loadOlder() override;
    void addStatuses(const PliroStatusList &statuses, int64_t type) override;
    using PliroAccountStream::addStatuses;
    // Marks the end before telling the screens when the chain is complete.
    void noticeDidReceiveNewStatuses(const PliroStatusList &statuses, int64_t type) override;

    // "comment"; without a comment the stream does not restore.
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

private:
    std::shared_ptr<PliroComment> sourceComment_;
};
