// Direct-message streams and the conversation manager against the stand-in:
// loading, grouping, the unread state kept across restarts, polling while asked
// for, and the archive.

#include "CatalogueTestSupport.h"
#include "Clock.h"
#include "KeyedArchiver.h"
#include "ModelTestSupport.h"
#include "NotificationCenter.h"
#include "PliroDirectMessage.h"
#include "PliroDirectMessageConversation.h"
#include "PliroDirectMessagesConversationManager.h"
#include "PliroReceivedDirectMessageStream.h"
#include "PliroSentDirectMessageStream.h"
#include "PliroUserNotificationCenter.h"
#include "RecordingNotificationBackend.h"
#include "Timer.h"
#include "UserNotificationCenter.h"

#include <QFile>

using namespace servicetest;

namespace {

// Fixture that swaps in a recording notification backend, so a test can read what would have been
// shown, and counts every manager's end-of-load notification. The observer names no sender, so it
// also hears managers that a test builds or restores itself.
class DirectMessages : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the setup would go on with whatever the base left unset.
        if (HasFatalFailure()) return;
        backend = std::make_shared<desktop::RecordingNotificationBackend>();
        system = desktop::UserNotificationCenter::create(backend);
        system->setApplicationFrontmostOverride(false);
        desktop::UserNotificationCenter::setDefaultCenter(system);
        finished = std::make_shared<int>(0);
        // The lambda takes its own shared copy of the counter, so the count stays valid for as
        // long as the observer exists, whatever happens to the fixture's member.
        auto count = finished;
        token = foundation::NotificationCenter::defaultCenter().addObserver(
            PliroDirectMessagesManagerDidFinishLoadingNotification, nullptr,
            [count](const foundation::Notification &) { ++*count; });
    }
    void TearDown() override {
        // The default center is shared by the whole process. It is cleared before the base class
        // tears down, so that later tests do not post into this test's recorder.
        desktop::UserNotificationCenter::setDefaultCenter(nullptr);
        CatalogueTest::TearDown();
    }

    // Refreshes and waits until both streams have answered.
    void refreshAndWait(const std::shared_ptr<PliroDirectMessagesConversationManager> &m) {
        // The count is taken before refresh(), so an end posted at any point from then on is
        // noticed. The idle flag alone would not prove that a load had taken place.
        const int before = *finished;
        m->refresh();
        // A failed ASSERT here leaves only this helper. The calling test runs on, and its own
        // checks then see the state before the load.
        ASSERT_TRUE(waitFor([&] { return !m->isLoading() && *finished > before; }));
    }

    std::shared_ptr<desktop::RecordingNotificationBackend> backend;
    std::shared_ptr<desktop::UserNotificationCenter> system;
    std::shared_ptr<int> finished;
    foundation::ObserverToken token;
};

// A conversation without a correspondent gives 0, so a comparison with a real ID fails as an
// ordinary expectation instead of dereferencing null.
uint64_t correspondentID(const std::shared_ptr<PliroDirectMessageConversation> &c) {
    return c->correspondent() ? c->correspondent()->userID() : 0;
}

} // namespace

TEST_F(DirectMessages, FirstLoadGroupsEverythingAsReadThenNewMessagesAreUnreadAndAnnounced) {
    auto manager = account->directMessagesManager();
    ASSERT_TRUE(manager);
    refreshAndWait(manager);
    ASSERT_TRUE(manager->conversationsLoaded());
    ASSERT_FALSE(manager->conversations().empty());
    // Messages that already exist at the first load are the baseline and count as read. Only what
    // arrives in a later load can be unread.
    EXPECT_TRUE(manager->unreadConversations().empty());
    EXPECT_TRUE(backend->shown().empty()) << "the first load raises nothing";

    // Conversations run newest first, and every message of one shares its two users.
    const auto &list = manager->conversations();
    // Starting at 1 compares each entry with the one before it. The check for an empty list above
    // also makes front() and back() usable.
    for (size_t i = 1; i < list.size(); ++i)
        EXPECT_GE(list[i - 1]->mostRecentMessage()->messageID(), list[i]->mostRecentMessage()->messageID());
    for (const auto &c : list)
        for (const auto &m : c->messages()) {
            // These compare pointers, not IDs: a message must refer to the very user objects that
            // the conversation and the account hold, not to equal copies.
            EXPECT_TRUE(m->sender() == c->correspondent() || m->recipient() == c->correspondent());
            EXPECT_TRUE(m->sender() == account->user() || m->recipient() == account->user());
        }
    // Streams are ascending by ID.
    const auto &received = manager->receivedStream()->messages();
    // The comparison is strict, so besides the order it also proves that no ID occurs twice in the
    // stream.
    for (size_t i = 1; i < received.size(); ++i)
        EXPECT_LT(received[i - 1]->messageID(), received[i]->messageID());

    // A new correspondent writes twice between two polls.
    // The demo ID is read first: inspect() holds the store's lock.
    uint64_t from = 0;
    const uint64_t demo = server.demoUserId();
    server.inspect([&](const sandbox::Store &st) {
        // Picks a user who has no conversation with the demo account yet; with several candidates
        // the last one visited wins. The 0 set before remains if there is none, which the
        // assertion below catches.
        for (const auto &[uid, u] : st.users)
            if (uid != demo && !manager->conversationWithUserID(uid)) from = uid;
    });
    ASSERT_NE(from, 0u);
    server.addDirectMessage(from, server.demoUserId(), "first");
    server.addDirectMessage(from, server.demoUserId(), "second");
    refreshAndWait(manager);
    ASSERT_TRUE(manager->conversationWithUserID(from));
    EXPECT_EQ(correspondentID(manager->conversations().front()), from);
    ASSERT_EQ(manager->unreadConversations().size(), 1u);
    EXPECT_TRUE(manager->hasUnreadMessage());
    // The count goes by conversations, not messages: two new messages from one writer give 1. They
    // are also announced together, in a single notification.
    EXPECT_EQ(account->newDirectMessagesCount(), 1);
    ASSERT_EQ(backend->shown().size(), 1u);
    EXPECT_EQ(backend->shown()[0]->userInfo().value(PliroUserNotificationUserInfoItemTypeKey).toInt(), 9);

    manager->markConversationWithUserIDAsRead(from);
    EXPECT_TRUE(manager->unreadConversations().empty());
}

