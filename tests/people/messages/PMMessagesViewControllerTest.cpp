/*
 * Tests the messages list screen against a scripted test server, and checks which of its two faces
 * is up: the guide for an account without the grant, or the table of conversations. Most tests put
 * the account in a state, open the list, let the event loop run until the direct-messages manager
 * has finished, and then read the table's cells. The manager holds the conversations and announces
 * updates and finished loads through the notification center; the screen turns those into table
 * reloads. Order matters throughout: observers and prepared answers have to be in place before the
 * load they concern begins.
 */
#include "MessagesTestSupport.h"

#include "../ProfileLinkRecorder.h"

#include "KQPullDownView.h"
#include "KeyedArchiver.h"
#include "PMConversationCell.h"
#include "PMGroupedTextCell.h"
#include "PMMessagesSuperpowerGuideViewController.h"
#include "PUITableViewAdditions.h"
#include "ServiceSettings.h"

#include <QDesktopServices>

using namespace messagestest;
using toolkit::IndexPath;

namespace {

class PMMessagesViewControllerTest : public MessagesTest {
protected:
    // Null when the guide is not shown or the row is no grouped text cell, so a test has to check
    // the result before relying on it.
    std::shared_ptr<PMGroupedTextCell> guideRow(PMMessagesViewController &s, qint64 row) {
        auto guide = s.guideViewController();
        if (!guide) return nullptr;
        return std::dynamic_pointer_cast<PMGroupedTextCell>(
            guide->tableView()->cellForRow(IndexPath(0, row)));
    }
    std::shared_ptr<PMConversationCell> rowOf(PMMessagesViewController &s, qint64 row) {
        return std::dynamic_pointer_cast<PMConversationCell>(s.tableView()->cellForRow(IndexPath(0, row)));
    }
    // The on-screen top edge of a row (window coordinates).
    double screenTop(PMMessagesViewController &s, qint64 row) {
        auto cell = rowOf(s, row);
        // -1 stands for a row that has no conversation cell at the moment.
        if (!cell) return -1;
        // Window coordinates grow upward, so the top edge is maxY, not minY.
        return cell->convertRectToView(cell->bounds(), nullptr).maxY();
    }
};

} // namespace

TEST_F(PMMessagesViewControllerTest, TheGuideShowsAtOnceAndTheGrantAndItsWithdrawalSwitchFacesWhileOpen) {
    auto s = openList();
    ASSERT_TRUE(s->guideViewController());
    EXPECT_EQ(s->guideViewController()->view()->superview(), s->view());
    // The table exists behind the guide but reports no rows until the grant is there.
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(s->title(), QStringLiteral("Messages"));
    EXPECT_FALSE(s->toolbar());
    EXPECT_FALSE(s->supportsSearching());
    ASSERT_TRUE(guideRow(*s, 1));
    EXPECT_EQ(guideRow(*s, 0)->text(), QStringLiteral("Authorize Superpower"));
    EXPECT_EQ(guideRow(*s, 1)->text(), QStringLiteral("Go to Messages Webpage"));
    savePicture(screenPicture(), QStringLiteral("guide"));

    authorizeWithPassword();
    servicetest::spin();
    // Checked before the wait for conversations, so the guide has to leave on the grant itself and
    // not on the first finished load.
    EXPECT_FALSE(s->guideViewController());
    waitForConversations();
    const auto ids = correspondents();
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), qint64(ids.size()));
    auto first = rowOf(*s, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->conversation()->correspondent()->userID(), ids[0]);
    savePicture(screenPicture(), QStringLiteral("list"));

    // A click marks the conversation read before the conversation screen comes.
    auto clicked = first->conversation();
    // The flag is taken inside the push hook, because a look after the click could not tell
    // marking before the push from marking after it. The hook refers to locals of this test and is
    // valid only as long as they are.
    bool readAtPush = false;
    messageColumn->willPush = [&](const std::shared_ptr<PUIViewController> &) {
        readAtPush = !clicked->hasUnreadMessages();
    };
    click(*first);
    ASSERT_EQ(column->stack.size(), 2u);
    EXPECT_TRUE(readAtPush);
    auto conversation = std::dynamic_pointer_cast<PMConversationViewController>(column->stack.back());
    ASSERT_TRUE(conversation);
    EXPECT_EQ(conversation->conversation(), clicked);
    // The click opens the conversation but leaves no row selected behind it.
    EXPECT_FALSE(s->tableView()->indexPathForSelectedRow());
    auto manager = account->directMessagesManager();
    EXPECT_EQ(manager->streamingRequestCount(), 1);

    // Withdrawing brings the guide back and closes the conversation, whose request ends.
    std::weak_ptr<PMConversationViewController> gone = conversation;
    // The test's own strong pointer has to go first, otherwise the weak pointer could not expire
    // whatever the column does.
    conversation.reset();
    account->deauthorizeSuperpower();
    servicetest::spin();
    EXPECT_TRUE(s->guideViewController());
    EXPECT_EQ(column->stack.size(), 1u);
    EXPECT_TRUE(column->pushes.contains(QStringLiteral("popToRoot")));
    advance(1);
    EXPECT_FALSE(gone.lock());
    EXPECT_EQ(manager->streamingRequestCount(), 0);
    EXPECT_FALSE(manager->isStreaming());
}

