#pragma once

// A comment on a status, possibly a reply to another comment. The replied
// comment or status is shown quoted while its treat flag is set.

#include "PliroBaseStatus.h"

class PliroStatus;

class PliroComment : public PliroBaseStatus {
    PLIRO_MODEL_CLASS(PliroComment, PliroBaseStatus)
public:
    PliroComment();
    ~PliroComment() override;

    bool updateWithJSONDictionary(const PliroJSONObject &dictionary) override;
    static QString defaultJSONArrayRootKey() { return QStringLiteral("comments"); }
    static QString defaultJSONObjectRootKey() { return QStringLiteral("comment"); }
    static PliroCodingTable ownCodingProperties();

    bool isComment() const override { return true; }
    bool canHaveConversation() const override { return true; }
    // The replied comment while treated as quoted, else the replied status while
    // treated as quoted, else null.
    std::shared_ptr<PliroBaseStatus> quotedBaseStatus() const override;

    std::shared_ptr<PliroStatus> replyToStatus() const { return replyToStatus_; }
    void setReplyToStatus(const std::shared_ptr<PliroStatus> &v) { replyToStatus_ = v; }
    std::shared_ptr<PliroComment> replyToComment() const { return replyToComment_; }
    void setReplyToComment(const std::shared_ptr<PliroComment> &v) { replyToComment_ = v; }
    bool treatReplyingStatusAsQuoted() const { return treatReplyingStatusAsQuoted_; }
    void setTreatReplyingStatusAsQuoted(bool v) { treatReplyingStatusAsQuoted_ = v; }
    bool treatReplyingCommentAsQuoted() const { return treatReplyingCommentAsQuoted_; }
    void setTreatReplyingCommentAsQuoted(bool v) { treatReplyingCommentAsQuoted_ = v; }

private:
    std::shared_ptr<PliroStatus> replyToStatus_;
    std::shared_ptr<PliroComment> replyToComment_;
    bool treatReplyingStatusAsQuoted_ = false;
    bool treatReplyingCommentAsQuoted_ = false;
};
