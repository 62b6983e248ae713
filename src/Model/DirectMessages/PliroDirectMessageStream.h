#pragma once

// One of an account's two lists of direct messages, ascending by message ID
// (oldest first), read through the privileged token 200 at a time. The two
// kinds below say which list; this base keeps, orders and announces the messages.

#include "PliroCallback.h"
#include "PliroStream.h"

#include <cstdint>
#include <memory>
#include <vector>

class PliroAccount;
class PliroRequestError;
class PliroDirectMessage;

using PliroDirectMessageList = std::vector<std::shared_ptr<PliroDirectMessage>>;

// Object: the stream; "messages" → an ObjectArray of the messages just added.
extern const QString PliroDirectMessageStreamDidUpdateNotification;
// Object: the stream; after every answer to a load, success or failure.
extern const QString PliroDirectMessageStreamFinishedLoadingNotification;

class PliroDirectMessageStream : public PliroStream {
public:
    static constexpr int64_t kPageSize = 200;

    PliroDirectMessageStream() = default;
    ~PliroDirectMessageStream() override;

    QString className() const override { return QStringLiteral("PliroDirectMessageStream"); }

    const PliroDirectMessageList &messages() const { return messages_; }
    void setMessages(const PliroDirectMessageList &messages) { messages_ = messages; }
    std::shared_ptr<PliroAccount> account() const { return account_.lock(); }
    void setAccount(const std::weak_ptr<PliroAccount> &account) { account_ = account; }

    // 0 when empty.
    int64_t newestMessageID() const;
    int64_t oldestMessageID() const;
    // Sent messages are read by definition.
    virtual bool forceReadBit() const { return false; }

    // Each sends nothing while a load of its direction is in flight.
    void loadNewer() override;
    void loadOlder() override;
    bool isLoadingNewer() const { return loadingNewer_; }
    bool isLoadingOlder() const { return loadingOlder_; }
    bool isLoading() const { return loadingNewer_ || loadingOlder_; }
    bool isAtEnd() const { return false; }
    // True from the first successful answer on.
    bool messagesLoaded() const { return messagesLoaded_; }
    // The error of the last answer, none after a success.
    const std::shared_ptr<PliroRequestError> &loadError() const { return loadError_; }

    PliroCallbackRef loadNewerResponseCallback();
    PliroCallbackRef loaderOlderResponseCallback();
    void loadNewerResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void loadOlderResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void messagesResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);

    // Inserts each message at its place by ID and announces the batch in the
    // order given; a message whose ID is held already, or came earlier in the
    // batch, is left out.
    virtual void addMessages(const PliroDirectMessageList &messages);
    // The batch's messages that addMessages would insert, in order.
    PliroDirectMessageList messagesNotHeld(const PliroDirectMessageList &messages) const;
    void deleteMessage(const std::shared_ptr<PliroDirectMessage> &) {}

    // "account-id"; a stream whose account is gone is not restored.
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

protected:
    // Send the request of the kind; false when nothing could be sent.
    virtual bool _loadNewer() { return false; }
    virtual bool _loadOlder() { return false; }
    std::shared_ptr<PliroDirectMessageStream> self() {
        return std::static_pointer_cast<PliroDirectMessageStream>(shared_from_this());
    }

private:
    PliroDirectMessageList messages_;
    std::weak_ptr<PliroAccount> account_;
    bool loadingNewer_ = false;
    bool loadingOlder_ = false;
    bool messagesLoaded_ = false;
    std::shared_ptr<PliroRequestError> loadError_;
};
