/*
 * Groups the sent and received streams of one account into conversations. refresh and loadOlder
 * only start loads; the messages come back in stream update notifications, which addMessagesFromMe
 * sorts into conversations, while messagesStreamFinishedLoading waits until both streams have
 * loaded once. Up to that point incoming messages are marked read, and then the unread state kept
 * by initWithCoder is applied. The manager must be owned by a shared_ptr before setAccount or
 * requestStreaming is called, since both need shared_from_this.
 */
#include "PliroDirectMessagesConversationManager.h"

#include "ClassRegistry.h"
#include "PliroAccount.h"
#include "PliroAccountRemoval.h"
#include "PliroDirectMessage.h"
#include "PliroDirectMessageConversation.h"
#include "PliroReceivedDirectMessageStream.h"
#include "PliroSentDirectMessageStream.h"
#include "PliroUser.h"
#include "Timer.h"

#include <algorithm>

const QString PliroDirectMessagesConversationListDidUpdateNotification =
    QStringLiteral("PliroDirectMessagesConversationListDidUpdateNotification");
const QString PliroDirectMessagesManagerDidFinishLoadingNotification =
    QStringLiteral("PliroDirectMessagesManagerDidFinishLoadingNotification");

static const foundation::ClassRegistration<PliroDirectMessagesConversationManager>
    kRegistration("PliroDirectMessagesConversationManager");

namespace {
const QString kUnreadStateKey = QStringLiteral("unread-state");
const QString kMessagesKey = QStringLiteral("messages");

// A missing array becomes an empty list, on which addMessagesFromMe returns at once.
PliroDirectMessageList messagesOf(const foundation::Notification &n) {
    const auto array = foundation::fromVariantAs<foundation::ObjectArray>(n.userInfo.value(kMessagesKey));
    return array ? array->as<PliroDirectMessage>() : PliroDirectMessageList{};
}
} // namespace

// The weak pointers held by the observers and the timer no longer lock at this point, so no
// callback can reach the manager while it is being destroyed.
PliroDirectMessagesConversationManager::~PliroDirectMessagesConversationManager() {
    observers_.clear();
    stopStreaming();
}

std::shared_ptr<PliroDirectMessagesConversationManager>
PliroDirectMessagesConversationManager::managerWithAccount(const std::shared_ptr<PliroAccount> &account) {
    // The account is set in a second step because shared_from_this does not work inside a
    // constructor.
    auto manager = std::make_shared<PliroDirectMessagesConversationManager>();
    manager->setAccount(account);
    return manager;
}

void PliroDirectMessagesConversationManager::setAccount(const std::shared_ptr<PliroAccount> &account) {
    observers_.clear();
    sentStream_ = std::make_shared<PliroSentDirectMessageStream>();
    receivedStream_ = std::make_shared<PliroReceivedDirectMessageStream>();
    sentStream_->setAccount(account);
    receivedStream_->setAccount(account);

    auto &center = foundation::NotificationCenter::defaultCenter();
    // The callbacks hold the manager weakly; a shared_ptr captured here would let its own
    // observers keep it alive.
    const std::weak_ptr<PliroDirectMessagesConversationManager> weak =
        std::static_pointer_cast<PliroDirectMessagesConversationManager>(shared_from_this());
    // The stream that posts decides the direction: each observer is bound to one stream and passes
    // a fixed fromMe, so the messages themselves are not asked.
    observers_.push_back(center.addObserver(PliroDirectMessageStreamDidUpdateNotification, sentStream_,
                                            [weak](const foundation::Notification &n) {
                                                if (auto self = weak.lock())
                                                    self->addMessagesFromMe(messagesOf(n), true);
                                            }));
    observers_.push_back(center.addObserver(PliroDirectMessageStreamDidUpdateNotification, receivedStream_,
                                            [weak](const foundation::Notification &n) {
                                                if (auto self = weak.lock())
                                                    self->addMessagesFromMe(messagesOf(n), false);
                                            }));
    // Registered without a sender, so it also hears streams of other managers;
    // messagesStreamFinishedLoading filters them out.
    observers_.push_back(center.addObserver(PliroDirectMessageStreamFinishedLoadingNotification, nullptr,
                                            [weak](const foundation::Notification &n) {
                                                if (auto self = weak.lock())
                                                    self->messagesStreamFinishedLoading(n);
                                            }));
}

std::vector<std::shared_ptr<PliroDirectMessageConversation>>
PliroDirectMessagesConversationManager::unreadConversations() const {
    std::vector<std::shared_ptr<PliroDirectMessageConversation>> out;
    for (const auto &c : conversations_)
        if (c->hasUnreadMessages()) out.push_back(c);
    return out;
}

std::shared_ptr<PliroDirectMessageConversation>
PliroDirectMessagesConversationManager::conversationWithUserID(uint64_t userID) const {
    // A conversation without a correspondent is passed over and can't be found by ID.
    for (const auto &c : conversations_)
        if (c->correspondent() && c->correspondent()->userID() == userID) return c;
    return nullptr;
}

