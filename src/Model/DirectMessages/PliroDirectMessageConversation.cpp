/*
 * Keeps one correspondent's messages sorted by message ID, and the queries for the newest message,
 * unread state and reply state walk or read that order from the back. JSON updates and decoding
 * both add through addMessage(), which keeps the order; notifications come only from
 * endAddingMessages() and markAsRead(). Both post shared_from_this(), so the conversation must be
 * owned by a shared_ptr when they are called.
 */
#include "PliroDirectMessageConversation.h"

#include "ClassRegistry.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "PliroDirectMessage.h"
#include "PliroUser.h"

#include <algorithm>

PLIRO_MODEL_CLASS_IMPL(PliroDirectMessageConversation);

const QString PliroDirectMessageConversation::didUpdateNotification =
    QStringLiteral("PliroDirectMessageConversationDidUpdateNotification");
const QString PliroDirectMessageConversation::didMarkAsReadNotification =
    QStringLiteral("PliroDirectMessageConversationDidMarkAsReadNotification");

PliroDirectMessageConversation::PliroDirectMessageConversation() = default;

PliroDirectMessageConversation::~PliroDirectMessageConversation() = default;

bool PliroDirectMessageConversation::updateWithJSONDictionary(const PliroJSONObject &d) {
    if (!PliroModel::updateWithJSONDictionary(d)) return false;
    correspondent_ = PliroModel::objectWithJSONObject<PliroUser>(d.value("user"), weakAccount());
    // Conversations are kept by their correspondent's id: without one it is no conversation.
    if (!correspondent_ || correspondent_->userID() == 0) {
        foundation::log(QStringLiteral("A conversation without a readable correspondent ID was left out."));
        return false;
    }
    // A message that cannot be read comes back null and is ignored, so the conversation is still
    // accepted, just without it.
    addMessage(PliroModel::objectWithJSONObject<PliroDirectMessage>(d.toValue(), weakAccount()));
    return true;
}

// Only clears the flag, so messages added earlier do not count towards this batch. Batches do not
// nest: a second begin forgets what the first one added.
void PliroDirectMessageConversation::beginAddingMessages() {
    addedSinceBatchBegan_ = false;
}

void PliroDirectMessageConversation::addMessage(const std::shared_ptr<PliroDirectMessage> &message) {
    // The binary search relies on messages_ being sorted, so the ID of a held message must not
    // change. With 10, 20, 20, 30 held, a new 20 goes in at index 3, behind its equals.
    if (!message) return;
    // After every held message that does not order after the new one.
    auto at = std::upper_bound(messages_.begin(), messages_.end(), message,
                               [](const auto &a, const auto &b) { return a->compare(*b) < 0; });
    messages_.insert(at, message);
    addedSinceBatchBegan_ = true;
}

void PliroDirectMessageConversation::endAddingMessages() {
    if (addedSinceBatchBegan_)
        foundation::NotificationCenter::defaultCenter().post(didUpdateNotification, shared_from_this());
    addedSinceBatchBegan_ = false;
}

void PliroDirectMessageConversation::deleteMessage(const std::shared_ptr<PliroDirectMessage> &message) {
    if (!message) return;
    // Matches by message ID, so a different object with the same ID removes the held ones,
    // repeated entries included.
    std::erase_if(messages_, [&](const auto &held) { return held->isEqual(message.get()); });
}

std::shared_ptr<PliroDirectMessage> PliroDirectMessageConversation::mostRecentMessage() const {
    return messages_.empty() ? nullptr : messages_.back();
}

std::shared_ptr<PliroDirectMessage>
PliroDirectMessageConversation::newestMessageNotFrom(const std::shared_ptr<PliroUser> &user) const {
    // Without a user the ID is 0, so the result is the newest message whose sender ID is known.
    const uint64_t userID = user ? user->userID() : 0;
    for (auto it = messages_.rbegin(); it != messages_.rend(); ++it)
        if ((*it)->senderID() != userID) return *it;
    return nullptr;
}

// The newest message from the correspondent decides alone. If their message 5 is unread and 8 is
// read, the answer is false; messages from others are passed over on the way back.
bool PliroDirectMessageConversation::hasUnreadMessages() const {
    const uint64_t correspondentID = correspondent_ ? correspondent_->userID() : 0;
    for (auto it = messages_.rbegin(); it != messages_.rend(); ++it)
        if ((*it)->senderID() == correspondentID) return !(*it)->read();
    return false;
}

bool PliroDirectMessageConversation::isRepliedTo() const {
    const uint64_t correspondentID = correspondent_ ? correspondent_->userID() : 0;
    auto last = mostRecentMessage();
    return !last || last->senderID() != correspondentID;
}

void PliroDirectMessageConversation::markAsRead() {
    // Asked before the loop, which would make the answer false. Older unread messages behind a
    // read newest one are still marked, but without a notification.
    const bool hadUnread = hasUnreadMessages();
    for (const auto &message : messages_)
        message->setRead(true);
    if (hadUnread)
        foundation::NotificationCenter::defaultCenter().post(didMarkAsReadNotification, shared_from_this());
}

int PliroDirectMessageConversation::compare(const PliroDirectMessageConversation &other) const {
    auto mine = mostRecentMessage();
    auto theirs = other.mostRecentMessage();
    // Dates decide here, not IDs, and the sign is turned so that newer comes first: 200 against
    // 100 gives -1. No messages counts as date 0, which puts such a conversation behind those with
    // later dates.
    const int64_t a = mine ? mine->date() : 0;
    const int64_t b = theirs ? theirs->date() : 0;
    return a > b ? -1 : a < b ? 1 : 0;
}

void PliroDirectMessageConversation::encodeWithCoder(foundation::KeyedArchiver &c) const {
    c.encodeObject(correspondent_, QStringLiteral("correspondent"));
    c.encodeObjects(std::vector<foundation::ObjectRef>(messages_.begin(), messages_.end()),
                    QStringLiteral("messages"));
}

foundation::ObjectRef PliroDirectMessageConversation::initWithCoder(foundation::KeyedUnarchiver &c,
                                                                    foundation::ObjectRef self) {
    correspondent_ = c.decodeObjectOf<PliroUser>(QStringLiteral("correspondent"));
    // Adding one by one restores the ID order whatever order the archive holds, and an object of
    // another class casts to null and is skipped. Decoding at least one message therefore posts
    // the update notification, after the correspondent is in place.
    beginAddingMessages();
    for (const auto &o : c.decodeObjects(QStringLiteral("messages")))
        addMessage(std::dynamic_pointer_cast<PliroDirectMessage>(o));
    endAddingMessages();
    return self;
}