TEST_F(PMMessagesViewControllerTest, AListOpenedAfterTheGrantShowsTheConversationsLoadedMeanwhile) {
    // The grant loads the conversations at once; the list opened later starts with them.
    authorizeWithPassword();
    waitForConversations();
    // Nothing is awaited between opening and counting, so a list that filled itself only at the
    // next finished load would fail here.
    auto s = openList();
    EXPECT_FALSE(s->guideViewController());
    ASSERT_GE(correspondents().size(), 3u);
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), qint64(correspondents().size()));
    auto first = rowOf(*s, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->conversation()->correspondent()->userID(), correspondents()[0]);
}

TEST_F(PMMessagesViewControllerTest, UpdatesDuringOneLoadReloadOnceAtItsEndKeepingTheTopRowInPlace) {
    const auto fans = server->addGeneratedUsers(12, "pen", demo, demo);
    for (const auto id : fans)
        server->addDirectMessage(id, demo, "hello from a pen friend");
    givePrivilegedToken();
    auto s = openList();
    waitForConversations();
    const qint64 before = s->tableView()->numberOfRowsInSection(0);
    // The 12 generated correspondents plus at least 3 seeded ones make 15 rows, enough to scroll
    // within.
    ASSERT_GE(before, 15);
    // Scroll a few rows down; the row then at the top is the one to keep.
    auto table = s->tableView();
    // This is 230 points past the resting offset. With rows of 70 points the top row is then cut
    // by 20, so the test also covers a row that is only partly visible.
    table->setContentOffset(foundation::Point(0, table->topOffset().y + 3 * 70 + 20), false);
    compose();
    const auto anchorPath = PUITableViewAdditions::indexPathForVisibleRow(*table);
    ASSERT_TRUE(anchorPath);
    const auto anchor = rowOf(*s, anchorPath->row)->conversation();
    // Row number, conversation and screen position are all noted before the load; the comparisons
    // at the end need the old values.
    const double anchorTop = screenTop(*s, anchorPath->row);

    // Two new correspondents arrive in one load: each stream's batch is one update.
    const auto late = server->addGeneratedUsers(2, "late", demo, demo);
    server->addDirectMessage(late[0], demo, "first news");
    // One message goes to demo and the other comes from demo, so the received and the sent stream
    // each bring one new conversation. That is why the list has to grow by exactly two.
    server->addDirectMessage(demo, late[1], "second news");
    // An update never reloads the table: the rows on screen stay as the last
    // finished load left them. (The manager finishes once per stream answer,
    // and the two answers may come in separate turns.)
    std::vector<bool> unchangedAtUpdate;
    // The conversation the anchor row should be showing at this moment; the second observer moves
    // it on after each finished load.
    auto shown = anchor;
    auto &center = foundation::NotificationCenter::defaultCenter();
    auto update = center.addObserver(PliroDirectMessagesConversationListDidUpdateNotification, nullptr,
                                     [&](const foundation::Notification &) {
                                         // Results are collected here and judged after the wait. A
                                         // missing cell counts as changed.
                                         auto cell = rowOf(*s, anchorPath->row);
                                         unchangedAtUpdate.push_back(cell && cell->conversation() == shown);
                                     });
    // Registered after the screen's own observer: runs once the screen reloaded.
    auto finished = center.addObserver(PliroDirectMessagesManagerDidFinishLoadingNotification, nullptr,
                                       [&](const foundation::Notification &) {
                                           const auto &now =
                                               account->directMessagesManager()->conversations();
                                           if (size_t(anchorPath->row) < now.size())
                                               shown = now[size_t(anchorPath->row)];
                                       });
    // This call starts the load, so both observers have to be registered before it.
    EXPECT_TRUE(s->respondsToUserNotificationType(4));
    auto m = account->directMessagesManager();
    ASSERT_TRUE(servicetest::waitFor([&] {
        // A pause in loading is not enough: both newcomers must have arrived and the screen must
        // have no reload left to do.
        return !m->isLoading() && m->conversations().size() == size_t(before + 2) && !s->pendingReload();
    }));
    EXPECT_EQ(table->numberOfRowsInSection(0), before + 2);
    // Without this count the loop below would pass on an empty list, with no update seen at all.
    EXPECT_GE(unchangedAtUpdate.size(), 2u);
    for (const bool unchanged : unchangedAtUpdate)
        EXPECT_TRUE(unchanged);
    EXPECT_FALSE(s->pendingReload());
    compose();
    // The topmost visible row is still where it was on screen, showing the new order.
    auto top = rowOf(*s, anchorPath->row);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->conversation(), m->conversations()[size_t(anchorPath->row)]);
    // What stays in place is the row number, not the conversation: the row has to sit within half
    // a point of its old position, whichever conversation now fills it.
    EXPECT_NEAR(screenTop(*s, anchorPath->row), anchorTop, 0.5);
}

