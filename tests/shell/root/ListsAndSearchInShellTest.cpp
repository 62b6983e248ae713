// The Lists and Search rows of the side bar: their screens as the first
// column's root, and the pushes they ask of the real column.

#include "RootTestSupport.h"

#include "KQSearchesViewController.h"
#include "KQTrendStatusStreamViewController.h"
#include "KQUserViewController.h"
#include "LocalizedStrings.h"
#include "PMListViewController.h"
#include "PMListsViewController.h"
#include "PMSearchStatusesStreamViewController.h"
#include "PMSideBarItemView.h"
#include "PMSideBarView.h"
#include "PMTrendTitleCell.h"
#include "PMUserSearchViewController.h"
#include "PUIToolbarLabel.h"
#include "PUIToolbarView.h"
#include "PliroList.h"
#include "UITestSupport.h"
#include "WindowInput.h"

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
        // Gives up after 30 seconds. The ASSERT at the end leaves this helper only, so the calling
        // test goes on and needs its own ASSERT before it uses what it waited for.
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 30000) {
            // Both the dispatch queue and Qt's events get a turn in each round. A condition that
            // already holds returns before the first round.
            foundation::dispatch::drainForTests(0.02);
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        }
        // The condition is asked once more here, so it must be one that can be repeated without
        // changing anything.
        ASSERT_TRUE(done());
    }
    // What a pushed screen's toolbar shows: the title, whether a back arrow is
    // there, and the right button's title.
    struct Toolbar {
        QString title;
        bool backArrow = false;
        QString button;
    };
    // Takes a copy of what the toolbar shows at this moment, so it has to be called again after a
    // click that changes a button. A screen without a visible toolbar gives the blank Toolbar,
    // which then fails the comparison of titles.
    static Toolbar toolbarOf(PMSearchableTableViewController &screen) {
        Toolbar out;
        auto bar = screen.toolbar();
        // A toolbar without height counts as not shown, even if it is not marked hidden.
        if (!bar || bar->isHidden() || bar->frame().height() <= 0) return out;
        if (auto label = std::dynamic_pointer_cast<PUIToolbarLabel>(bar->centerView()))
            out.title = label->text();
        // Any button on the left counts as the way back; its picture is not looked at.
        out.backArrow = std::dynamic_pointer_cast<toolkit::Button>(bar->leftView()) != nullptr;
        if (auto right = std::dynamic_pointer_cast<toolkit::Button>(bar->rightView()))
            out.button = right->title();
        return out;
    }
    // Reads the saved searches as the table shows them, top to bottom. They are section 0 only
    // when that section exists, so without it the list is empty instead of holding another
    // section's rows. Rows for which the table gives no title cell are left out.
    static QStringList savedRows(KQSearchesViewController &search) {
        QStringList rows;
        if (!search.hasSavedSearchesSection()) return rows;
        for (qint64 row = 0; row < search.tableView()->numberOfRowsInSection(0); ++row)
            if (auto cell = std::dynamic_pointer_cast<PMTrendTitleCell>(
                    search.tableView()->cellForRow(toolkit::IndexPath(0, row))))
                rows << cell->text();
        return rows;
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
    // The lists come from the server, so the table can't be counted before they have arrived.
    waitFor([&] { return first->listsLoaded(); });
    settle();
    // The click below goes to row 1, so there must be two rows at least.
    ASSERT_GE(lists->tableView()->numberOfRowsInSection(0), 2);
    // Calls the table's click handler directly, without a mouse event. Row 1 is used and not row
    // 0, so a screen that opened the first list whatever was clicked would be caught by the
    // comparison with lists()[1].
    lists->didClickRow(*lists->tableView(), toolkit::IndexPath(0, 1), toolkit::Event());
    settle();
    auto timeline = std::dynamic_pointer_cast<PMListViewController>(root->firstColumn()->topViewController());
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->list(), first->lists()[1]);
    // Pushed onto the first column: its title and the way back show there too.
    const auto bar = toolbarOf(*timeline);
    EXPECT_EQ(bar.title, first->lists()[1]->name());
    EXPECT_TRUE(bar.backArrow);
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

    // Each of the three actions starts from the search screen. The column is popped back to its
    // root in between, so the top screen is the one this action pushed and not one left from
    // before.
    search->showSearchResultsWithText(QStringLiteral("@Alice_Chen"), KQSearchesViewController::GoToUser);
    settle();
    auto user = std::dynamic_pointer_cast<KQUserViewController>(column->topViewController());
    ASSERT_TRUE(user);
    // Without animation the root is on top again before the next action is asked for.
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

