/*
 * Runs the user screen against a local server and checks its follow button, tabs, header, archives
 * and load failures. A screen asks for the relationship when shown; the answer sets the button's
 * state, and a click changes that state at once, before the server confirms or refuses. The tests
 * therefore set up the relationship first, show the screen, wait for the answer and let animations
 * end before they look. Server answers and recorded requests are shared by the cases in a loop, so
 * these are cleared between cases where a leftover would count.
 */
#include "../PeopleScreenSupport.h"

#include "KQAccountUserViewController.h"
#include "KQStatusStreamViewController.h"
#include "KQUITabBar.h"
#include "KQUITabBarItemView.h"
#include "KQUserProfileViewController.h"
#include "KQUserToolbarView.h"
#include "KQUserViewController.h"
#include "KeyedArchiver.h"
#include "PMFollowButton.h"
#include "PMUserFollowersViewController.h"
#include "PMUserOptionsMenuController.h"
#include "PUIActionItem.h"
#include "Spinner.h"
#include "StringDrawing.h"

using namespace peopletest;
using foundation::Rect;

namespace {

// Adds the steps the user screen tests share: showing a screen for a user, waiting for its
// relationship and letting everything come to rest.
class KQUserViewControllerTest : public PeopleScreenTest {
protected:
    // Sets the account before showing the screen, as its requests and the question whether this is
    // the own user depend on it.
    std::shared_ptr<KQUserViewController> screenFor(const std::shared_ptr<PliroUser> &user) {
        auto s = KQUserViewController::initWithUser(user);
        s->setAccount(account);
        column->show(std::make_shared<PUIViewController>()); // a root below, so the back arrow shows
        column->show(s);
        compose();
        return s;
    }
    // True only after a relationship was read successfully. After a refusal or an answer without a
    // target it stays false, so waiting on it would then run into the timeout.
    bool answered(const KQUserViewController &s) { return s.didLoadFollowStatus(); }
    std::shared_ptr<PliroUser> userNamed(const char *name) { return userWithID(server->userId(name)); }
    // Delivers waiting answers first, then runs the work they queued, and last steps the clock so
    // that animations started by either can finish.
    void settle() {
        servicetest::spin();
        foundation::dispatch::drainForTests();
        advance(0.5);
    }
};

} // namespace