TEST_F(PMMessagesViewControllerTest, DirectMessageNotificationsRefreshAndAreClaimedOthersAreNot) {
    givePrivilegedToken();
    auto s = openList();
    waitForConversations();
    struct Case {
        int64_t type;
        bool claimed;
    };
    for (const Case c : {Case{4, true}, Case{9, true}, Case{1, false}, Case{3, false}}) {
        server->clearRequests();
        EXPECT_EQ(s->respondsToUserNotificationType(c.type), c.claimed) << c.type;
        // Claiming a notification and starting a load for newer messages go together; an unclaimed
        // type must not start one.
        EXPECT_EQ(account->directMessagesManager()->isLoadingNewer(), c.claimed) << c.type;
        // Each load has to end before the next case. Otherwise the one started by type 9 could
        // still be running when type 1 expects none.
        ASSERT_TRUE(servicetest::waitFor([&] { return !account->directMessagesManager()->isLoading(); }));
    }
}

TEST_F(PMMessagesViewControllerTest, GuideRowsAuthorizeOnlyWithoutTheGrantAndTheWebpageRowResetsAndOpens) {
    auto s = openList();
    auto authorize = guideRow(*s, 0);
    ASSERT_TRUE(authorize);
    click(*authorize);
    ASSERT_EQ(shell.authorizations.size(), 1u);
    EXPECT_EQ(shell.authorizations[0], account);

    server->clearRequests();
    ProfileLinkRecorder web;
    // The handlers catch the link in the recorder instead of starting a browser. Both schemes are
    // covered, so the test does not depend on which one the page uses.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &web, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &web, "open");
    click(*guideRow(*s, 1));
    // The handlers are process-wide and point to a local object, so they are removed before the
    // assertion below, which may leave the test early.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(web.opened.size(), 1);
    EXPECT_TRUE(web.opened[0].contains(foundation::ServiceSettings::current()->webHost()))
        << web.opened[0].toStdString();
    EXPECT_EQ(shell.notificationUpdates, 1);
    // Other counters may be reset meanwhile (a mention reset of an earlier
    // account's timer): look for the direct-message one among them.
    const auto resetsMessages = [&] {
        for (const auto &sent : server->requestsTo("remind/set_count.json")) {
            // Form body and query are joined, so the parameter is found in whichever of the two it
            // was sent.
            const QString body =
                QString::fromStdString(sent.body) + QLatin1Char('&') + QString::fromStdString(sent.query);
            if (body.contains(QStringLiteral("type=dm"))) return true;
        }
        return false;
    };
    EXPECT_TRUE(servicetest::waitFor(resetsMessages));

    // Already authorized: the first row does nothing.
    givePrivilegedToken();
    // The handler is called directly on the guide, which must still exist: no turn of the event
    // loop comes between the grant and this call.
    s->guideViewController()->didClickRow(*s->guideViewController()->tableView(), IndexPath(0, 0),
                                          toolkit::Event());
    // Still the one authorization from the first click.
    EXPECT_EQ(shell.authorizations.size(), 1u);
}

