#pragma once

// One private message between the account's user and another user. Equal and
// ordered by its signed 64-bit message ID.

#include "PliroModel.h"

#include <cstdint>

class PliroUser;

class PliroDirectMessage : public PliroModel {
    PLIRO_MODEL_CLASS(PliroDirectMessage, PliroModel)
public:
    PliroDirectMessage();
    ~PliroDirectMessage() override;

    bool updateWithJSONDictionary(const PliroJSONObject &dictionary) override;
    static QString defaultJSONArrayRootKey() { return QStringLiteral("direct_messages"); }
    static QString defaultJSONObjectRootKey() { return QStringLiteral("direct_message"); }
    static QStringList ignoredCodingProperties() { return {QStringLiteral("attributedString")}; }
    static PliroCodingTable ownCodingProperties();

    // The account's own user is the sender.
    bool isMine() const override;
    bool isEqual(const foundation::Object *other) const override;
    // -1, 0 or 1 by messageID, smaller first.
    int compare(const PliroDirectMessage &other) const;

    int64_t messageID() const { return messageID_; }
    void setMessageID(int64_t v) { messageID_ = v; }
    // Seconds since 1970.
    int64_t date() const { return date_; }
    void setDate(int64_t v) { date_ = v; }
    const QString &text() const { return text_; }
    void setText(const QString &v) { text_ = v; }
    uint64_t senderID() const { return senderID_; }
    void setSenderID(uint64_t v) { senderID_ = v; }
    uint64_t recipientID() const { return recipientID_; }
    void setRecipientID(uint64_t v) { recipientID_ = v; }
    std::shared_ptr<PliroUser> sender() const { return sender_; }
    void setSender(const std::shared_ptr<PliroUser> &v) { sender_ = v; }
    std::shared_ptr<PliroUser> recipient() const { return recipient_; }
    void setRecipient(const std::shared_ptr<PliroUser> &v) { recipient_ = v; }
    // The account's user has seen the message.
    bool read() const { return read_; }
    void setRead(bool v) { read_ = v; }

private:
    int64_t messageID_ = 0;
    int64_t date_ = 0;
    QString text_;
    uint64_t senderID_ = 0;
    uint64_t recipientID_ = 0;
    std::shared_ptr<PliroUser> sender_;
    std::shared_ptr<PliroUser> recipient_;
    bool read_ = false;
};
