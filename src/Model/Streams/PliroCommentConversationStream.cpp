/*
 * Walks up a reply chain one comment per older load. oldestRepliedComment() finds the next comment
 * to fetch, _loadOlder() requests it by ID, and the answer comes back through addStatuses() and
 * noticeDidReceiveNewStatuses(), where the top of the chain is detected.
 */
#include "PliroCommentConversationStream.h"

#include "ClassRegistry.h"
#include "PliroAPI.h"
#include "PliroComment.h"

static const foundation::ClassRegistration<PliroCommentConversationStream>
    kRegistration("PliroCommentConversationStream");

PliroCommentConversationStream::~PliroCommentConversationStream() = default;

std::shared_ptr<PliroComment> PliroCommentConversationStream::oldestRepliedComment() {
    auto list = statuses();
    // If A is answered by B and B by the source C, the empty list yields B, and a list ending in B
    // yields A. A last entry that is not a comment ends the chain.
    auto last = list->empty() ? sourceComment_ : std::dynamic_pointer_cast<PliroComment>(list->back());
    return last ? last->replyToComment() : nullptr;
}

void PliroCommentConversationStream::loadOlder() {
    if (!oldestRepliedComment()) {
        markAtEnd();
        return;
    }
    PliroAccountStream::loadOlder();
}

bool PliroCommentConversationStream::_loadOlder() {
    auto replied = oldestRepliedComment();
    if (!replied) return false;
    auto api = request(loadOlderResponseCallback());
    if (!api) return false;
    api->commentWithID(replied->sid());
    return true;
}

void PliroCommentConversationStream::addStatuses(const PliroStatusList &statuses, int64_t type) {
    // The flags are cleared before the base class adds the page, because adding it also notifies
    // observers.
    for (const auto &s : statuses) {
        if (auto c = std::dynamic_pointer_cast<PliroComment>(s)) {
            c->setTreatReplyingStatusAsQuoted(false);
            c->setTreatReplyingCommentAsQuoted(false);
        }
    }
    PliroAccountStream::addStatuses(statuses, type);
}

void PliroCommentConversationStream::noticeDidReceiveNewStatuses(const PliroStatusList &statuses,
                                                                 int64_t type) {
    auto list = this->statuses();
    auto last = list->empty() ? nullptr : std::dynamic_pointer_cast<PliroComment>(list->back());
    // The base class has already appended the page and cleared the end mark for it, so the mark is
    // set again here, before observers hear of the page. An empty list is left alone.
    if (!list->empty() && (!last || !last->replyToComment())) markAtEnd();
    PliroAccountStream::noticeDidReceiveNewStatuses(statuses, type);
}

void PliroCommentConversationStream::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    PliroAccountStream::encodeWithCoder(coder);
    coder.encodeObject(sourceComment_, QStringLiteral("comment"));
}

foundation::ObjectRef PliroCommentConversationStream::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                                    foundation::ObjectRef self) {
    self = PliroAccountStream::initWithCoder(coder, std::move(self));
    if (!self) return nullptr;
    sourceComment_ = coder.decodeObjectOf<PliroComment>(QStringLiteral("comment"));
    return sourceComment_ ? self : nullptr;
}
