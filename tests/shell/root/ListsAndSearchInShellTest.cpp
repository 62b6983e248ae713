// The Lists and Search rows of the side bar: their screens as the first
// column's root, and the pushes they ask of the real column.

#include "RootTestSupport.h"

#include "KQSearchesViewController.h"
#include "KQTrendStatusStreamViewController.h"
#include "KQUserViewController.h"
#include "PMListViewController.h"
#include "PMListsViewController.h"
#include "PMUserSearchViewController.h"

namespace {

class ListsAndSearchInShell : public roottest::RootLive {
protected:
    void SetUp() override {
        RootLive::SetUp();
        PMScreenMakers::resetForTests(); // the built-in makers, not the test rows
    }
    void waitFor(const std::function<bool()> &done) {
        for (int i = 0; i < 400 && !done(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            foundation::dispatch::drainForTests(1);
        }
        ASSERT_TRUE(done());
    }
};

} // namespace

TEST_F(ListsAndSearchInShell, TheListsRowShowsTheListsAndAClickPushesTheTimeline) {
    addTwoAccounts();
    auto root = showMainWindow();
    root->clickSideBarRow(4);
    settle();
    auto lists = std::dynamic_pointer_cast<PMListsViewController>(root->firstColumn()->rootViewController());
    ASSERT_TRUE(lists);
    EXPECT_EQ(lists->account(), first);
    waitFor([&] { return first->listsLoaded(); });
    settle();
    ASSERT_GE(lists->tableView()->numberOfRowsInSection(0), 2);
    lists->didClickRow(*lists->tableView(), toolkit::IndexPath(0, 1), toolkit::Event());
    settle();
    auto timeline = std::dynamic_pointer_cast<PMListViewController>(root->firstColumn()->topViewController());
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->list(), first->lists()[1]);
}

TEST_F(ListsAndSearchInShell, TheSearchRowsActionsPushUsersTopicsAndUserSearches) {
    addTwoAccounts();
    auto root = showMainWindow();
    root->clickSideBarRow(6);
    settle();
    auto column = root->firstColumn();
    auto search = std::dynamic_pointer_cast<KQSearchesViewController>(column->rootViewController());
    ASSERT_TRUE(search);
    EXPECT_EQ(search->account(), first);

    search->showSearchResultsWithText(QStringLiteral("@Alice_Chen"), KQSearchesViewController::GoToUser);
    settle();
    auto user = std::dynamic_pointer_cast<KQUserViewController>(column->topViewController());
    ASSERT_TRUE(user);
    column->popToRootViewControllerAnimated(false);
    settle();

    search->showSearchResultsWithText(QStringLiteral("#t#"), KQSearchesViewController::OpenTopic);
    settle();
    ASSERT_TRUE(std::dynamic_pointer_cast<KQTrendStatusStreamViewController>(column->topViewController()));
    column->popToRootViewControllerAnimated(false);
    settle();

    search->showSearchResultsWithText(QStringLiteral("ann"), KQSearchesViewController::SearchUsers);
    settle();
    auto users = std::dynamic_pointer_cast<PMUserSearchViewController>(column->topViewController());
    ASSERT_TRUE(users);
    EXPECT_EQ(users->keyword(), "ann");
}
