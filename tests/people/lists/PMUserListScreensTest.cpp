/*
 * Drives the user list screens (followers, following and user search) through paging, find mode,
 * follow buttons, notifications, archives and saved searches. A case sets the account and the user
 * or keyword, shows the screen in the column, and waits with waitForUsers until the first page has
 * arrived. Scrolling to the end row with showEndRow makes the screen ask for the next page, and
 * rowOf brings a row into view to get at its cell. Request counts start at the last clearRequests,
 * so where a case clears decides which requests it counts. Refusals are queued on the service just
 * before the action they should meet.
 */
#include "../PeopleScreenSupport.h"

#include "KQPullDownView.h"
#include "KeyedArchiver.h"
#include "LocalizedStrings.h"
#include "PMFollowUserCell.h"
#include "PMUserFollowersViewController.h"
#include "PMUserFollowingViewController.h"
#include "PMUserListFollowButton.h"
#include "PMUserSearchViewController.h"
#include "PUIBarButtonItem.h"
#include "PUITableViewEndCell.h"
#include "PUIToolbarItem.h"
#include "PUIToolbarView.h"
#include "PliroUserUserList.h"

using namespace peopletest;
using foundation::Rect;
using toolkit::IndexPath;

namespace {

class PMUserListScreensTest : public PeopleScreenTest {
protected:
    // Returns without waiting for the first page, so callers go on with waitForUsers before they
    // read rows.
    std::shared_ptr<PMUserFollowersViewController> followersOf(const std::shared_ptr<PliroUser> &user) {
        auto s = std::make_shared<PMUserFollowersViewController>();
        s->setAccount(account);
        s->setUser(user);
        column->show(s);
        compose();
        return s;
    }
    // Waits for the list to hold `count` users and the table to show them.
    void waitForUsers(PMUserStreamViewController &s, size_t count) {
        // A lower bound, not an exact count: seeded users can be in the list beside the generated
        // ones. On a timeout the number reached is printed.
        ASSERT_TRUE(servicetest::waitFor([&] { return s.users().size() >= count; })) << s.users().size();
        compose();
    }
    size_t pagesAsked(const std::string &path) { return server->requestsTo(path).size(); }
    void showEndRow(PMUserStreamViewController &s) {
        auto &t = *s.tableView();
        // Only for use outside find mode, where loadingSection is a real section; in find mode it
        // is INT64_MAX. The scroll is not animated, so the single compose after it is enough to
        // bring the end row up.
        t.scrollToRow(IndexPath(s.loadingSection(), 0), toolkit::TableView::ScrollPosition::ToVisible, false);
        compose();
    }
    std::shared_ptr<PMFollowUserCell> rowOf(PMUserListViewController &s, size_t row) {
        // Scrolls first because a row far down the list may have no cell yet. The result is null
        // if the cell is of another class, hence the ASSERT_TRUE in the callers.
        s.tableView()->scrollToRow(IndexPath(0, qint64(row)), toolkit::TableView::ScrollPosition::ToVisible,
                                   false);
        compose();
        return std::dynamic_pointer_cast<PMFollowUserCell>(
            s.tableView()->cellForRow(IndexPath(0, qint64(row))));
    }
    std::shared_ptr<PliroUser> me() { return account->user(); }
};

} // namespace

TEST_F(PMUserListScreensTest, PagesLoadOnAppearingEmptyAndFromTheEndRowUntilTheListEnds) {
    // More than one page: the first request brings 200 users and leaves the rest for the end row.
    server->addGeneratedUsers(230, "fan", demo, 0);
    server->clearRequests();
    auto s = followersOf(me());
    waitForUsers(*s, 200);
    EXPECT_EQ(pagesAsked("friendships/followers.json"), 1u);
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), qint64(s->users().size()));
    // The users are section 0 and the end row is section 1.
    EXPECT_EQ(s->numberOfSectionsInTableView(*s->tableView()), 2);
    // Coming into view again with rows asks nothing.
    s->viewDidAppear(false);
    EXPECT_EQ(pagesAsked("friendships/followers.json"), 1u);
    showEndRow(*s);
    ASSERT_TRUE(servicetest::waitFor([&] { return s->isEnded(); }));
    compose();
    // The seeded followers come on top of the 230 generated ones.
    EXPECT_GT(s->users().size(), 230u);
    // Taken once the list has ended and compared again after another visit to the end row, so a
    // needless request would show as a higher count.
    const size_t asked = pagesAsked("friendships/followers.json");
    EXPECT_GE(asked, 2u);
    showEndRow(*s); // an ended list asks no further page
    servicetest::spin();
    EXPECT_EQ(pagesAsked("friendships/followers.json"), asked);
    auto end = std::dynamic_pointer_cast<PUITableViewEndCell>(s->tableView()->cellForRow(IndexPath(1, 0)));
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->isEnded());
    EXPECT_FALSE(end->loading());
    EXPECT_EQ(s->heightForRow(*s->tableView(), IndexPath(1, 0)), 40);
    uitest::saveTestPicture(screenPicture());
}