// The button's state is 0 while unknown, 1 for following and 2 for not following. Each case starts
// from a known relationship, clicks, and checks the wished state at once and the final one after
// the answer. Unfollowing asks in a sheet first; following does not.
TEST_F(KQUserViewControllerTest, FollowStateThroughTheButtonAndTheSheet) {
    auto alice = userNamed("Alice_Chen");
    const bool followedAtStart = follows(demo, alice->userID());
    struct Case {
        const char *name;
        bool startFollowing; // the relationship the stand-in holds
        int answerCode;      // -1 declined sheet, 0 accepted, else a refusal code
        int shownAfter;      // follow state after the answer
    };
    // Code 10001 puts the old state back: a refused follow goes from 1 back to 2. Codes 20506 and
    // 20522 on a follow, and 20522 on an unfollow, leave the wished state standing although the
    // request was refused.
    const std::vector<Case> cases = {
        {"follow accepted", false, 0, 1},
        {"follow refused 20506 keeps it", false, 20506, 1},
        {"follow refused 20522 keeps it", false, 20522, 1},
        {"follow refused 10001", false, 10001, 2},
        {"unfollow declined", true, -1, 1},
        {"unfollow accepted", true, 0, 2},
        {"unfollow refused 20522 keeps it", true, 20522, 2},
        {"unfollow refused 10001", true, 10001, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto delivery = std::make_shared<servicetest::Delivery>();
        // Earlier cases change the relationship on the server: the first one leaves the user
        // followed, so the second has to unfollow before it can start.
        if (!c.startFollowing && follows(demo, alice->userID()))
            account->authenticatedRequest(servicetest::recordingCallback(delivery))
                ->unfollowUserID(alice->userID());
        if (c.startFollowing && !follows(demo, alice->userID()))
            account->authenticatedRequest(servicetest::recordingCallback(delivery))
                ->followUserID(alice->userID());
        ASSERT_TRUE(servicetest::waitFor([&] { return follows(demo, alice->userID()) == c.startFollowing; }));
        // Each case gets a new screen that has to load the relationship again; the previous case's
        // screen would already know a state.
        column->stack.clear();
        auto s = screenFor(alice);
        ASSERT_TRUE(s->followButton());
        // Nothing has been delivered yet, so the button must still show the unknown state.
        EXPECT_EQ(s->followButton()->followState(), 0);
        ASSERT_TRUE(servicetest::waitFor([&] { return answered(*s); }));
        const int before = c.startFollowing ? 1 : 2;
        EXPECT_EQ(s->followButton()->followState(), before);
        // The button is transparent until the relationship is known; 0.4 seconds are enough for it
        // to appear fully.
        advance(0.4);
        EXPECT_EQ(s->followButton()->alpha(), 1);
        const std::string path = c.startFollowing ? "friendships/destroy.json" : "friendships/create.json";
        if (c.answerCode > 0) {
            auto a = refusal(path, c.answerCode);
            // The delay keeps the refusal away long enough for the second click below to fall into
            // the running action.
            a.delayMs = 200;
            server->setNextAnswers(a);
        }
        // Forgets the set-up requests, so that the count below covers only what the clicks sent.
        server->clearRequests();
        click(*s->followButton());
        // The wished state shows at once; a second click meanwhile sends nothing.
        EXPECT_EQ(s->followButton()->followState(), c.startFollowing ? 2 : 1);
        EXPECT_TRUE(s->isProcessingFollowAction());
        if (c.startFollowing) {
            auto alert = sheetAlert();
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->defaultButtonTitle(), "Unfollow");
            EXPECT_EQ(alert->alternateButtonTitle(), "No");
            // The alert is moved into the call, so the test keeps no reference of its own while
            // the sheet closes.
            ASSERT_TRUE(windowinput::clickAlertButton(std::move(alert), c.answerCode < 0
                                                                            ? toolkit::Alert::AlternateReturn
                                                                            : toolkit::Alert::DefaultReturn));
        }
        // A declined sheet sends no request, so there is nothing to wait for and no second click
        // to try.
        if (c.answerCode >= 0) {
            click(*s->followButton());
            ASSERT_TRUE(servicetest::waitFor([&] { return !s->isProcessingFollowAction(); }));
            // Two clicks, one request: the second came while the first was still being processed.
            EXPECT_EQ(server->requestsTo(path).size(), 1u);
        }
        settle();
        EXPECT_FALSE(s->isProcessingFollowAction());
        EXPECT_EQ(s->followButton()->followState(), c.shownAfter);
        // The tool tip tells the opposite direction, whether this user follows the account, so it
        // does not change with the button's state.
        EXPECT_EQ(s->followButton()->toolTip(),
                  alice->screenName() +
                      (follows(alice->userID(), demo) ? " is following you" : " does not follow you"));
        // An answer left unused would otherwise be given to a request of the next case.
        server->clearAnswers();
    }
    (void)followedAtStart;
}

