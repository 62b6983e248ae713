/*
 * Checks a single conversation without a server, mostly with messages built in memory for two
 * fixed user IDs. Messages go in through addMessage, which places them by ID, and the tests read
 * back their order, unread state, reply state and the notifications posted. Conversations are
 * ordered among themselves by the date of their newest message, not by its ID. The last two tests
 * fill conversations from JSON and from an archive, and check that the result behaves like one
 * built by hand.
 */
#include "PliroDirectMessageConversation.h"
#include "KeyedArchiver.h"
#include "ModelTestSupport.h"
#include "NotificationCenter.h"
#include "PliroAccount.h"
#include "PliroDirectMessage.h"
#include "PliroUser.h"

#include <gtest/gtest.h>

using modeltest::json;
using Conversation = PliroDirectMessageConversation;

namespace {

constexpr uint64_t kMe = 1;
constexpr uint64_t kThem = 2;

std::shared_ptr<PliroUser> userWithID(uint64_t id) {
    auto u = std::make_shared<PliroUser>();
    u->setUserID(id);
    return u;
}

// Only the sender's ID is set, no user object, so the conversation has to tell the two sides apart
// by ID. A message is unread and has date 0 unless the test says otherwise.
std::shared_ptr<PliroDirectMessage> message(int64_t id, uint64_t sender, bool read = false,
                                            int64_t date = 0) {
    auto m = std::make_shared<PliroDirectMessage>();
    m->setMessageID(id);
    m->setSenderID(sender);
    m->setRead(read);
    m->setDate(date);
    return m;
}

// Sets the correspondent before adding messages, but no account: which side a message came from is
// judged against the correspondent alone.
std::shared_ptr<Conversation>
conversationWith(std::initializer_list<std::shared_ptr<PliroDirectMessage>> messages) {
    auto c = std::make_shared<Conversation>();
    c->setCorrespondent(userWithID(kThem));
    for (const auto &m : messages)
        c->addMessage(m);
    return c;
}

std::vector<int64_t> ids(const Conversation &c) {
    std::vector<int64_t> out;
    for (const auto &m : c.messages())
        out.push_back(m->messageID());
    return out;
}

// Counts the notifications of one name posted by one conversation.
struct Counter {
    int count = 0;
    foundation::ObserverToken token;
    Counter(const QString &name, const std::shared_ptr<Conversation> &sender) {
        // The lambda holds this, so a Counter must stay where it was made and not be copied or
        // moved.
        token = foundation::NotificationCenter::defaultCenter().addObserver(
            name, sender, [this](const foundation::Notification &) { ++count; });
    }
};

} // namespace

TEST(PliroDirectMessageConversation, InsertionKeepsIDOrderAndDuplicates) {
    // Added as 5, 3, 9, 4 and kept as 3, 4, 5, 9, so the most recent message is the one with the
    // highest ID, not the one added last.
    auto c = conversationWith({message(5, kThem), message(3, kThem), message(9, kMe), message(4, kThem)});
    EXPECT_EQ(ids(*c), (std::vector<int64_t>{3, 4, 5, 9}));
    EXPECT_EQ(c->mostRecentMessage()->messageID(), 9);
    // A second message with ID 4 is kept beside the first, since a conversation does not look for
    // duplicates. A null message is ignored.
    c->addMessage(message(4, kMe));
    c->addMessage(nullptr);
    EXPECT_EQ(ids(*c), (std::vector<int64_t>{3, 4, 4, 5, 9}));
    // Deletion goes by ID: the argument is a new object, yet both messages with ID 4 go, including
    // the one from the other sender.
    c->deleteMessage(message(4, kThem));
    EXPECT_EQ(ids(*c), (std::vector<int64_t>{3, 5, 9}));
    EXPECT_EQ(Conversation().mostRecentMessage(), nullptr);
}

TEST(PliroDirectMessageConversation, OneUpdateNotificationPerNonEmptyBatch) {
    auto c = conversationWith({});
    Counter updates(Conversation::didUpdateNotification, c);
    // A batch that added nothing posts nothing. In the next one, three additions stay silent until
    // the end of the batch and then give a single notification.
    c->beginAddingMessages();
    c->endAddingMessages();
    EXPECT_EQ(updates.count, 0);
    c->beginAddingMessages();
    for (int64_t id : {1, 2, 3})
        c->addMessage(message(id, kThem));
    EXPECT_EQ(updates.count, 0);
    c->endAddingMessages();
    EXPECT_EQ(updates.count, 1);
    c->endAddingMessages(); // the flag was cleared
    EXPECT_EQ(updates.count, 1);
}

TEST(PliroDirectMessageConversation, UnreadStateAndMarkingRead) {
    // The newest message from the correspondent decides. That is 12, which is unread; the user's
    // own unread 14 does not count.
    auto c = conversationWith({message(10, kThem, true), message(12, kThem, false), message(14, kMe, false)});
    Counter marks(Conversation::didMarkAsReadNotification, c);
    EXPECT_TRUE(c->hasUnreadMessages());
    c->markAsRead();
    EXPECT_FALSE(c->hasUnreadMessages());
    EXPECT_EQ(marks.count, 1);
    // Marking read covers every message, the user's own included. A second call finds nothing
    // unread and posts nothing.
    for (const auto &m : c->messages())
        EXPECT_TRUE(m->read());
    c->markAsRead();
    EXPECT_EQ(marks.count, 1);

    // An older unread message does not matter once the newest received one, 12, has been read.
    EXPECT_FALSE(
        conversationWith({message(10, kThem, false), message(12, kThem, true)})->hasUnreadMessages());
    EXPECT_FALSE(conversationWith({message(10, kMe, false)})->hasUnreadMessages());
}