std::shared_ptr<PliroDirectMessageConversation>
PliroDirectMessagesConversationManager::conversationWith(const std::shared_ptr<PliroUser> &user) const {
    return user ? conversationWithUserID(user->userID()) : nullptr;
}

void PliroDirectMessagesConversationManager::initialzeConversationsIfNeeded() {
    // The flag turns true only when both streams have loaded, so calls before that ask again; a
    // stream whose load is still in flight ignores the repeat.
    if (!conversationsLoaded_) refresh();
}

void PliroDirectMessagesConversationManager::refresh() {
    // The streams are null until setAccount has run, and then there is nothing to load.
    if (receivedStream_) receivedStream_->loadNewer();
    if (sentStream_) sentStream_->loadNewer();
}

void PliroDirectMessagesConversationManager::loadOlder() {
    // Each stream pages back from its own oldest message, so the two may reach back to different
    // dates.
    if (receivedStream_) receivedStream_->loadOlder();
    if (sentStream_) sentStream_->loadOlder();
}

void PliroDirectMessagesConversationManager::markConversationWithUserIDAsRead(uint64_t userID) {
    if (auto c = conversationWithUserID(userID)) c->markAsRead();
}

void PliroDirectMessagesConversationManager::markAllAsRead() {
    // Walks a copy, so the loop stays valid should marking one conversation lead to a change of
    // conversations_.
    for (const auto &c : std::vector(conversations_))
        c->markAsRead();
}

std::shared_ptr<PliroDirectMessage> PliroDirectMessagesConversationManager::newestMessageNotFromMe() const {
    // The stream is ascending by ID, so its last message is the newest.
    return receivedStream_ && !receivedStream_->messages().empty() ? receivedStream_->messages().back()
                                                                   : nullptr;
}

int64_t PliroDirectMessagesConversationManager::newestMessageDateNotFromMe() const {
    const auto m = newestMessageNotFromMe();
    return m ? m->date() : 0;
}

int64_t PliroDirectMessagesConversationManager::newestMessageDate() const {
    int64_t sent = 0;
    if (sentStream_ && !sentStream_->messages().empty()) sent = sentStream_->messages().back()->date();
    // A side without messages counts as 0 and loses to any later date: nothing sent and a message
    // received at 100 gives 100.
    return std::max(newestMessageDateNotFromMe(), sent);
}

bool PliroDirectMessagesConversationManager::hasUnreadMessage() const {
    // Only the newest received message decides; unread ones further back are not looked at.
    const auto m = newestMessageNotFromMe();
    return m && !m->read();
}

bool PliroDirectMessagesConversationManager::isLoadingNewer() const {
    return (receivedStream_ && receivedStream_->isLoadingNewer()) ||
           (sentStream_ && sentStream_->isLoadingNewer());
}

bool PliroDirectMessagesConversationManager::isLoadingOlder() const {
    return (receivedStream_ && receivedStream_->isLoadingOlder()) ||
           (sentStream_ && sentStream_->isLoadingOlder());
}

void PliroDirectMessagesConversationManager::requestStreaming() {
    ++streamingRequestCount_;
    startStreaming();
}

void PliroDirectMessagesConversationManager::endStreaming() {
    // Holds the count before the decrement. With two requests the first end sees 2 and leaves the
    // poll running, the second sees 1 and stops it. An end without a request sees 0 and would
    // leave -1, which the reset below turns back into 0.
    const int64_t before = streamingRequestCount_--;
    if (before <= 1) {
        stopStreaming();
        streamingRequestCount_ = 0;
    }
}

void PliroDirectMessagesConversationManager::startStreaming() {
    // A further request joins the running poll and neither adds a second timer nor triggers an
    // extra load.
    if (streaming_) return;
    // A screen still closing for a removed account starts no poll.
    if (const auto account = sentStream_ ? sentStream_->account() : nullptr;
        PliroAccountRemoval::isRemoved(account.get()))
        return;
    const std::weak_ptr<PliroDirectMessagesConversationManager> weak =
        std::static_pointer_cast<PliroDirectMessagesConversationManager>(shared_from_this());
    pollTimer_ = foundation::Timer::scheduled(kPollInterval, true, [weak](foundation::Timer &) {
        if (auto self = weak.lock()) self->refresh();
    });
    // Set before the first poll fires, so a request made during that poll finds streaming on and
    // does not create another timer.
    streaming_ = true;
    pollTimer_->fire();
}

void PliroDirectMessagesConversationManager::stopStreaming() {
    // The timer may be null, as the destructor and an unmatched endStreaming also come through
    // here.
    if (pollTimer_) pollTimer_->invalidate();
    pollTimer_.reset();
    streaming_ = false;
}