// Without a known relationship the button must not offer a choice: it keeps state 0, alpha 0 and
// an empty tool tip. An answer without a target counts as a failure even though the request itself
// succeeded.
TEST_F(KQUserViewControllerTest, AFailedOrTargetlessRelationshipLeavesTheButtonTransparent) {
    auto alice = userNamed("Alice_Chen");
    sandbox::Answer noTarget;
    noTarget.path = "friendships/show.json";
    noTarget.body = "{}";
    for (const auto &answer : {refusal("friendships/show.json", 10001), noTarget}) {
        server->setNextAnswers(answer);
        column->stack.clear();
        auto s = screenFor(alice);
        // Waits for the loading to end, not for success, because the success flag stays false in
        // both cases.
        ASSERT_TRUE(servicetest::waitFor([&] { return !s->loadingFollowStatus(); }));
        settle();
        EXPECT_FALSE(s->didLoadFollowStatus());
        EXPECT_EQ(s->followButton()->followState(), 0);
        EXPECT_EQ(s->followButton()->alpha(), 0);
        EXPECT_TRUE(s->followButton()->toolTip().isEmpty());
        server->clearAnswers();
    }
}

// The own user is recognised by name without regard to case, but the whole name must match:
// "pliro_demo2" only begins like the account's name and is somebody else.
TEST_F(KQUserViewControllerTest, TheOwnUserByNameInAnyCaseHasNoBottomBarAndFourAccountTabs) {
    auto s = KQUserViewController::initWithUsername(QStringLiteral("PLIRO_Demo"));
    s->setAccount(account);
    EXPECT_TRUE(s->isMe());
    auto other = KQUserViewController::initWithUsername(QStringLiteral("pliro_demo2"));
    other->setAccount(account);
    EXPECT_FALSE(other->isMe());
    column->show(s);
    compose();
    EXPECT_FALSE(s->bottomBar());
    // With no bottom bar the content gets everything but the 70 point header: 560 less 70 leaves
    // 490.
    EXPECT_EQ(s->subViewControllerRect(), Rect(0, 0, 360, 560 - 70));

    auto own = KQAccountUserViewController::initWithAccount(account);
    EXPECT_EQ(own->title(), "Profile");
    // Emptied so that the profile becomes the root of the column, which is what hides its back
    // arrow.
    column->stack.clear();
    column->show(own);
    compose();
    ASSERT_EQ(own->subViewControllers().size(), 4u);
    EXPECT_TRUE(std::dynamic_pointer_cast<KQStatusStreamViewController>(own->subViewControllers()[1]));
    auto favourites = std::dynamic_pointer_cast<KQStatusStreamViewController>(own->subViewControllers()[2]);
    ASSERT_TRUE(favourites);
    EXPECT_FALSE(favourites->enablesUnreadbar());
    EXPECT_EQ(own->imageNameForTab(1), "at.png");
    EXPECT_EQ(own->imageNameForTab(2), "startab.png");
    EXPECT_TRUE(own->backButton()->isHidden()); // the root of its column
    EXPECT_FALSE(own->tabBar()->isHidden());
    uitest::saveTestPicture(screenPicture());
}

