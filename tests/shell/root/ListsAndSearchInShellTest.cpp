// The Lists and Search rows of the side bar: their screens as the first
// column's root, and the pushes they ask of the real column.

#include "RootTestSupport.h"

#include "KQSearchesViewController.h"
#include "KQTrendStatusStreamViewController.h"
#include "KQUserViewController.h"
#include "PMListViewController.h"
#include "PMListsViewController.h"
#include "PMUserSearchViewController.h"

#include <QElapsedTimer>

namespace {

class ListsAndSearchInShell : public roottest::RootLive {
protected:
    void SetUp() override {
        RootLive::SetUp();
        PMScreenMakers::resetForTests(); // the built-in makers, not the test rows
    }
    // Bounded by time, not by turns: a turn with nothing pending returns at once,
    // so a count of turns ran out before a busy machine's sandbox had answered.
    void waitFor(const std::function<bool()> &done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 30000) {
            foundation::dispatch::drainForTests(0.02);
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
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