// A page's message without a readable ID, one the stream holds already and one
// given twice: only the new one is added, announced once, and the next load asks
// from it.
TEST_F(DirectMessages, MessagesWithoutAReadableIDOrHeldAlreadyAreLeftOut) {
    auto manager = account->directMessagesManager();
    ASSERT_TRUE(manager);
    refreshAndWait(manager);
    auto received = manager->receivedStream();
    // The newest ID held serves twice below: as the ID of a duplicate entry, and as the base for
    // an ID that is certainly higher than anything held.
    const int64_t held = received->newestMessageID();
    ASSERT_GT(held, 0);
    const size_t before = received->messages().size();
    const uint64_t demo = server.demoUserId();
    uint64_t from = 0;
    server.inspect([&](const sandbox::Store &st) {
        for (const auto &[uid, u] : st.users)
            if (uid != demo && !manager->conversationWithUserID(uid)) from = uid;
    });
    ASSERT_NE(from, 0u);
    // The ID is pasted in as raw JSON without quotes, so passing "null" yields a JSON null and
    // passing digits yields a number.
    const auto message = [&](const std::string &id, const std::string &text) {
        return R"({"id":)" + id + R"(,"created_at":"Mon Feb 23 13:00:00 +0000 2015","text":")" + text +
               R"(","sender_id":)" + std::to_string(from) + R"(,"recipient_id":)" + std::to_string(demo) +
               R"(,"sender":{"id":)" + std::to_string(from) +
               R"(,"screen_name":"writer"},"recipient":{"id":)" + std::to_string(demo) +
               R"(,"screen_name":"pliro_demo"}})";
    };
    const std::string fresh = std::to_string(held + 1000);
    sandbox::Answer page;
    page.path = "/direct_messages.json";
    page.body = R"({"direct_messages":[)" + message("null", "no id") + "," +
                message(std::to_string(held), "held already") + "," + message(fresh, "new") + "," +
                message(fresh, "new again") + R"(],"total_number":4})";
    server.setNextAnswers(page);
    refreshAndWait(manager);
    // Four entries come in and the stream grows by one: the null ID, the ID already held and the
    // second use of the fresh ID are all left out.
    EXPECT_EQ(received->messages().size(), before + 1);
    EXPECT_EQ(received->newestMessageID(), held + 1000);
    const auto conversation = manager->conversationWithUserID(from);
    ASSERT_TRUE(conversation);
    // The duplicate entry also names this writer as its sender. A count of 1 shows that it was
    // kept out of the conversation as well as out of the stream.
    EXPECT_EQ(conversation->messages().size(), 1u);
    EXPECT_EQ(backend->shown().size(), 1u);

    // The request log is emptied so that the lookup below finds only what this second refresh
    // asked for.
    server.clearRequests();
    refreshAndWait(manager);
    const auto asked = server.requestsTo("/direct_messages.json");
    ASSERT_EQ(asked.size(), 1u);
    // The lower bound is the newest ID held, here held + 1000, so the entries left out have not
    // disturbed it.
    EXPECT_EQ(asked.front().queryValue("since_id").value_or(""), fresh);
}

