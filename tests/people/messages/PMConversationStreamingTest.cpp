/*
 * Follows a stream of polls from the server to the open screens, and counts who keeps that stream
 * going. The fixture opens the list, waits for its conversations and holds the manager that the
 * list and the conversation screens share. Conversation screens are pushed from list rows, and
 * each one that loads adds a streaming request, which goes away with the screen. Polls are set off
 * by moving the test clock one interval ahead, after which the tests wait for the answer.
 */
#include "MessagesTestSupport.h"

#include "PMConversationCell.h"
#include "PMMessageCell.h"
#include "PliroUser.h"

using namespace messagestest;
using toolkit::IndexPath;

namespace {

class PMConversationStreamingTest : public MessagesTest {
protected:
    void SetUp() override {
        MessagesTest::SetUp();
        // Given before the list opens, so that the first load already runs with it.
        givePrivilegedToken();
        list = openList();
        waitForConversations();
        manager = account->directMessagesManager();
    }
    void TearDown() override {
        // The fixture's own references go before the base unregisters the account, so they do not
        // keep list or manager alive past that point.
        list.reset();
        manager.reset();
        MessagesTest::TearDown();
    }
    std::shared_ptr<PMConversationViewController> openFromList(qint64 row) {
        auto cell =
            std::dynamic_pointer_cast<PMConversationCell>(list->tableView()->cellForRow(IndexPath(0, row)));
        EXPECT_TRUE(cell);
        if (!cell) return nullptr;
        // Goes through a real click, then takes the top of the stack as the result. The result is
        // null when the row has no cell or the top is not a conversation, so callers check it.
        click(*cell);
        auto s = std::dynamic_pointer_cast<PMConversationViewController>(column->stack.back());
        compose();
        return s;
    }
    std::shared_ptr<PMMessagesViewController> list;
    std::shared_ptr<PliroDirectMessagesConversationManager> manager;
};

} // namespace

TEST_F(PMConversationStreamingTest, AMessageArrivingWhileOpenIsAppendedScrolledToAndRead) {
    auto s = openFromList(0);
    ASSERT_TRUE(s);
    auto conversation = s->conversation();
    const auto correspondent = conversation->correspondent()->userID();
    const qint64 rows = s->tableView()->numberOfRowsInSection(0);
    EXPECT_EQ(manager->streamingRequestCount(), 1);
    // A load still under way could be mistaken for the poll below, so the test waits for a quiet
    // manager first.
    ASSERT_TRUE(servicetest::waitFor([&] { return !manager->isLoading(); }));

    // Another conversation's update changes nothing here.
    auto other = std::make_shared<PliroDirectMessageConversation>();
    foundation::NotificationCenter::defaultCenter().post(
        PliroDirectMessageConversation::didUpdateNotification, other);
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), rows);

    server->addDirectMessage(correspondent, demo, "news between two polls");
    // The new message exists just on the server until now; passing the interval is what makes the
    // manager ask for it.
    clock->advance(PliroDirectMessagesConversationManager::kPollInterval);
    ASSERT_TRUE(servicetest::waitFor([&] { return s->tableView()->numberOfRowsInSection(0) == rows + 1; }));
    advance(1); // the animated scroll
    compose();
    EXPECT_EQ(s->messages().back()->text(), QStringLiteral("news between two polls"));
    // The largest resting offset is the bottom of the table. Half a point is allowed for
    // fractions.
    EXPECT_NEAR(s->tableView()->contentOffset().y, s->tableView()->restingOffsetRange().maxY(), 0.5);
    // The old row count is the index of the new row: with 4 rows before, the new message sits at
    // index 4.
    auto last = std::dynamic_pointer_cast<PMMessageCell>(s->tableView()->cellForRow(IndexPath(0, rows)));
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->bottom());
    EXPECT_FALSE(conversation->hasUnreadMessages());
    // The list under it no longer marks the conversation unread.
    int rowsOfIt = 0;
    for (const auto &c : list->tableView()->visibleCells()) {
        if (auto row = std::dynamic_pointer_cast<PMConversationCell>(c);
            row && row->conversation() == conversation) {
            ++rowsOfIt;
            EXPECT_NE(row->markerImageName(), QStringLiteral("unread-indicator.png"));
        }
    }
    // Without this count the marker check would also pass if no visible row showed the
    // conversation.
    EXPECT_EQ(rowsOfIt, 1);
    savePicture(screenPicture(), QStringLiteral("both-sides"));
}

TEST_F(PMConversationStreamingTest, EachOpenScreenHoldsOneRequestAndOnlyScreensThatAskedEndOne) {
    auto first = openFromList(0);
    // The first screen now covers the list.
    list->didClickRow(*list->tableView(), IndexPath(0, 1), toolkit::Event());
    // The row handler was called directly because a click would have landed on the covering
    // screen. The second conversation is now on top.
    auto second = std::dynamic_pointer_cast<PMConversationViewController>(column->stack.back());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(manager->streamingRequestCount(), 2);
    EXPECT_EQ(first->streamingManager(), manager);

    // A copy dropped before its view loaded never asked and ends nothing.
    auto copy = second->copy();
    EXPECT_FALSE(std::static_pointer_cast<PMConversationViewController>(copy)->holdsStreamingRequest());
    copy.reset();
    EXPECT_EQ(manager->streamingRequestCount(), 2);

    // Stack, superview and local pointer may each keep the screen alive, so all three are let go
    // before the count is expected to fall from 2 to 1.
    column->stack.pop_back();
    second->view()->removeFromSuperview();
    second.reset();
    EXPECT_EQ(manager->streamingRequestCount(), 1);
    EXPECT_TRUE(manager->isStreaming());
    column->stack.pop_back();
    first->view()->removeFromSuperview();
    first.reset();
    // The list is still open here, which shows that it holds no request of its own.
    EXPECT_EQ(manager->streamingRequestCount(), 0);
    EXPECT_FALSE(manager->isStreaming());
}

TEST_F(PMConversationStreamingTest, AFailedPollLeavesTheConversationAsItWas) {
    auto s = openFromList(0);
    ASSERT_TRUE(s);
    ASSERT_TRUE(servicetest::waitFor([&] { return !manager->isLoading(); }));
    const qint64 rows = s->tableView()->numberOfRowsInSection(0);
    sandbox::Answer a;
    // Two requests to this path are dropped without an answer.
    a.count = 2;
    a.path = "direct_messages.json";
    a.drop = true;
    server->setNextAnswers(a);
    // Empties the log so that the wait below can be met just by a request of the new poll.
    server->clearRequests();
    clock->advance(PliroDirectMessagesConversationManager::kPollInterval);
    ASSERT_TRUE(servicetest::waitFor([&] { return !server->requestsTo("direct_messages.json").empty(); }));
    // Order matters: before the poll starts the manager is idle as well, so waiting for idle first
    // would end at once.
    ASSERT_TRUE(servicetest::waitFor([&] { return !manager->isLoading(); }));
    servicetest::spin();
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), rows);
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), qint64(manager->conversations().size()));
    // A failed poll must not replace the loaded list with its guide.
    EXPECT_FALSE(list->guideViewController());
}