TEST(PliroDirectMessageConversation, RepliesAndNewestNotFrom) {
    auto me = userWithID(kMe);
    // Replied to means that the newest message is not from the correspondent. An empty
    // conversation has nothing left to answer and counts as replied to.
    EXPECT_TRUE(conversationWith({message(1, kThem), message(2, kMe)})->isRepliedTo());
    EXPECT_FALSE(conversationWith({message(1, kMe), message(2, kThem)})->isRepliedTo());
    EXPECT_TRUE(conversationWith({})->isRepliedTo());

    // The search runs back from the newest: 3 is the user's own and is passed over, so 2 is the
    // answer. If every message is the user's own, the result is null.
    auto c = conversationWith({message(1, kThem), message(2, kThem), message(3, kMe)});
    EXPECT_EQ(c->newestMessageNotFrom(me)->messageID(), 2);
    EXPECT_EQ(conversationWith({message(1, kMe)})->newestMessageNotFrom(me), nullptr);
}

TEST(PliroDirectMessageConversation, OrderByNewestMessageDate) {
    auto a = conversationWith({message(1, kThem, false, 100)});
    auto b = conversationWith({message(2, kThem, false, 300)});
    auto c = conversationWith({message(3, kThem, false, 200)});
    auto empty = conversationWith({});
    std::vector<std::shared_ptr<Conversation>> list = {a, empty, b, c};
    // A negative result puts the more recent conversation first. Dates 300, 200 and 100 give b, c,
    // a, whereas the IDs would have put c first. A conversation without messages goes last.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto &x, const auto &y) { return x->compare(*y) < 0; });
    EXPECT_EQ(list, (std::vector<std::shared_ptr<Conversation>>{b, c, a, empty}));
    EXPECT_EQ(a->compare(*a), 0);
}

TEST(PliroDirectMessageConversation, ParsedFromTheConversationList) {
    auto account = std::make_shared<PliroAccount>();
    account->setUser(userWithID(kMe));
    // The two entries use the two accepted shapes: the message nested under "direct_message", or
    // its fields placed directly beside "user".
    auto list = PliroModel::objectsWithJSONObject<Conversation>(json(R"({
        "user_list": [
            {"user": {"id": 2, "screen_name": "them"},
             "direct_message": {"id": 40, "text": "hi", "sender_id": 2, "recipient_id": 1,
                                "created_at": "Tue May 31 17:46:55 +0800 2011"}},
            {"user": {"id": 3}, "id": 41, "text": "bare", "sender_id": 1, "sender": {"id": 1}}
        ],
        "total_number": 2})"),
                                                                account);
    ASSERT_TRUE(list);
    const auto conversations = list->as<Conversation>();
    ASSERT_EQ(conversations.size(), 2u);
    EXPECT_EQ(conversations[0]->correspondent()->screenName(), QStringLiteral("them"));
    ASSERT_EQ(conversations[0]->messages().size(), 1u);
    // 17:46:55 at +0800 is 09:46:55 UTC, which is 1306800000 for the day plus 35215 seconds.
    EXPECT_EQ(conversations[0]->mostRecentMessage()->date(), 1306835215);
    EXPECT_TRUE(conversations[0]->hasUnreadMessages());
    // For a conversation this does not say who wrote its newest message: the only message here
    // comes from user 2, and its own isMine() is false below.
    EXPECT_TRUE(conversations[0]->isMine());
    EXPECT_EQ(conversations[1]->mostRecentMessage()->text(), QStringLiteral("bare"));
    EXPECT_TRUE(conversations[1]->mostRecentMessage()->isMine());
    EXPECT_FALSE(conversations[0]->mostRecentMessage()->isMine());
}

TEST(PliroDirectMessageConversation, ArchiveRoundTripPostsOneUpdate) {
    auto c = conversationWith({message(2, kThem, true), message(1, kMe)});
    const QByteArray data = foundation::KeyedArchiver::archivedData(c);
    EXPECT_EQ(modeltest::rootArchiveKeys(data), modeltest::keySet({"correspondent", "messages"}));
    int updates = 0;
    // Observed for any sender, because the restored conversation does not exist until unarchive()
    // returns. Two messages come back but only one update is posted.
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        Conversation::didUpdateNotification, nullptr, [&](const foundation::Notification &) { ++updates; });
    auto copy = foundation::KeyedUnarchiver::unarchive<Conversation>(data);
    ASSERT_TRUE(copy);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(ids(*copy), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(copy->correspondent()->userID(), kThem);
    // The messages are stored by ID, so index 1 is message 2, the one that was written as read.
    EXPECT_TRUE(copy->messages()[1]->read());
}
