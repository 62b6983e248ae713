#pragma once

// The messages exchanged with one correspondent, oldest first, with batch
// adding (one update notification per batch) and the read state.

#include "PliroModel.h"

#include <vector>

class PliroDirectMessage;
class PliroUser;

class PliroDirectMessageConversation : public PliroModel {
    PLIRO_MODEL_CLASS(PliroDirectMessageConversation, PliroModel)
public:
    static const QString didUpdateNotification; // "PliroDirectMessageConversationDidUpdateNotification"
    static const QString
        didMarkAsReadNotification; // "PliroDirectMessageConversationDidMarkAsReadNotification"

    PliroDirectMessageConversation();
    ~PliroDirectMessageConversation() override;

    // One element of "user_list": the correspondent from "user", the element's
    // message ("direct_message", else the element itself) added outside a batch.
    bool updateWithJSONDictionary(const PliroJSONObject &dictionary) override;
    static QString defaultJSONArrayRootKey() { return QStringLiteral("user_list"); }
    bool isMine() const override { return true; }

    void beginAddingMessages();
    // Inserts at its place in ID order (a held ID is held again); null is ignored.
    void addMessage(const std::shared_ptr<PliroDirectMessage> &message);
    // Posts the update notification when a message was added since the batch began.
    void endAddingMessages();
    // Removes every held message equal to it; posts nothing.
    void deleteMessage(const std::shared_ptr<PliroDirectMessage> &message);

    std::shared_ptr<PliroDirectMessage> mostRecentMessage() const;
    std::shared_ptr<PliroDirectMessage> newestMessageNotFrom(const std::shared_ptr<PliroUser> &user) const;
    // The newest message from the correspondent is not read.
    bool hasUnreadMessages() const;
    // The most recent message is not the correspondent's (true when empty).
    bool isRepliedTo() const;
    // Marks every message read; posts the read notification when there was an unread one.
    void markAsRead();
    // Newer most recent message first; a conversation without messages orders last.
    int compare(const PliroDirectMessageConversation &other) const;

    std::shared_ptr<PliroUser> correspondent() const { return correspondent_; }
    void setCorrespondent(const std::shared_ptr<PliroUser> &v) { correspondent_ = v; }
    const std::vector<std::shared_ptr<PliroDirectMessage>> &messages() const { return messages_; }

    // Own coder: "correspondent" and "messages".
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

private:
    std::shared_ptr<PliroUser> correspondent_;
    std::vector<std::shared_ptr<PliroDirectMessage>> messages_;
    bool addedSinceBatchBegan_ = false;
};
