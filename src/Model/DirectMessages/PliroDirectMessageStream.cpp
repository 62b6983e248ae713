/*
 * Keeps a list of direct messages in ID order and announces what joins it. A load passes from
 * loadNewer or loadOlder, guarded by one flag per direction, to a subclass hook that sends the
 * request. The answer returns through the matching response method, which clears the flag and
 * hands over to messagesResponse. There addMessages merges the batch and posts the update if
 * anything was new, and the finished notification follows.
 */
#include "PliroDirectMessageStream.h"

#include "ClassRegistry.h"

#include "NotificationCenter.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroDirectMessage.h"
#include "PliroRequestError.h"
#include "PliroUser.h"

#include <algorithm>
#include <unordered_set>

const QString PliroDirectMessageStreamDidUpdateNotification =
    QStringLiteral("PliroDirectMessageStreamDidUpdateNotification");
const QString PliroDirectMessageStreamFinishedLoadingNotification =
    QStringLiteral("PliroDirectMessageStreamFinishedLoadingNotification");

static const foundation::ClassRegistration<PliroDirectMessageStream>
    kRegistration("PliroDirectMessageStream");

PliroDirectMessageStream::~PliroDirectMessageStream() = default;

// Relies on messages_ being ascending, so the last element has the highest ID. setMessages stores
// its list unsorted, so its caller has to pass an ascending one.
int64_t PliroDirectMessageStream::newestMessageID() const {
    return messages_.empty() ? 0 : messages_.back()->messageID();
}

int64_t PliroDirectMessageStream::oldestMessageID() const {
    return messages_.empty() ? 0 : messages_.front()->messageID();
}

// The flag is set before the request goes out, so that an answer delivered
// at once (a failure found before sending) clears it instead of being undone.
void PliroDirectMessageStream::loadNewer() {
    if (loadingNewer_) return;
    loadingNewer_ = true;
    // When the hook sends nothing, no answer will come to clear the flag, and this direction would
    // stay blocked.
    if (!_loadNewer()) loadingNewer_ = false;
}

void PliroDirectMessageStream::loadOlder() {
    if (loadingOlder_) return;
    loadingOlder_ = true;
    if (!_loadOlder()) loadingOlder_ = false;
}

PliroCallbackRef PliroDirectMessageStream::loadNewerResponseCallback() {
    return PLIRO_CALLBACK(self(), &PliroDirectMessageStream::loadNewerResponse, nullptr);
}

PliroCallbackRef PliroDirectMessageStream::loaderOlderResponseCallback() {
    return PLIRO_CALLBACK(self(), &PliroDirectMessageStream::loadOlderResponse, nullptr);
}

void PliroDirectMessageStream::loadNewerResponse(const foundation::ObjectRef &result,
                                                 const foundation::ObjectRef &info) {
    // Cleared before the answer is announced, so an observer that starts the next load in this
    // direction is not turned away.
    loadingNewer_ = false;
    messagesResponse(result, info);
}

void PliroDirectMessageStream::loadOlderResponse(const foundation::ObjectRef &result,
                                                 const foundation::ObjectRef &info) {
    loadingOlder_ = false;
    messagesResponse(result, info);
}

void PliroDirectMessageStream::messagesResponse(const foundation::ObjectRef &result,
                                                const foundation::ObjectRef &) {
    auto keep = shared_from_this(); // observers may drop the last other reference
    // The cast gives null for anything but an error, so a good answer also wipes the error of the
    // previous one.
    loadError_ = std::dynamic_pointer_cast<PliroRequestError>(result);
    if (!loadError_) {
        if (auto array = std::dynamic_pointer_cast<foundation::ObjectArray>(result)) {
            addMessages(array->as<PliroDirectMessage>());
            // Set only after addMessages, because the received stream's override reads
            // messagesLoaded() to tell the first batch from later ones.
            messagesLoaded_ = true;
        }
    }
    foundation::NotificationCenter::defaultCenter().post(PliroDirectMessageStreamFinishedLoadingNotification,
                                                         keep);
}

void PliroDirectMessageStream::addMessages(const PliroDirectMessageList &messages) {
    const bool force = forceReadBit();
    auto byID = [](const std::shared_ptr<PliroDirectMessage> &a,
                   const std::shared_ptr<PliroDirectMessage> &b) { return a->compare(*b) < 0; };
    // A message already held (from this page or an earlier one) is not a second bubble.
    const PliroDirectMessageList added = messagesNotHeld(messages);
    for (const auto &m : added) {
        // Each insertion leaves the list sorted, so the batch may come in any order: with 10 and
        // 30 held, a batch of 40, 20 ends as 10, 20, 30, 40.
        messages_.insert(std::upper_bound(messages_.begin(), messages_.end(), m, byID), m);
        if (force) m->setRead(true);
    }
    if (added.empty()) return;
    auto array = std::make_shared<foundation::ObjectArray>();
    for (const auto &m : added)
        array->append(m);
    foundation::NotificationCenter::defaultCenter().post(
        PliroDirectMessageStreamDidUpdateNotification, shared_from_this(),
        {{QStringLiteral("messages"), foundation::toVariant(array)}});
}

PliroDirectMessageList
PliroDirectMessageStream::messagesNotHeld(const PliroDirectMessageList &messages) const {
    // Starts with the IDs already held and grows with the batch, so one failed insert catches both
    // kinds of duplicate. With 1 and 2 held, a batch of 2, 3, 3 yields a single 3. Null entries
    // are dropped.
    std::unordered_set<int64_t> held;
    held.reserve(messages_.size() + messages.size());
    for (const auto &m : messages_)
        held.insert(m->messageID());
    PliroDirectMessageList fresh;
    fresh.reserve(messages.size());
    for (const auto &m : messages)
        if (m && held.insert(m->messageID()).second) fresh.push_back(m);
    return fresh;
}

void PliroDirectMessageStream::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    PliroStream::encodeWithCoder(coder);
    const auto a = account();
    // 0 is written when the account or its user is gone.
    coder.encodeInt64(int64_t(a && a->user() ? a->user()->userID() : 0), QStringLiteral("account-id"));
}

foundation::ObjectRef PliroDirectMessageStream::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                              foundation::ObjectRef self) {
    const auto account =
        Pliro::sharedPliro()->accountWithUserID(uint64_t(coder.decodeInt64(QStringLiteral("account-id"))));
    // The account is looked up, not created, so it must be known to the shared Pliro object before
    // its streams are decoded.
    if (!account) return nullptr;
    account_ = account;
    return self;
}