TEST_F(PMUserListScreensTest, AFailedPageShowsInTheEndRowAndADoubleClickRetries) {
    server->addGeneratedUsers(230, "fan", demo, 0);
    auto s = followersOf(me());
    waitForUsers(*s, 200);
    // Queued only after the first page is in, so the refusal meets the second page. Clearing the
    // requests then makes the failed one number 1 and the retry number 2.
    server->setNextAnswers(refusal("friendships/followers.json", 10001));
    server->clearRequests();
    showEndRow(*s);
    ASSERT_TRUE(servicetest::waitFor([&] { return s->loadingError() != nullptr; }));
    compose();
    // A failed page counts as ended although users are still to come. This keeps the end row from
    // asking again each time it is shown; the double click is the way on.
    EXPECT_TRUE(s->isEnded());
    // Twice the 40 points of an end row without an error.
    EXPECT_EQ(s->heightForRow(*s->tableView(), IndexPath(1, 0)), 80);
    auto end = std::dynamic_pointer_cast<PUITableViewEndCell>(s->tableView()->cellForRow(IndexPath(1, 0)));
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->error());
    // A single click does nothing; the double click asks the page again.
    click(*end);
    servicetest::spin();
    EXPECT_EQ(pagesAsked("friendships/followers.json"), 1u);
    click(*end, 2);
    // The queued refusal has been used up by the first attempt, so the retry gets the real page
    // and the list grows past 200.
    ASSERT_TRUE(servicetest::waitFor([&] { return s->users().size() > 200; }));
    EXPECT_EQ(pagesAsked("friendships/followers.json"), 2u);
}

TEST_F(PMUserListScreensTest, FindModeListsMatchesByNameOrBioAndANewerPageInsertsNoRows) {
    auto ids = server->addGeneratedUsers(3, "fan", demo, 0);
    auto s = followersOf(me());
    waitForUsers(*s, 3);
    auto byName = s->users().front();
    s->startFind();
    // Upper case on purpose: the match must ignore case. textViewDidChange is called by hand
    // because setting the text here stands in for typing.
    s->textField()->setText(byName->screenName().toUpper());
    s->textViewDidChange(*s->textField());
    compose();
    ASSERT_TRUE(s->findMode());
    EXPECT_EQ(s->numberOfSectionsInTableView(*s->tableView()), 1);
    // No section has this number, so nothing is taken for the end row while only the matches are
    // shown.
    EXPECT_EQ(s->loadingSection(), INT64_MAX);
    ASSERT_EQ(s->filteredUsers().size(), 1u);
    EXPECT_EQ(s->filteredUsers()[0], byName);
    // The bio counts when the name does not match.
    s->filterItemsWithQuery(QStringLiteral("GENERATED USER"));
    // The query is in no screen name asked for here but in the bio of the three generated users,
    // again in another case.
    EXPECT_EQ(s->filteredUsers().size(), 3u);
    s->filterItemsWithQuery(QStringLiteral("nobody"));
    EXPECT_TRUE(s->filteredUsers().empty());
    // Filters by the text field again, which still holds the name, so the table goes back from no
    // match to one before the newer page arrives.
    s->textViewDidChange(*s->textField());
    // A newer page arriving in find mode inserts nothing; the header idles 0.1 s later.
    server->addGeneratedUsers(2, "late", demo, 0);
    const size_t before = s->users().size();
    const qint64 rows = s->tableView()->numberOfRowsInSection(0);
    // Set by hand as a real pull would leave it, so that the end of loadNewer has something to
    // reset.
    s->tableView()->pullView()->setState(KQPullDownView::Loading);
    s->loadNewer();
    // The full list grows by two while the table's row count stays, since the table shows the
    // filtered users in this mode.
    ASSERT_TRUE(servicetest::waitFor([&] { return s->users().size() == before + 2; }));
    compose();
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), rows);
    // No virtual time has passed since the page arrived, so the header is still in Loading; 0.11 s
    // then carries it just past its 0.1 s delay.
    EXPECT_EQ(s->tableView()->pullView()->state(), KQPullDownView::Loading);
    advance(0.11);
    EXPECT_NE(s->tableView()->pullView()->state(), KQPullDownView::Loading);
    (void)ids;
}

