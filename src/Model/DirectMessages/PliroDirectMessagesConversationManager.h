#pragma once

// An account's direct messages grouped into conversations, one per
// correspondent, newest conversation first. Remembers across restarts which
// conversations were unread (the archive holds only that) and polls the service
// every 15 seconds while someone asks for it. Main thread only.

#include "KeyedArchiver.h"
#include "NotificationCenter.h"
#include "Object.h"
#include "PliroDirectMessageStream.h"

#include <QVariantList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace foundation {
class Timer;
}

class PliroAccount;
class PliroDirectMessage;
class PliroDirectMessageConversation;
class PliroReceivedDirectMessageStream;
class PliroSentDirectMessageStream;
class PliroUser;

// Object: the manager; after new messages were grouped.
extern const QString PliroDirectMessagesConversationListDidUpdateNotification;
// Object: the manager; a load finished while both streams have loaded at least once.
extern const QString PliroDirectMessagesManagerDidFinishLoadingNotification;

class PliroDirectMessagesConversationManager : public foundation::Object, public foundation::Coding {
public:
    static constexpr double kPollInterval = 15.0;

    PliroDirectMessagesConversationManager() = default;
    ~PliroDirectMessagesConversationManager() override;

    QString className() const override { return QStringLiteral("PliroDirectMessagesConversationManager"); }

    // A manager with fresh streams for the account.
    static std::shared_ptr<PliroDirectMessagesConversationManager>
    managerWithAccount(const std::shared_ptr<PliroAccount> &account);
    // Makes two new streams for the account and observes them.
    void setAccount(const std::shared_ptr<PliroAccount> &account);

    const std::vector<std::shared_ptr<PliroDirectMessageConversation>> &conversations() const {
        return conversations_;
    }
    std::vector<std::shared_ptr<PliroDirectMessageConversation>> unreadConversations() const;
    std::shared_ptr<PliroDirectMessageConversation> conversationWithUserID(uint64_t userID) const;
    std::shared_ptr<PliroDirectMessageConversation>
    conversationWith(const std::shared_ptr<PliroUser> &user) const;

    // Loads once, when conversations were never loaded.
    void initialzeConversationsIfNeeded();
    void refresh();
    void loadOlder();
    void markConversationWithUserIDAsRead(uint64_t userID);
    void markAllAsRead();

    std::shared_ptr<PliroDirectMessage> newestMessageNotFromMe() const;
    int64_t newestMessageDateNotFromMe() const;
    int64_t newestMessageDate() const;
    bool hasUnreadMessage() const;
    bool isLoadingNewer() const;
    bool isLoadingOlder() const;
    bool isLoading() const { return isLoadingNewer() || isLoadingOlder(); }

    // Each request keeps the 15-second poll running (the first poll at once);
    // the poll stops when the last request ends.
    void requestStreaming();
    void endStreaming();
    int64_t streamingRequestCount() const { return streamingRequestCount_; }
    bool isStreaming() const { return streaming_; }
    std::shared_ptr<foundation::Timer> pollTimer() const { return pollTimer_; }

    bool conversationsLoaded() const { return conversationsLoaded_; }
    std::shared_ptr<PliroReceivedDirectMessageStream> receivedStream() const { return receivedStream_; }
    std::shared_ptr<PliroSentDirectMessageStream> sentStream() const { return sentStream_; }
    const std::optional<QVariantList> &unreadConversationUserIDsFromCache() const {
        return unreadConversationUserIDsFromCache_;
    }
    void setUnreadConversationUserIDsFromCache(const std::optional<QVariantList> &ids) {
        unreadConversationUserIDsFromCache_ = ids;
    }

    // Deleting messages is not offered by the service.
    void clearCachedUnreadState() {}
    void deleteMessage(const std::shared_ptr<PliroDirectMessage> &) {}
    void deleteConversation(const std::shared_ptr<PliroDirectMessageConversation> &) {}

    // Groups a batch of one stream into conversations.
    void addMessagesFromMe(const PliroDirectMessageList &messages, bool fromMe);
    void messagesStreamFinishedLoading(const foundation::Notification &notification);

    // "unread-state": the correspondents' user IDs of the unread conversations.
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

private:
    void startStreaming();
    void stopStreaming();

    std::shared_ptr<PliroSentDirectMessageStream> sentStream_;
    std::shared_ptr<PliroReceivedDirectMessageStream> receivedStream_;
    std::vector<std::shared_ptr<PliroDirectMessageConversation>> conversations_;
    int64_t streamingRequestCount_ = 0;
    bool conversationsLoaded_ = false;
    bool streaming_ = false;
    std::optional<QVariantList> unreadConversationUserIDsFromCache_;
    std::shared_ptr<foundation::Timer> pollTimer_;
    std::vector<foundation::ObserverToken> observers_;
};
