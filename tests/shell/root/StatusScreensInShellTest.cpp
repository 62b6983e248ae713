// The status screens the shell makes itself: the side bar's first three rows,
// the double click's scroll to the top, the routed "Replies" screen and the
// column's topic push.

#include "RootTestSupport.h"

#include "KQPullToRefreshTableView.h"
#include "KQTrendStatusStreamViewController.h"
#include "PMAccountCommentsViewController.h"
#include "PMAccountMentionsViewController.h"
#include "PMAccountTimelineViewController.h"
#include "PMMessagesViewController.h"
#include "PMStatusViewController.h"
#include "PUITableViewAdditions.h"
#include "PliroCommentsToMeStream.h"
#include "PliroMentionsStream.h"
#include "PliroRepliesStream.h"
#include "PliroStatus.h"
#include "PliroTimelineStream.h"
#include "PliroTrendStatusesStream.h"
#include "PliroUserNotificationCenter.h"

using toolkit::IndexPath;

namespace {

class StatusScreensInShell : public roottest::RootLive {
protected:
    void SetUp() override {
        RootLive::SetUp();
        PMScreenMakers::resetForTests(); // the built-in makers, not the test rows
    }
    static PliroStatusList statuses(int count, uint64_t newest) {
        PliroStatusList list;
        auto writer = std::make_shared<PliroUser>();
        writer->setUserID(901);
        writer->setScreenName(QStringLiteral("writer"));
        for (int i = 0; i < count; ++i) {
            auto s = std::make_shared<PliroStatus>();
            s->setSid(newest - uint64_t(i));
            s->setText(QStringLiteral("status %1 of the seeded timeline").arg(i));
            s->setUser(writer);
            list.push_back(s);
        }
        return list;
    }
};

TEST_F(StatusScreensInShell, TheFirstThreeSideBarRowsShowTheAccountsStatusScreens) {
    addTwoAccounts();
    auto root = showMainWindow();
    auto timeline =
        std::dynamic_pointer_cast<PMAccountTimelineViewController>(root->firstColumn()->rootViewController());
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->account(), first);
    EXPECT_EQ(timeline->statusStream(), first->timelineStream());

    root->clickSideBarRow(1);
    settle();
    auto mentions =
        std::dynamic_pointer_cast<PMAccountMentionsViewController>(root->firstColumn()->rootViewController());
    ASSERT_TRUE(mentions);
    EXPECT_EQ(mentions->statusStream(), first->statusMentionsStream());

    root->clickSideBarSection(1);
    root->clickSideBarRow(2);
    settle();
    auto comments =
        std::dynamic_pointer_cast<PMAccountCommentsViewController>(root->firstColumn()->rootViewController());
    ASSERT_TRUE(comments);
    EXPECT_EQ(comments->account(), second);
    EXPECT_EQ(comments->statusStream(), second->commentsToMeStream());
    // The messages list is built in too, for the account it is made for.
    auto messages = std::dynamic_pointer_cast<PMMessagesViewController>(PMScreenMakers::makeRow(3, first));
    ASSERT_TRUE(messages);
    EXPECT_EQ(messages->account(), first);
}

TEST_F(StatusScreensInShell, ClickingTheChosenRowAgainScrollsTheTimelineToTheTop) {
    addTwoAccounts();
    first->timelineStream()->setStatuses(statuses(80, 9000));
    auto root = showMainWindow();
    auto timeline =
        std::dynamic_pointer_cast<PMAccountTimelineViewController>(root->firstColumn()->rootViewController());
    ASSERT_TRUE(timeline);
    auto table = timeline->tableView();
    for (const bool viaRouting : {false, true}) {
        SCOPED_TRACE(viaRouting);
        table->scrollToRow(IndexPath(0, 40), toolkit::TableView::ScrollPosition::Top, false);
        settle();
        ASSERT_EQ(PUITableViewAdditions::indexPathForVisibleRow(*table)->row, 40);
        if (viaRouting)
            root->setSelectedIndexPathForSideBar(root->selectedIndexPath());
        else
            root->clickSideBarRow(0); // the chosen row again: a double click
        settle();
        EXPECT_EQ(PUITableViewAdditions::indexPathForVisibleRow(*table)->row, 0);
    }
}

TEST_F(StatusScreensInShell, ARoutedStatusOpensItsRepliesAndATopicPushesItsScreen) {
    addTwoAccounts();
    auto root = showMainWindow();
    auto status = statuses(1, 4242).front();
    first->timelineStream()->addStatus(status);
    root->userActivatedNotificationWithType(0, first,
                                            {{PliroUserNotificationUserInfoItemIDKey, qulonglong(4242)}});
    settle();
    auto replies =
        std::dynamic_pointer_cast<PMStatusViewController>(root->firstColumn()->topViewController());
    ASSERT_TRUE(replies);
    EXPECT_EQ(replies->status(), status);
    EXPECT_EQ(replies->account(), first);
    EXPECT_EQ(replies->title(), QStringLiteral("Replies"));
    EXPECT_EQ(replies->statusStream(), replies->repliesStream());

    auto column = root->firstColumn();
    EXPECT_TRUE(column->pushTrendViewControllerWithTrendName(QStringLiteral("天气"), first));
    settle();
    auto topic = std::dynamic_pointer_cast<KQTrendStatusStreamViewController>(column->topViewController());
    ASSERT_TRUE(topic);
    EXPECT_EQ(topic->title(), QStringLiteral("#天气#"));
    EXPECT_EQ(topic->trendStream()->trendName(), QStringLiteral("天气"));
    EXPECT_EQ(topic->account(), first);
    // The same topic on top is not pushed again.
    EXPECT_FALSE(column->pushTrendViewControllerWithTrendName(QStringLiteral("天气"), first));
    EXPECT_EQ(column->viewControllers().size(), 3u);
}

} // namespace