TEST_F(PMUserListScreensTest, RowsShowTheirStateAndTheOwnRowHasNoButton) {
    auto mutual = seededUser(true);
    auto s = std::make_shared<PMUserFollowingViewController>();
    s->setAccount(account);
    s->setUser(me());
    column->show(s);
    waitForUsers(*s, 1);
    for (size_t i = 0; i < s->users().size(); ++i) {
        auto cell = rowOf(*s, i);
        ASSERT_TRUE(cell);
        const auto &u = s->users()[i];
        SCOPED_TRACE(u->screenName().toStdString());
        // 1 is following, 2 is not following and 3 is mutual. followMe only matters when the
        // account follows the user: someone who follows the account without being followed back
        // still gives 2.
        const int32_t want = u->following() ? (u->followMe() ? 3 : 1) : 2;
        EXPECT_EQ(cell->followButton()->followState(), want);
        // Compared with isEqual because mutual was loaded by a request of its own and need not be
        // the same object as the one in the list.
        if (u->isEqual(mutual.get())) {
            EXPECT_EQ(cell->followButton()->label(), "Mutual");
            // Hovering reads "Unfollow", as the host tracks the pointer.
            windowinput::hover(*cell->followButton());
            EXPECT_EQ(cell->followButton()->label(), "Unfollow");
            EXPECT_EQ(cell->followButton()->backgroundImageName(), "toolbar-button-hover");
            // A point near the row's corner is off the button, so the hover label has to give way
            // to the state again.
            windowinput::hover(*cell, foundation::Point(5, 5));
            EXPECT_EQ(cell->followButton()->label(), "Mutual");
        }
    }
    // The account's own row: no button, full width for the name and bio.
    auto followers = followersOf(seededUser(true));
    // That user is followed back by the account, so the account itself must be among the
    // followers.
    waitForUsers(*followers, 1);
    // The checks run only for the matching row; without this flag the loop would also pass if the
    // own row were absent.
    bool sawMe = false;
    for (size_t i = 0; i < followers->users().size(); ++i) {
        if (!followers->users()[i]->isEqual(me().get())) continue;
        auto cell = rowOf(*followers, i);
        ASSERT_TRUE(cell);
        EXPECT_TRUE(cell->isMe());
        EXPECT_EQ(cell->accessoryViewWidth(), 0);
        EXPECT_TRUE(cell->followButton()->isHidden());
        sawMe = true;
    }
    EXPECT_TRUE(sawMe);
    // A click on a row opens that user's screen.
    column->pushes.clear();
    auto first = rowOf(*followers, 0);
    click(*first->avatarView());
    EXPECT_EQ(column->pushes, QStringList{"user:" + followers->users()[0]->screenName()});
}

TEST_F(PMUserListScreensTest, AFollowButtonInTheFollowingListKeepsItsClick) {
    auto s = std::make_shared<PMUserFollowingViewController>();
    s->setAccount(account);
    s->setUser(me());
    givePrivilegedToken();
    column->show(s);
    waitForUsers(*s, 1);
    auto cell = rowOf(*s, 0);
    ASSERT_TRUE(cell);
    auto user = s->users()[0];
    // The button asks for confirmation only when it is about to unfollow, so the case depends on a
    // user who is followed already.
    ASSERT_TRUE(user->following());
    column->pushes.clear();
    click(*cell->followButton());
    // The button asks about the unfollow; the row opens nothing.
    EXPECT_TRUE(column->pushes.isEmpty());
    auto alert = sheetAlert();
    ASSERT_TRUE(alert);
    // AlternateReturn is the "No" of the sheet: nothing is sent on, and the user is followed as
    // before.
    ASSERT_TRUE(windowinput::clickAlertButton(std::move(alert), toolkit::Alert::AlternateReturn));
    EXPECT_FALSE(window->attachedSheet());
    EXPECT_TRUE(user->following());
    EXPECT_TRUE(column->pushes.isEmpty());
    // The rest of the row still opens the user.
    click(*cell->avatarView());
    EXPECT_EQ(column->pushes, QStringList{"user:" + user->screenName()});
}

