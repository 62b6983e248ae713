/*
 * Adds to the base reader the status and the comment that a comment answers, and picks which one
 * is shown nested. Reading marks both nested items as quoted, which changes their own display
 * text; the treat flags only steer the choice made here.
 */
#include "PliroComment.h"

#include "ClassRegistry.h"
#include "PliroStatus.h"

PLIRO_MODEL_CLASS_IMPL(PliroComment);

PliroComment::PliroComment() = default;

PliroComment::~PliroComment() = default;

bool PliroComment::updateWithJSONDictionary(const PliroJSONObject &d) {
    if (!PliroBaseStatus::updateWithJSONDictionary(d)) return false;
    // The flags start false and are switched on here, so a comment not filled from JSON quotes
    // nothing until they are set.
    treatReplyingStatusAsQuoted_ = true;
    treatReplyingCommentAsQuoted_ = true;
    const PliroJSONValue status = d.value("status");
    // An absent key keeps the earlier item; a present one replaces it with whatever the reader
    // returns, null included.
    if (!status.isUndefined()) {
        replyToStatus_ = PliroModel::objectWithJSONObject<PliroStatus>(status, weakAccount());
        if (replyToStatus_) replyToStatus_->setQuoted(true);
    }
    const PliroJSONValue replied = d.value("reply_comment");
    if (!replied.isUndefined()) {
        replyToComment_ = PliroModel::objectWithJSONObject<PliroComment>(replied, weakAccount());
        if (replyToComment_) replyToComment_->setQuoted(true);
    }
    return true;
}

PliroCodingTable PliroComment::ownCodingProperties() {
    using S = PliroComment;
    return {
        property<S>("replyToStatus", &S::replyToStatus, &S::setReplyToStatus),
        property<S>("replyToComment", &S::replyToComment, &S::setReplyToComment),
        property<S>("treatReplyingStatusAsQuoted", &S::treatReplyingStatusAsQuoted,
                    &S::setTreatReplyingStatusAsQuoted),
        property<S>("treatReplyingCommentAsQuoted", &S::treatReplyingCommentAsQuoted,
                    &S::setTreatReplyingCommentAsQuoted),
    };
}

std::shared_ptr<PliroBaseStatus> PliroComment::quotedBaseStatus() const {
    // The comment wins when both exist; with its flag off, the status still gets its chance.
    if (replyToComment_ && treatReplyingCommentAsQuoted_) return replyToComment_;
    if (replyToStatus_) return treatReplyingStatusAsQuoted_ ? replyToStatus_ : nullptr;
    return nullptr;
}