TEST_F(ListsAndSearchInShell, ATrendClickedAndAKeywordSearchedShowTheirToolbarsInTheFirstColumn) {
    addTwoAccounts();
    first->setSuperpowerToken(servicetest::q(server.issueToken(uid, true)));
    auto root = showMainWindow();
    auto main = delegate->window();
    // A real click on the side bar's item here, where the tests above call clickSideBarRow(); both
    // lead to row 6, the search screen.
    windowinput::click(*root->sideBar()->itemViews().at(6));
    settle();
    auto column = root->firstColumn();
    auto search = std::dynamic_pointer_cast<KQSearchesViewController>(column->rootViewController());
    ASSERT_TRUE(search);
    settle(); // the trends are asked for 0.8 s after the screen has slid in
    waitFor([&] { return search->trendsLoaded(); });
    settle();
    // Whatever is saved already is noted first, since later checks expect the new entries in front
    // of exactly these rows.
    const QStringList savedBefore = savedRows(*search);
    ASSERT_FALSE(search->trends().empty());
    const QString trend = search->trends().front();
    // The button's titles are looked up the same way as the program's own texts, so the checks
    // hold in any language.
    const QString save = foundation::localized("search_save_key");
    const QString unsave = foundation::localized("search_unsave_key");

    // A trend clicked at its row.
    auto row = search->tableView()->cellForRow(toolkit::IndexPath(search->trendsSection(), 0));
    ASSERT_TRUE(row);
    windowinput::click(*row);
    settle();
    auto topic = std::dynamic_pointer_cast<KQTrendStatusStreamViewController>(column->topViewController());
    ASSERT_TRUE(topic);
    auto bar = toolbarOf(*topic);
    // The title is the search key made from the topic's name, not the name as the trend's row
    // gives it; the same key is what gets saved.
    EXPECT_EQ(bar.title, PliroAccount::searchKeyForTopicName(trend));
    EXPECT_TRUE(bar.backArrow);
    EXPECT_EQ(bar.button, save);
    uitest::saveTestPicture(main->widget()->grab().toImage());
    windowinput::click(*topic->toolbar()->rightView());
    // Read anew, because bar still holds the title from before the click. No settle() lies
    // between, so the button has to change at once.
    EXPECT_EQ(toolbarOf(*topic).button, unsave);
    windowinput::click(*topic->toolbar()->leftView());
    settle();
    // Compares the pointers: going back must show the same search screen again, not a new one.
    // ASSERT, because the rows below are read from it.
    ASSERT_EQ(column->topViewController(), search);
    EXPECT_EQ(savedRows(*search), QStringList{PliroAccount::searchKeyForTopicName(trend)} + savedBefore);

    // A keyword typed into the search field and searched with Return.
    windowinput::typeInto(*main, QStringLiteral("Bob"));
    windowinput::keyInto(*main, Qt::Key_Return);
    settle();
    auto found = std::dynamic_pointer_cast<PMSearchStatusesStreamViewController>(column->topViewController());
    ASSERT_TRUE(found);
    bar = toolbarOf(*found);
    EXPECT_EQ(bar.title, QStringLiteral("Bob"));
    EXPECT_TRUE(bar.backArrow);
    EXPECT_EQ(bar.button, save);
    windowinput::click(*found->toolbar()->rightView());
    EXPECT_EQ(toolbarOf(*found).button, unsave);
    windowinput::click(*found->toolbar()->leftView());
    settle();
    ASSERT_EQ(column->topViewController(), search);
    // The newest entry comes first: "Bob" was saved after the trend and so stands above it, with
    // the older rows following in their old order.
    EXPECT_EQ(savedRows(*search),
              (QStringList{QStringLiteral("Bob"), PliroAccount::searchKeyForTopicName(trend)} + savedBefore));
}