TEST_F(PMUserListScreensTest, RowFollowIsOptimisticAndEveryRefusalTakesTheRowBack) {
    // Users with no tie to the account, so the follow loop starts from "not following".
    server->addGeneratedUsers(2, "stranger", 0, 0);
    auto search = std::make_shared<PMUserSearchViewController>();
    search->setAccount(account);
    search->setKeyword(QStringLiteral("stranger"));
    givePrivilegedToken();
    column->show(search);
    waitForUsers(*search, 2);
    auto user = search->users()[0];
    ASSERT_FALSE(user->following());
    auto cell = rowOf(*search, 0);
    ASSERT_TRUE(cell);
    // Shared by both loops: a positive code is a queued refusal, 0 is accepted, and the second
    // loop adds -1 for a declined sheet. In each loop the accepted case comes last, because the
    // others put the user back to the state the next case starts from.
    struct Case {
        const char *name;
        int code; // 0: accepted
    };
    // Follow: shown at once; a refusal of any code, 20506 too, takes it back.
    for (const Case &c : {Case{"refused 20506", 20506}, Case{"refused 10001", 10001}, Case{"accepted", 0}}) {
        SCOPED_TRACE(c.name);
        if (c.code) server->setNextAnswers(refusal("friendships/create.json", c.code));
        server->clearRequests();
        click(*cell->followButton());
        // Read straight after the click, before any wait, so it shows the optimistic state and not
        // the service's answer.
        EXPECT_TRUE(user->following());
        EXPECT_EQ(cell->followButton()->followState(), 1);
        ASSERT_TRUE(servicetest::waitFor([&] { return pagesAsked("friendships/create.json") == 1; }));
        if (c.code) {
            ASSERT_TRUE(servicetest::waitFor([&] { return !user->following(); }));
        } else {
            ASSERT_TRUE(servicetest::waitFor([&] { return follows(demo, user->userID()); }));
            // The store changes before the client has dealt with the answer. Spinning lets that
            // answer arrive, so the checks below see the final state.
            servicetest::spin();
        }
        EXPECT_EQ(user->following(), c.code == 0);
        EXPECT_EQ(cell->followButton()->followState(), c.code == 0 ? 1 : 2);
        // Drops an answer that was not used, so it cannot meet a request of the next case.
        server->clearAnswers();
    }
    // Unfollow: the sheet hangs from the row's top edge; "No" and a refused call put it back.
    for (const Case &c : {Case{"declined", -1}, Case{"refused 20522", 20522}, Case{"accepted", 0}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(user->following());
        if (c.code > 0) server->setNextAnswers(refusal("friendships/destroy.json", c.code));
        server->clearRequests();
        click(*cell->followButton());
        // The row already reads as not following while the sheet is still open; the answer decides
        // whether that stays.
        EXPECT_FALSE(user->following());
        EXPECT_EQ(cell->followButton()->followState(), 2);
        auto alert = sheetAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->messageText(), "Unfollow?");
        EXPECT_EQ(alert->informativeText(), "Are you sure you want to unfollow " + user->screenName() + "?");
        const Rect row = cell->convertRectToView(cell->bounds(), nullptr);
        const Rect sheet = window->attachedSheet()->frame();
        // The sheet's frame is in screen coordinates and the row's rectangle in window
        // coordinates, so the parent's y is taken off the sheet's before they are compared.
        const Rect parent = window->frame();
        // Screen coordinates are y up: the sheet's top meets the row's top.
        EXPECT_NEAR(sheet.y() + sheet.height() - parent.y(), row.y() + row.height(), 3.0);
        ASSERT_TRUE(windowinput::clickAlertButton(
            std::move(alert), c.code < 0 ? toolkit::Alert::AlternateReturn : toolkit::Alert::DefaultReturn));
        // A declined sheet puts the row back at once and needs no wait. A refused call does so
        // when its answer arrives, and an accepted one is first awaited in the store.
        if (c.code > 0) {
            ASSERT_TRUE(servicetest::waitFor([&] { return user->following(); }));
        } else if (c.code == 0) {
            ASSERT_TRUE(servicetest::waitFor([&] { return !follows(demo, user->userID()); }));
            servicetest::spin();
        }
        EXPECT_EQ(user->following(), c.code != 0);
        EXPECT_EQ(cell->followButton()->followState(), c.code != 0 ? 1 : 2);
        server->clearAnswers();
    }
    EXPECT_FALSE(follows(demo, user->userID()));
    uitest::saveTestPicture(screenPicture());
}