void PliroDirectMessagesConversationManager::addMessagesFromMe(const PliroDirectMessageList &messages,
                                                               bool fromMe) {
    if (messages.empty()) return;
    // Observers told below may release the last outside reference, so the manager holds itself
    // until the end.
    auto keep = shared_from_this();
    const auto account = sentStream_ ? sentStream_->account() : nullptr;
    const auto me = account ? account->user() : nullptr;

    // Opens a batch on every existing conversation; those created in the loop open theirs on
    // creation. The closing loop runs over all of them, so each begin gets exactly one end.
    for (const auto &c : conversations_)
        c->beginAddingMessages();
    for (const auto &m : messages) {
        // The correspondent is the other party: the recipient of a sent message, the sender of a
        // received one.
        const auto correspondent = fromMe ? m->recipient() : m->sender();
        auto conversation = conversationWith(correspondent);
        if (!conversation) {
            conversation = std::make_shared<PliroDirectMessageConversation>();
            conversation->setCorrespondent(correspondent);
            conversations_.push_back(conversation);
            conversation->beginAddingMessages();
        }
        conversation->addMessage(m);
        // Every message of a conversation shares the same two user objects.
        const auto other = conversation->correspondent();
        if (fromMe) {
            if (me) m->setSender(me);
            m->setRecipient(other);
        } else {
            m->setSender(other);
            if (me) m->setRecipient(me);
        }
        // The first pages are a backlog, not news, so they count as read.
        // messagesStreamFinishedLoading later turns the remembered conversations unread again,
        // which is why this has to stop once conversationsLoaded_ is set.
        if (!conversationsLoaded_) m->setRead(true);
    }
    // A copy again, in case closing a batch leads to a change of conversations_.
    for (const auto &c : std::vector(conversations_))
        c->endAddingMessages();
    // New messages can change the order, so sorting waits until the whole batch is in. The stable
    // sort keeps conversations that compare equal in their present order.
    std::stable_sort(conversations_.begin(), conversations_.end(),
                     [](const auto &a, const auto &b) { return a->compare(*b) < 0; });
    foundation::NotificationCenter::defaultCenter().post(
        PliroDirectMessagesConversationListDidUpdateNotification, keep);
}

void PliroDirectMessagesConversationManager::messagesStreamFinishedLoading(
    const foundation::Notification &n) {
    if (!n.object || (n.object != sentStream_ && n.object != receivedStream_)) return;
    // Needs one successful answer from each stream. If the first sent load fails, nothing is
    // announced until a later one succeeds. After that each stream's finished load posts on its
    // own, so one refresh can lead to two notifications.
    if (!sentStream_->messagesLoaded() || !receivedStream_->messagesLoaded()) return;
    auto keep = shared_from_this();
    if (!conversationsLoaded_) {
        const auto account = sentStream_->account();
        const auto me = account ? account->user() : nullptr;
        // With 7 and 9 remembered and only a conversation with 7 loaded, the newest message from 7
        // becomes unread and 9 is skipped. Entries that are not numbers are skipped too.
        for (const auto &value : unreadConversationUserIDsFromCache_.value_or(QVariantList{})) {
            bool ok = false;
            const uint64_t id = value.toULongLong(&ok);
            if (!ok) continue;
            const auto conversation = conversationWithUserID(id);
            if (!conversation) continue;
            if (const auto m = conversation->newestMessageNotFrom(me)) m->setRead(false);
        }
        // Dropped once applied, so that encodeWithCoder writes the live state from now on.
        unreadConversationUserIDsFromCache_.reset();
        conversationsLoaded_ = true;
    }
    foundation::NotificationCenter::defaultCenter().post(
        PliroDirectMessagesManagerDidFinishLoadingNotification, keep);
}

void PliroDirectMessagesConversationManager::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    // Before the first full load the remembered list is still pending; writing
    // the (empty) current state would lose it on a restart while offline.
    if (!conversationsLoaded_ && unreadConversationUserIDsFromCache_) {
        coder.encodeVariant(*unreadConversationUserIDsFromCache_, kUnreadStateKey);
        return;
    }
    QVariantList ids;
    // The IDs are stored as quint64 to match the toULongLong that reads them back.
    for (const auto &c : conversations_)
        if (c->hasUnreadMessages() && c->correspondent()) ids.append(quint64(c->correspondent()->userID()));
    coder.encodeVariant(ids, kUnreadStateKey);
}

foundation::ObjectRef
PliroDirectMessagesConversationManager::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                      foundation::ObjectRef self) {
    const QVariant state = coder.decodeVariant(kUnreadStateKey);
    // A value of another type leaves the optional empty, which the other methods treat as nothing
    // remembered. Only the unread state is restored here; the streams still have to come from
    // setAccount.
    if (state.typeId() == QMetaType::QVariantList) unreadConversationUserIDsFromCache_ = state.toList();
    return self;
}
