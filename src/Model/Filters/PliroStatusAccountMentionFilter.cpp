/*
 * Flags statuses whose text, or whose quoted status, contains the captured "@name". validateStatus
 * returns false on every path, so its result is the flag it sets on the status.
 */
#include "PliroStatusAccountMentionFilter.h"

#include "PliroBaseStatus.h"
#include "PliroUser.h"

PliroStatusAccountMentionFilter::PliroStatusAccountMentionFilter(const std::weak_ptr<PliroAccount> &account,
                                                                 uint64_t userID, const QString &screenName)
    : account_(account), userID_(userID), screenName_(screenName) {
    if (!screenName.isEmpty()) mention_ = QLatin1Char('@') + screenName;
}

PliroStatusAccountMentionFilter::~PliroStatusAccountMentionFilter() = default;

bool PliroStatusAccountMentionFilter::isByAccountUser(const PliroBaseStatus &status) const {
    // Compares IDs, not names; a status without an author counts as someone else's.
    const auto author = status.user();
    return author && author->userID() == userID_;
}

bool PliroStatusAccountMentionFilter::validateStatus(const std::shared_ptr<PliroBaseStatus> &status) const {
    // Before the account knows its screen name there is nothing to look for:
    // "@" alone would mark every status with a mention.
    if (!status || mention_.isEmpty()) return false;
    // The user's own statuses are never flagged, even if they quote one that holds the name.
    if (isByAccountUser(*status)) return false;
    if (status->text().contains(mention_)) {
        status->setMentionedMe(true);
        return false;
    }
    const auto quoted = status->quotedBaseStatus();
    // A quoted status by the user is left out too, so being quoted is not in itself a mention.
    if (quoted && !isByAccountUser(*quoted) && quoted->text().contains(mention_))
        status->setMentionedMe(true);
    return false;
}
