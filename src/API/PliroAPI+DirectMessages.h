#pragma once

// The call object's direct-message operations, sent through a privileged call
// object. Optional values (IDs, counts, cursors) are sent only when not 0.

#include "Object.h"
#include "PliroCallback.h"

#include <QString>

#include <cstdint>

class PliroAPI;

class PliroAPIDirectMessages {
public:
    // PliroDirectMessage arrays.
    void directMessagesSinceID(uint64_t sinceID, uint64_t maxID, int64_t count);
    void sentDirectMessagesSinceID(uint64_t sinceID, uint64_t maxID, int64_t count);
    void directMessagesWithUserID(uint64_t userID, uint64_t since, uint64_t max, int64_t count);
    // A PliroDirectMessageConversation array.
    void conversationsWithCount(int64_t count, uint64_t cursor);
    // The text when not null, the user ID when not 0. On success the account's
    // direct messages are refreshed, then the raw answer goes to the caller.
    void sendDirectMessage(const QString &text, uint64_t toUserID);

    void directMessagesResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void directMessageConversationResponse(const foundation::ObjectRef &result,
                                           const foundation::ObjectRef &info);
    void directMessageSendResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    // Not implemented: writes a warning line only.
    void directMessageResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    PliroCallbackRef directMessageResponseCallback();

protected:
    PliroAPIDirectMessages() = default;
    ~PliroAPIDirectMessages() = default;

private:
    PliroAPI &api();
};