TEST_F(DirectMessages, LoadsSendNothingWhileTheirDirectionIsInFlight) {
    // A stream made apart from the manager starts empty, which the checks on the missing bounds
    // depend on.
    auto stream = std::make_shared<PliroReceivedDirectMessageStream>();
    stream->setAccount(account);
    server.clearRequests();
    stream->loadOlder(); // empty: no lower bound
    stream->loadOlder();
    // The flag has to be set by the call itself, before any answer arrives. It is what turns the
    // second call into a no-op.
    EXPECT_TRUE(stream->isLoadingOlder());
    stream->loadNewer(); // an older load does not block newer ones
    stream->loadNewer();
    ASSERT_TRUE(waitFor([&] { return !stream->isLoading(); }));
    const auto requests = server.requestsTo("direct_messages.json");
    // Four calls give two requests, one for each direction, because each direction has its own
    // in-flight flag.
    ASSERT_EQ(requests.size(), 2u);
    for (const auto &r : requests) {
        for (const auto &[name, value] : r.queryItems) {
            EXPECT_NE(name, "max_id") << "an empty stream has no older bound";
            EXPECT_NE(name, "since_id") << "0 bounds are left out";
        }
    }
    EXPECT_TRUE(stream->messagesLoaded());

    // With messages held, an older load asks below the oldest one.
    ASSERT_FALSE(stream->messages().empty());
    server.clearRequests();
    stream->loadOlder();
    ASSERT_TRUE(waitFor([&] { return !stream->isLoading(); }));
    const auto older = server.requestsTo("direct_messages.json");
    ASSERT_EQ(older.size(), 1u);
    // One is subtracted so that the oldest message held is not sent again. The oldest ID is read
    // after the load has ended, so the expected value fits only if that load brought nothing
    // older.
    EXPECT_EQ(older[0].queryValue("max_id").value_or("-"), std::to_string(stream->oldestMessageID() - 1));

    // A stream whose account is gone sends nothing and is not left loading.
    auto orphan = std::make_shared<PliroSentDirectMessageStream>();
    orphan->loadNewer();
    orphan->loadOlder();
    EXPECT_FALSE(orphan->isLoading());

    // A failed load clears its flag, adds nothing and still announces the end.
    const size_t had = stream->messages().size();
    int ended = 0;
    // Bound to this one stream, so the ends of other streams are not counted. The token is
    // declared after the counter and so is destroyed first, while the counter its lambda refers to
    // still exists.
    auto t = foundation::NotificationCenter::defaultCenter().addObserver(
        PliroDirectMessageStreamFinishedLoadingNotification, stream,
        [&](const foundation::Notification &) { ++ended; });
    sandbox::Answer refusal;
    refusal.path = "direct_messages.json";
    refusal.status = 500;
    refusal.body = R"({"error":"boom","error_code":10001,"request":"/2/direct_messages.json"})";
    server.setNextAnswers(refusal);
    stream->loadNewer();
    ASSERT_TRUE(waitFor([&] { return !stream->isLoadingNewer(); }));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(stream->messages().size(), had);
}

TEST_F(DirectMessages, UnreadStateComesBackAfterBothStreamsLoaded) {
    auto first = account->directMessagesManager();
    refreshAndWait(first);
    ASSERT_GE(first->conversations().size(), 2u);
    // The conversation whose newest message came from the other side.
    std::shared_ptr<PliroDirectMessageConversation> chosen;
    // Only a message from the other side can make a conversation unread, so one is needed here.
    // The loop keeps the last match, which is the least recent one because the list runs newest
    // first.
    for (const auto &c : first->conversations())
        if (c->newestMessageNotFrom(account->user())) chosen = c;
    ASSERT_TRUE(chosen);
    const uint64_t chosenID = correspondentID(chosen);

    // The archive as an earlier run wrote it: one correspondent, and one that is gone.
    auto written = std::make_shared<PliroDirectMessagesConversationManager>();
    // No conversation belongs to 77777. After the load just one conversation is unread, so an ID
    // that matches nothing is dropped without effect.
    written->setUnreadConversationUserIDsFromCache(QVariantList{quint64(chosenID), quint64(77777)});
    const QByteArray archive = foundation::KeyedArchiver::archivedData(written);
    // Only the unread IDs are written, no messages. A restored manager therefore has to load both
    // streams before it can apply them.
    EXPECT_EQ(modeltest::rootArchiveKeys(archive), QSet<QString>{"unread-state"});

    auto restored = foundation::KeyedUnarchiver::unarchive<PliroDirectMessagesConversationManager>(archive);
    ASSERT_TRUE(restored);
    // The archive carries no account, so it has to be set before the refresh; a stream without an
    // account sends nothing.
    restored->setAccount(account);
    account->setDirectMessagesManager(restored);
    refreshAndWait(restored);
    ASSERT_EQ(restored->unreadConversations().size(), 1u);
    EXPECT_EQ(correspondentID(restored->unreadConversations()[0]), chosenID);
    EXPECT_FALSE(restored->unreadConversationUserIDsFromCache().has_value()) << "applied once";

    // Writing it again names the same conversation.
    auto again = foundation::KeyedUnarchiver::unarchive<PliroDirectMessagesConversationManager>(
        foundation::KeyedArchiver::archivedData(restored));
    ASSERT_TRUE(again && again->unreadConversationUserIDsFromCache());
    EXPECT_EQ(*again->unreadConversationUserIDsFromCache(), QVariantList{quint64(chosenID)});
}