// Also checks that a press which turns into a drag selects no tab and leaves the tab usable for
// the next click.
TEST_F(KQUserViewControllerTest, TabsLayOutInSinglePrecisionAndADraggedPressSelectsNothing) {
    for (int i = 0; i < 4; ++i) {
        // 250 divided by 4 is 62.5. The starts 0, 62.5, 125 and 187.5 are rounded to 0, 63, 125
        // and 188 and the width to 63, so the second tab ends at 126 and overlaps the third by one
        // point.
        const Rect f = KQUITabBar::itemFrame(i, 4, 250, 40);
        EXPECT_EQ(f.x(), std::vector<double>({0, 63, 125, 188})[size_t(i)]) << i;
        EXPECT_EQ(f.width(), 63) << i;
    }
    auto alice = userNamed("Alice_Chen");
    auto s = screenFor(alice);
    ASSERT_FALSE(s->tabBar()->isHidden());
    const auto &items = s->tabBar()->tabViews();
    // The tool tips read as English, not as their keys.
    EXPECT_EQ(items[0]->toolTip(), "Timeline");
    EXPECT_EQ(items[1]->toolTip(), "Followers");
    EXPECT_EQ(items[2]->toolTip(), "Following");
    EXPECT_EQ(items[3]->toolTip(), "Profile");
    // Dragged before release: nothing is selected, even released on the tab.
    const QPoint p = at(*items[3]);
    // Press, move and release are sent one by one because the move with the button held is what
    // makes this a drag. Two points are enough.
    QTest::mousePress(window->hostView(), Qt::LeftButton, {}, p);
    QMouseEvent move(QEvent::MouseMove, QPointF(p + QPoint(2, 0)), QPointF(p + QPoint(2, 0)), Qt::LeftButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(window->hostView(), &move);
    QTest::mouseRelease(window->hostView(), Qt::LeftButton, {}, p + QPoint(2, 0));
    EXPECT_EQ(s->tabBar()->selectedIndex(), 0);
    // The drag mark is cleared by the release; if it stayed, the plain click that follows would be
    // ignored too.
    EXPECT_FALSE(items[3]->didDrag());
    click(*items[3]);
    EXPECT_EQ(s->tabBar()->selectedIndex(), 3);
    EXPECT_TRUE(std::dynamic_pointer_cast<KQUserProfileViewController>(s->subViewController()));
    EXPECT_TRUE(s->subViewController()->view()->isDescendantOf(*s->view()));
    // Clicking the selected tab changes nothing.
    auto shown = s->subViewController();
    // Comparing the controller itself shows that the tab's screen was neither replaced nor built
    // anew.
    click(*items[3]);
    EXPECT_EQ(s->subViewController(), shown);
    click(*items[1]);
    EXPECT_TRUE(std::dynamic_pointer_cast<PMUserFollowersViewController>(s->subViewController()));
    // Switching tabs takes the old tab's view out of the hierarchy, even though this test still
    // holds its controller.
    EXPECT_FALSE(shown->view()->superview());
}

// The name follows a 24 point avatar and a 6 point gap, and the pair keeps at least 36 points from
// the left inset. The name is cut to stay 36 points clear of the right edge.
TEST_F(KQUserViewControllerTest, ALongNameIsCutAndNeverStartsLeftOfTheInset) {
    const double H = 70;
    for (double inset : {0.0, 24.0, 68.0}) {
        SCOPED_TRACE(inset);
        const Rect r = KQUserToolbarView::nameRectFor(foundation::Size(900, 17), 360, H, inset, 0);
        // With an inset of 24 the name starts at 24 + 36 + 24 + 6 = 90 and is 234 wide, so it ends
        // at 324, which is 360 less 36. Its y is 70 - 8.5 - 17 = 44.5.
        EXPECT_EQ(r.x(), inset + 36 + 24 + 6);
        EXPECT_EQ(r.width(), 360 - (inset + 36) - 36 - 24 - 6);
        EXPECT_EQ(r.y(), H - ((24 - 17) / 2.0 + 5) - 17);
        // A short name is centred with its avatar.
        const Rect shortName = KQUserToolbarView::nameRectFor(foundation::Size(60, 17), 360, H, inset, 0);
        // Avatar, gap and name take 24 + 6 + 60 = 90 points and would start at 135 when centred.
        // Even an inset of 68 only demands 104, so the name starts at 165 for all three insets.
        EXPECT_EQ(shortName.x(), std::max((360 - 90) / 2.0, inset + 36) + 30);
    }
    auto header = KQUserToolbarView::create(Rect(0, 0, 360, 70));
    header->setContentInsets(24, 0);
    header->setName(QString(80, QLatin1Char('W')));
    // The real header must agree with the computed rectangle: the avatar ends 6 points before the
    // name, and its y of 41 plus 24 leaves 5 points of the 70.
    EXPECT_EQ(header->avatar()->frame().x() + 24 + 6, header->nameRect().x());
    EXPECT_EQ(header->avatar()->frame().y() + 24, 70 - 5);
}

// The selected tab travels as the initial tab of the restored screen, and so it does in a copy.
// User and name come back from the archive, while the account has to be registered to be found
// again.
TEST_F(KQUserViewControllerTest, ArchivesKeepTheTabAndNeedTheAccount) {
    auto alice = userNamed("Alice_Chen");
    auto s = screenFor(alice);
    s->goTabIndex(3);
    registerAccount();
    const QByteArray data = foundation::KeyedArchiver::archivedData(s);
    auto back = foundation::KeyedUnarchiver::unarchive<KQUserViewController>(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->account(), account);
    EXPECT_EQ(back->username(), alice->screenName());
    ASSERT_TRUE(back->user());
    EXPECT_EQ(back->user()->userID(), alice->userID());
    EXPECT_EQ(back->initialTabIndex(), 3);
    // A copy opens on the selected tab.
    auto copy = std::dynamic_pointer_cast<KQUserViewController>(s->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->initialTabIndex(), 3);
    EXPECT_EQ(copy->account(), account);
    // Copying must keep the derived class, or the account's own profile would turn into an
    // ordinary user screen.
    auto ownCopy = KQAccountUserViewController::initWithAccount(account)->copy();
    EXPECT_TRUE(std::dynamic_pointer_cast<KQAccountUserViewController>(ownCopy));
    // Leaving stamps the cache time.
    s->viewWillDisappear(false);
    // Exact equality works because the tests step this clock by hand, so no time passes between
    // the call and the check.
    EXPECT_EQ(alice->cacheTime(), foundation::Clock::timeIntervalSinceReferenceDate());
    // The same bytes that gave a screen above now give nothing, because their account can no
    // longer be found.
    unregisterAccount();
    EXPECT_FALSE(foundation::KeyedUnarchiver::unarchiveObject(data));
}

// Covers a refused request and a name the service does not know. In both the screen stays as it
// was while loading: spinner on, tabs hidden, no content and no message to the user.
TEST_F(KQUserViewControllerTest, AUserThatCannotBeLoadedKeepsTheSpinnerTurningAndReportsNothing) {
    const struct {
        const char *name;
        bool refused; // else a user the service does not know
    } cases[] = {{"system error 10001", true}, {"no such user", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refused) server->setNextAnswers(refusal("users/show.json", 10001));
        // Taken before the screen exists, so the wait below notices the screen's own request even
        // on the second pass, when earlier ones are already recorded.
        const size_t asked = server->requestsTo("users/show.json").size();
        auto s = KQUserViewController::initWithUsername(c.refused ? QStringLiteral("Alice_Chen")
                                                                  : QStringLiteral("nobody_by_that_name"));
        s->setAccount(account);
        column->show(s);
        compose();
        ASSERT_TRUE(
            servicetest::waitFor([&] { return server->requestsTo("users/show.json").size() > asked; }));
        // A second ask, answered after the screen's own.
        if (c.refused) server->setNextAnswers(refusal("users/show.json", 10001));
        auto after = std::make_shared<servicetest::Delivery>();
        account->userWithUsername(s->username(), servicetest::recordingCallback(after));
        // That nothing happens cannot be waited for directly. The later ask serves as a marker:
        // once it is answered, the screen's earlier one has been too.
        ASSERT_TRUE(servicetest::waitFor([&] { return after->count() == 1; }));
        advance(1);
        compose();
        EXPECT_TRUE(s->spinner()->isAnimating());
        EXPECT_FALSE(s->spinner()->isHidden());
        EXPECT_TRUE(s->tabBar()->isHidden());
        EXPECT_FALSE(s->subViewController());
        QStringList shown;
        // Searches the whole window, since a message need not be placed inside the screen's own
        // view.
        collectToasts(*window->rootView(), shown);
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QStringLiteral(" | ")).toStdString();
        if (c.refused) uitest::saveTestPicture(screenPicture());
    }
}