TEST_F(PMMessagesViewControllerTest, ThePullIndicatorStopsAfterARefreshAndAfterOneStreamFails) {
    givePrivilegedToken();
    auto s = openList();
    waitForConversations();
    auto pull = s->tableView()->pullView();
    ASSERT_TRUE(pull);
    for (const bool failing : {false, true}) {
        if (failing) {
            sandbox::Answer a;
            a.path = "direct_messages/sent.json";
            a.status = 500;
            a.body = R"({"error": "down", "error_code": 10001})";
            // Only the sent stream gets the error; the received one is answered normally, so the
            // load ends with one half failed.
            server->setNextAnswers(a);
        }
        // The state is set by hand and the refresh callback called directly, in place of a real
        // pull gesture.
        pull->setState(KQPullDownView::Loading);
        s->pullToRefreshViewShouldRefresh(*pull);
        // Still loading right after the call, which shows that the idle state further down comes
        // from the end of the load.
        EXPECT_EQ(pull->state(), KQPullDownView::Loading);
        ASSERT_TRUE(servicetest::waitFor([&] { return !account->directMessagesManager()->isLoading(); }));
        servicetest::spin();
        EXPECT_EQ(pull->state(), KQPullDownView::Idle)
            << (failing ? "with a failing stream" : "normal refresh");
    }
    // A failed poll leaves the list as it was.
    EXPECT_FALSE(s->guideViewController());
    EXPECT_GT(s->tableView()->numberOfRowsInSection(0), 0);
}

TEST_F(PMMessagesViewControllerTest, ArchivesByAccountAndAGoneAccountOrGarbageGivesNoScreen) {
    auto s = openList();
    const QByteArray data = foundation::KeyedArchiver::archivedData(s);
    auto back = foundation::KeyedUnarchiver::unarchive<PMMessagesViewController>(data);
    ASSERT_TRUE(back);
    // Compares pointers: the restored screen has to use the same account object, not an equal
    // copy.
    EXPECT_EQ(back->account(), account);
    auto copied = std::dynamic_pointer_cast<PMMessagesViewController>(s->copy());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->account(), account);
    // Eight bytes: 0xA1 and the seven letters of "garbage". The letter g is no hex digit, so the
    // escape ends before it.
    EXPECT_FALSE(foundation::KeyedUnarchiver::unarchiveObject(QByteArray("\xa1garbage", 8)));
    unregisterAccount();
    // The same bytes gave a screen a moment ago. The account is looked up when unarchiving, and
    // without it the result is null.
    EXPECT_FALSE(foundation::KeyedUnarchiver::unarchive<PMMessagesViewController>(data));
    // Restores the registration that was taken away for the check above.
    registerAccount();
}
