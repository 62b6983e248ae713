/*
 * Fills a direct message from JSON and gives it identity and order by message ID alone, so two
 * objects with the same ID are equal whatever their text or read state. The JSON update does not
 * set the read state; it comes from setRead() or from the coding table.
 */
#include "PliroDirectMessage.h"

#include "ClassRegistry.h"
#include "Log.h"
#include "PliroAccount.h"
#include "PliroDictionaryAdditions.h"
#include "PliroUser.h"

PLIRO_MODEL_CLASS_IMPL(PliroDirectMessage);

using R = PliroDictionaryAdditions;

PliroDirectMessage::PliroDirectMessage() : text_(QLatin1String("")) {}

PliroDirectMessage::~PliroDirectMessage() = default;

bool PliroDirectMessage::updateWithJSONDictionary(const PliroJSONObject &d) {
    if (!PliroModel::updateWithJSONDictionary(d)) return false;
    // Checked before this class writes its own fields, so a dictionary without an ID leaves them
    // as they were.
    const auto id = R::identifierForKey(d, "id");
    if (!id) {
        foundation::log(QStringLiteral("A direct message without a readable ID was left out."));
        return false;
    }
    messageID_ = int64_t(*id);
    date_ = R::timeForKey(d, "created_at", 0);
    text_ = R::stringForKey(d, "text", QLatin1String(""));
    senderID_ = R::identifierForKey(d, "sender_id").value_or(0);
    recipientID_ = R::identifierForKey(d, "recipient_id").value_or(0);
    const PliroJSONValue sender = d.value("sender");
    // An absent key keeps the user already held, unlike the text and IDs above, which fall back to
    // their defaults on each update.
    if (!sender.isUndefined()) sender_ = PliroModel::objectWithJSONObject<PliroUser>(sender, weakAccount());
    const PliroJSONValue recipient = d.value("recipient");
    if (!recipient.isUndefined())
        recipient_ = PliroModel::objectWithJSONObject<PliroUser>(recipient, weakAccount());
    return true;
}

PliroCodingTable PliroDirectMessage::ownCodingProperties() {
    using S = PliroDirectMessage;
    return {
        property<S>("messageID", &S::messageID, &S::setMessageID),
        property<S>("date", &S::date, &S::setDate),
        property<S>("text", &S::text, &S::setText),
        property<S>("senderID", &S::senderID, &S::setSenderID),
        property<S>("recipientID", &S::recipientID, &S::setRecipientID),
        property<S>("sender", &S::sender, &S::setSender),
        property<S>("recipient", &S::recipient, &S::setRecipient),
        property<S>("read", &S::read, &S::setRead),
    };
}

// Goes by the sender object, not senderID_: a message that carries only the sender's ID is not
// mine, nor is one whose account is gone or has no user.
bool PliroDirectMessage::isMine() const {
    auto acc = account();
    auto mine = acc ? acc->user() : nullptr;
    return mine && sender_ && mine->isEqual(sender_.get());
}

bool PliroDirectMessage::isEqual(const foundation::Object *other) const {
    if (other == this) return true;
    auto message = dynamic_cast<const PliroDirectMessage *>(other);
    return message && message->messageID_ == messageID_;
}

int PliroDirectMessage::compare(const PliroDirectMessage &other) const {
    // Compared rather than subtracted, since a 64-bit difference does not fit the int result:
    // 4294967296 - 0 would typically be cut to 0 and read as equal.
    return messageID_ < other.messageID_ ? -1 : messageID_ > other.messageID_ ? 1 : 0;
}