// Shows the profile tab together with the follow bar for a picture, and checks that the web
// address is built from the configured host and the user's number, not the name.
TEST_F(KQUserViewControllerTest, AVerifiedUsersScreenWithItsFollowBarAndProfile) {
    auto alice = userNamed("Alice_Chen");
    auto s = screenFor(alice);
    s->setInitialTabIndex(3);
    ASSERT_TRUE(servicetest::waitFor([&] { return answered(*s); }));
    s->goTabIndex(3);
    // One second lets the follow button and the tab's content settle before the picture is taken.
    advance(1);
    EXPECT_EQ(s->title(), alice->screenName());
    EXPECT_EQ(s->webPageURL(), "http://" + foundation::ServiceSettings::current()->webHost() + "/" +
                                   QString::number(alice->userID()));
    uitest::saveTestPicture(screenPicture());
}

// Works the button by keyboard alone, then changes the same relationship from the options menu and
// expects the open screen to follow.
TEST_F(KQUserViewControllerTest, TabReachesTheFollowButtonSpaceAsksAndEscapeKeepsFollowing) {
    auto alice = userNamed("Alice_Chen");
    // Only a followed user brings up the sheet, so the relationship is made first if an earlier
    // state does not provide it.
    if (!follows(demo, alice->userID())) {
        auto delivery = std::make_shared<servicetest::Delivery>();
        account->authenticatedRequest(servicetest::recordingCallback(delivery))
            ->followUserID(alice->userID());
        ASSERT_TRUE(servicetest::waitFor([&] { return follows(demo, alice->userID()); }));
    }
    auto s = screenFor(alice);
    ASSERT_TRUE(servicetest::waitFor([&] { return answered(*s); }));
    settle();
    compose();
    auto button = s->followButton();
    ASSERT_EQ(button->followState(), 1);
    auto &host = windowHost();
    EXPECT_NE(host.firstResponder(), nullptr);
    // The number of views before the button is left open, but 12 presses are the limit, so a focus
    // chain that never reaches it fails the test and does not hang it.
    for (int i = 0; i < 12 && host.firstResponder() != button; ++i)
        windowinput::keyInto(*window, Qt::Key_Tab);
    ASSERT_EQ(host.firstResponder(), button) << "Tab reaches the follow button";
    savePicture(screenPicture(), QStringLiteral("follow-button-focused"));

    server->clearRequests();
    windowinput::keyInto(*window, Qt::Key_Space);
    auto alert = sheetAlert();
    ASSERT_TRUE(alert) << "Space presses the focused button";
    EXPECT_EQ(alert->defaultButtonTitle(), "Unfollow");
    // The sheet is a window of its own and gets the Escape key directly; keys sent to the main
    // window would not be aimed at it. The alert reference is dropped before it closes.
    auto sheet = window->attachedSheet();
    alert.reset();
    windowinput::keyInto(*sheet, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(window->attachedSheet());
    // Escape counts as declining: no request goes out, and the button returns to following after
    // having shown the wished state.
    EXPECT_TRUE(server->requestsTo("friendships/destroy.json").empty());
    EXPECT_EQ(button->followState(), 1);
    EXPECT_EQ(button->label(), "Following");

    // An unfollow from the user's options menu shows on the button at once.
    auto menu = std::make_shared<PMUserOptionsMenuController>();
    menu->setAccount(account);
    menu->setUser(alice);
    menu->reloadData();
    // The follow item has to be enabled before its action is run, and that takes an answer from
    // the server.
    ASSERT_TRUE(servicetest::waitFor([&] { return menu->followItem() && menu->followItem()->enabled(); }));
    menu->followItem()->chosenBlock()(*menu, menu->followItem());
    ASSERT_TRUE(servicetest::waitFor([&] { return !alice->following(); })); // the menu's answer
    EXPECT_FALSE(follows(demo, alice->userID()));
    // No click and no new load came between: the button changed along with the user object's
    // following flag.
    EXPECT_EQ(button->followState(), 2);
    EXPECT_EQ(button->label(), "Follow");
}
