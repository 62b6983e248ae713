#include "PliroUnread.h"

#include "ClassRegistry.h"
#include "PliroDictionaryAdditions.h"

PLIRO_MODEL_CLASS_IMPL(PliroUnread);

namespace {
uint64_t counter(const PliroJSONObject &d, const char *key) {
    const int32_t value = PliroDictionaryAdditions::intForKey(d, key, 0);
    return value < 0 ? 0 : uint64_t(value);
}
} // namespace

bool PliroUnread::updateWithJSONDictionary(const PliroJSONObject &d) {
    if (!PliroModel::updateWithJSONDictionary(d)) return false;
    newStatus_ = counter(d, "status");
    newStatusMentions_ = counter(d, "mention_status");
    newCommentMentions_ = counter(d, "mention_cmt");
    newComments_ = counter(d, "cmt");
    newDirectMessages_ = counter(d, "dm");
    newFollowers_ = counter(d, "follower");
    return true;
}

PliroCodingTable PliroUnread::ownCodingProperties() {
    using S = PliroUnread;
    return {
        property<S>("newStatus", &S::newStatus, &S::setNewStatus),
        property<S>("newFollowers", &S::newFollowers, &S::setNewFollowers),
        property<S>("newDirectMessages", &S::newDirectMessages, &S::setNewDirectMessages),
        property<S>("newStatusMentions", &S::newStatusMentions, &S::setNewStatusMentions),
        property<S>("newCommentMentions", &S::newCommentMentions, &S::setNewCommentMentions),
        property<S>("newComments", &S::newComments, &S::setNewComments),
    };
}

QString PliroUnread::description() const {
    return QStringLiteral("\nnew status:%1, \nnew status mentions:%2, \nnew comment mentions:%3, "
                          "\nnew comments:%4, \nnew dms:%5, \nnew followers:%6. ")
        .arg(newStatus_)
        .arg(newStatusMentions_)
        .arg(newCommentMentions_)
        .arg(newComments_)
        .arg(newDirectMessages_)
        .arg(newFollowers_);
}