TEST_F(DirectMessages, ArchiveOnDiskRoundTripAndGarbageGivesNoManager) {
    auto manager = account->directMessagesManager();
    refreshAndWait(manager);
    // Writes to the least recent conversation from its own correspondent, so an existing
    // conversation turns unread rather than a new one appearing.
    server.addDirectMessage(manager->conversations().back()->correspondent()->userID(), server.demoUserId(),
                            "hey");
    refreshAndWait(manager);
    ASSERT_EQ(manager->unreadConversations().size(), 1u);
    const uint64_t unreadID = correspondentID(manager->unreadConversations()[0]);

    account->willSaveToDisk();
    const QString path = account->directMessageCachePath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/messages/%1.zip").arg(server.demoUserId())));
    ASSERT_TRUE(QFile::exists(path));
    // Restoring reads the file but loads nothing, so the unread IDs are still found in the cached
    // list and not yet on conversations.
    auto restored = account->restoreDirectMessageManager();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->sentStream()->account(), account);
    ASSERT_TRUE(restored->unreadConversationUserIDsFromCache());
    EXPECT_EQ(*restored->unreadConversationUserIDsFromCache(), QVariantList{quint64(unreadID)});

    // A truncated file and a foreign archive: no manager, and the file stays.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    // Three ways to be unreadable: a valid archive cut in half, a sound archive whose root object
    // is a user rather than a manager, and bytes that merely begin with a ZIP signature.
    for (const QByteArray &bad :
         {good.left(good.size() / 2), foundation::KeyedArchiver::archivedData(account->user()),
          QByteArray("PK\x03\x04 not a keyed archive")}) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bad);
        out.close();
        EXPECT_FALSE(account->restoreDirectMessageManager());
        EXPECT_TRUE(QFile::exists(path));
    }
    QFile::remove(path);
    EXPECT_FALSE(account->restoreDirectMessageManager());

    // Without the privileged token there is no manager and the server counter counts.
    account->setDirectMessagesManager(nullptr);
    account->setSuperpowerToken(QString());
    EXPECT_FALSE(account->directMessagesManager());
    // With a manager present the count came from its unread conversations. With none, the number
    // set here is returned as it is.
    account->setNewDirectMessagesCount(4);
    EXPECT_EQ(account->newDirectMessagesCount(), 4);
}

TEST_F(DirectMessages, StreamingPollsEveryFifteenSecondsWhileRequested) {
    // Installed before streaming starts, so that the poll timer follows the virtual time and
    // advance() can stand in for real waiting.
    auto clock = foundation::VirtualClock::installNew();
    auto manager = account->directMessagesManager();
    server.clearRequests();
    // An end without a matching request must leave the count at 0. A count of -1 would swallow the
    // next real request.
    manager->endStreaming(); // without a request
    EXPECT_EQ(manager->streamingRequestCount(), 0);
    EXPECT_FALSE(manager->isStreaming());

    manager->requestStreaming();
    manager->requestStreaming();
    EXPECT_TRUE(manager->isStreaming());
    EXPECT_TRUE(manager->isLoadingNewer()) << "the first poll starts at once";
    ASSERT_TRUE(waitFor([&] { return !manager->isLoading(); }));
    // Two requests for streaming still make one poll, and one poll asks each of the two endpoints
    // once.
    EXPECT_EQ(server.requestsTo("direct_messages.json").size(), 1u);
    EXPECT_EQ(server.requestsTo("direct_messages/sent.json").size(), 1u);

    clock->advance(15.0);
    ASSERT_TRUE(waitFor([&] { return !manager->isLoading(); }));
    EXPECT_EQ(server.requestsTo("direct_messages.json").size(), 2u);

    manager->endStreaming();
    EXPECT_TRUE(manager->isStreaming()) << "one request still holds it";
    manager->endStreaming();
    EXPECT_FALSE(manager->isStreaming());
    EXPECT_FALSE(manager->pollTimer());
    // Four poll intervals pass. The events are then given a chance to run, so an unchanged count
    // of 2 means that nothing was sent, not that it was still pending.
    clock->advance(60.0);
    spin();
    EXPECT_EQ(server.requestsTo("direct_messages.json").size(), 2u);
    foundation::Clock::install(nullptr);
}