TEST_F(PMUserListScreensTest, OverlappingPressesEachRestoreTheirOwnStateOnRefusal) {
    server->addGeneratedUsers(1, "stranger", 0, 0);
    auto search = std::make_shared<PMUserSearchViewController>();
    search->setAccount(account);
    search->setKeyword(QStringLiteral("stranger"));
    givePrivilegedToken();
    column->show(search);
    waitForUsers(*search, 1);
    auto user = search->users()[0];
    auto cell = rowOf(*search, 0);
    // The follow is held back and then refused; meanwhile the row is unfollowed and the sheet declined.
    auto slow = refusal("friendships/create.json", 10001);
    // Keeps the refusal away until the second press and its sheet are over.
    slow.delayMs = 300;
    server->setNextAnswers(slow);
    click(*cell->followButton());
    ASSERT_TRUE(user->following());
    click(*cell->followButton()); // not blocked
    auto alert = sheetAlert();
    ASSERT_TRUE(alert);
    ASSERT_TRUE(windowinput::clickAlertButton(std::move(alert), toolkit::Alert::AlternateReturn));
    EXPECT_TRUE(user->following()); // the sheet's own press started from "following"
    // The first press found false and the second found true. Declining the sheet restores true,
    // then the late refusal restores false. With one shared remembered state, one of the two would
    // put back the wrong value.
    ASSERT_TRUE(servicetest::waitFor([&] { return !user->following(); }));
    // The refused follow restores what it found: not following, as the service has it.
    EXPECT_FALSE(follows(demo, user->userID()));
    EXPECT_EQ(cell->followButton()->followState(), 2);
}

TEST_F(PMUserListScreensTest, NewFollowersReachOnlyTheOwnFollowersListAndArchivesNeedTheirAccount) {
    auto own = followersOf(me());
    waitForUsers(*own, 1);
    auto other = std::make_shared<PMUserFollowersViewController>();
    other->setAccount(account);
    other->setUser(seededUser(true));
    // The other list is never shown and the own one has its first page, so a request from here on
    // comes from the questions below.
    server->clearRequests();
    EXPECT_FALSE(other->respondsToUserNotificationType(5));
    EXPECT_FALSE(own->respondsToUserNotificationType(4));
    EXPECT_TRUE(own->respondsToUserNotificationType(5));
    // Answering true for type 5 also makes the own list ask for one page. The count stays 1 after
    // spinning, so neither of the questions answered with false asked for anything.
    EXPECT_TRUE(servicetest::waitFor([&] { return pagesAsked("friendships/followers.json") == 1; }));
    servicetest::spin();
    EXPECT_EQ(pagesAsked("friendships/followers.json"), 1u);

    registerAccount();
    const QByteArray data = foundation::KeyedArchiver::archivedData(own);
    auto back = foundation::KeyedUnarchiver::unarchive<PMUserFollowersViewController>(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->account(), account);
    ASSERT_TRUE(back->user());
    EXPECT_EQ(back->user()->userID(), demo);
    EXPECT_TRUE(back->users().empty()); // a new list
    auto copy = std::dynamic_pointer_cast<PMUserFollowersViewController>(own->copy());
    ASSERT_TRUE(copy);
    // A copy shares the user list of its source, unlike a restored screen, which starts with an
    // empty list for the same user.
    EXPECT_EQ(copy->userList(), own->userList());
    auto search = std::make_shared<PMUserSearchViewController>();
    search->setAccount(account);
    search->setKeyword(QStringLiteral("x"));
    // The account is still registered at this point, so the null comes from the search screen
    // itself, which is not restored from an archive.
    EXPECT_FALSE(
        foundation::KeyedUnarchiver::unarchiveObject(foundation::KeyedArchiver::archivedData(search)));
    unregisterAccount();
    EXPECT_FALSE(foundation::KeyedUnarchiver::unarchiveObject(data));
}

TEST_F(PMUserListScreensTest, SavingAUserSearchPutsTheKeyFirstAndFlipsTheButton) {
    auto s = std::make_shared<PMUserSearchViewController>();
    s->setAccount(account);
    s->setKeyword(QStringLiteral("pliro"));
    // Another key is saved first, so finding "@pliro" at the front shows that a new key goes
    // before older ones.
    account->saveSearchWithSearchKey(QStringLiteral("other"));
    column->show(s);
    ASSERT_TRUE(s->toolbar());
    auto item = s->toolbar()->toolbarItem()->rightBarButtonItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title(), foundation::localized("search_save_key"));
    s->toggleSaveSearch();
    ASSERT_TRUE(account->savedSearches());
    // The saved key is the keyword with "@" in front, and the check for its removal looks for that
    // same form.
    EXPECT_EQ(account->savedSearches()->front(), "@pliro");
    // Read from the toolbar again instead of through item, so the check holds whether the toggle
    // retitles the button or replaces it.
    EXPECT_EQ(s->toolbar()->toolbarItem()->rightBarButtonItem()->title(),
              foundation::localized("search_unsave_key"));
    s->toggleSaveSearch();
    EXPECT_FALSE(account->savedSearches()->contains("@pliro"));
    EXPECT_EQ(s->toolbar()->toolbarItem()->rightBarButtonItem()->title(),
              foundation::localized("search_save_key"));
}
