/*
 * Turns direct-message calls into requests and their answers into model objects. Each operation
 * fills a parameter list and hands it to the call object's GET or POST with a response step, which
 * later gets the raw result. Reading steps pass the parsed JSON, the account and the caller's
 * callback to the model parser; the sending step refreshes the account and forwards the answer as
 * it is. No state is kept here: account and callback both belong to the call object.
 */
#include "PliroAPI+DirectMessages.h"

#include "Log.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroDirectMessage.h"
#include "PliroDirectMessageConversation.h"

using foundation::ObjectRef;
using foundation::ParameterList;

// One argument yields both the method pointer and its name as text, so the two cannot drift apart
// when a step is renamed.
#define PLIRO_STEP(op, info) api().responseStep(&PliroAPIDirectMessages::op, QStringLiteral(#op), (info))

namespace {

void appendWhenSet(ParameterList &p, const QString &key, uint64_t value) {
    if (value != 0) p.appendUnsigned(key, value);
}

} // namespace

PliroAPI &PliroAPIDirectMessages::api() {
    // The cast is not checked at run time. It holds because this class is a base of PliroAPI and
    // its protected constructor keeps it from being created alone.
    return static_cast<PliroAPI &>(*this);
}

void PliroAPIDirectMessages::directMessagesSinceID(uint64_t sinceID, uint64_t maxID, int64_t count) {
    ParameterList p;
    appendWhenSet(p, QStringLiteral("since_id"), sinceID);
    appendWhenSet(p, QStringLiteral("max_id"), maxID);
    // Tested here and not through appendWhenSet, which takes an unsigned value: a negative count
    // would be turned into a huge one.
    if (count != 0) p.append(QStringLiteral("count"), count);
    api().GET(QStringLiteral("direct_messages.json"), p, PLIRO_STEP(directMessagesResponse, nullptr));
}

void PliroAPIDirectMessages::sentDirectMessagesSinceID(uint64_t sinceID, uint64_t maxID, int64_t count) {
    ParameterList p;
    appendWhenSet(p, QStringLiteral("since_id"), sinceID);
    appendWhenSet(p, QStringLiteral("max_id"), maxID);
    if (count != 0) p.append(QStringLiteral("count"), count);
    api().GET(QStringLiteral("direct_messages/sent.json"), p, PLIRO_STEP(directMessagesResponse, nullptr));
}

void PliroAPIDirectMessages::directMessagesWithUserID(uint64_t userID, uint64_t since, uint64_t max,
                                                      int64_t count) {
    ParameterList p;
    appendWhenSet(p, QStringLiteral("uid"), userID);
    appendWhenSet(p, QStringLiteral("since_id"), since);
    appendWhenSet(p, QStringLiteral("max_id"), max);
    if (count != 0) p.append(QStringLiteral("count"), count);
    api().GET(QStringLiteral("direct_messages/conversation.json"), p,
              PLIRO_STEP(directMessagesResponse, nullptr));
}

void PliroAPIDirectMessages::conversationsWithCount(int64_t count, uint64_t cursor) {
    ParameterList p;
    if (count != 0) p.append(QStringLiteral("count"), count);
    appendWhenSet(p, QStringLiteral("cursor"), cursor);
    api().GET(QStringLiteral("direct_messages/user_list.json"), p,
              PLIRO_STEP(directMessageConversationResponse, nullptr));
}

void PliroAPIDirectMessages::sendDirectMessage(const QString &text, uint64_t toUserID) {
    ParameterList p;
    // Only a null text is left out; an empty one that is not null is still sent.
    if (!text.isNull()) p.append(QStringLiteral("text"), text);
    appendWhenSet(p, QStringLiteral("uid"), toUserID);
    api().POST(QStringLiteral("direct_messages/new.json"), p, PLIRO_STEP(directMessageSendResponse, nullptr));
}

void PliroAPIDirectMessages::directMessagesResponse(const ObjectRef &result, const ObjectRef &) {
    // Received and sent messages and single conversations all end here, since their answers hold
    // the same type. No root key is given.
    PliroModel::parseObjectsWithJSONDocument<PliroDirectMessage>(
        PliroAPI::jsonDocument(result), api().authenticateWithAccount(), QString(), api().responseCallback());
}

void PliroAPIDirectMessages::directMessageConversationResponse(const ObjectRef &result, const ObjectRef &) {
    PliroModel::parseObjectsWithJSONDocument<PliroDirectMessageConversation>(
        PliroAPI::jsonDocument(result), api().authenticateWithAccount(), QString(), api().responseCallback());
}

void PliroAPIDirectMessages::directMessageSendResponse(const ObjectRef &result, const ObjectRef &) {
    // The refresh is started before the caller is told. Without an account it is skipped, and the
    // caller still gets the answer.
    if (auto account = api().authenticateWithAccount()) account->refreshTimelineForType(3);
    if (auto caller = api().responseCallback()) caller->invoke(result);
}

void PliroAPIDirectMessages::directMessageResponse(const ObjectRef &, const ObjectRef &) {
    foundation::log(
        QStringLiteral("[Warning - Pliro SDK] A Unimplemented Method Has Been Called. In File:%1 , "
                       "Line:%2.")
            .arg(QString::fromUtf8(__FILE__))
            .arg(__LINE__));
}

PliroCallbackRef PliroAPIDirectMessages::directMessageResponseCallback() {
    return PLIRO_STEP(directMessageResponse, nullptr);
}
