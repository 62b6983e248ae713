/*
 * Drives the application delegate through fixture accounts, a controllable clock and recording
 * backends, then checks what reached the windows, the badge, the user defaults and the sandbox
 * server. Most tests go through the ShellLive fixture: they add accounts first, because the main
 * window needs one, set the delegate's root or panel where the case calls for it, then call the
 * delegate directly. The main window, its root view controller and the scheme manager come up in a
 * fixed order, and several tests pin that order. Shared objects such as the badge, the
 * notification center and the defaults outlive one step, so tests reset what they depend on.
 */
#include "ShellTestSupport.h"

#include "DocumentController.h"
#include "ImageCache.h"
#include "KQComposeWindow.h"
#include "KQLargeImageCache.h"
#include "KQNotificationManager.h"
#include "KQWebImageManager.h"
#include "KeyedArchiver.h"
#include "LauncherBadge.h"
#include "PMComposition.h"
#include "PliroUserNotificationCenter.h"
#include "RecordingLauncherBadgeBackend.h"
#include "RecordingNotificationBackend.h"
#include "UserNotification.h"
#include "UserNotificationCenter.h"
#include "Window.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace {

using namespace shelltest;
using foundation::Rect;

// --- status item state and badge -------------------------------------------------------

TEST_F(ShellLive, StatusItemStateFollowsTheFreshFlags) {
    auto first = addAccount(uid);
    auto second = addAccount(server.userId("Alice_Chen"));
    auto badge = std::make_shared<desktop::RecordingLauncherBadgeBackend>();
    // Replaces the process-wide badge so that updates land in the recorder. The last line of the
    // test takes it out again.
    desktop::LauncherBadge::setShared(std::make_shared<desktop::LauncherBadge>(badge, "pliro"));
    struct Case {
        const char *name;
        // Runs after both accounts are back to zero counts and default options, so a case sets
        // only what differs.
        std::function<void()> arrange;
        int state;
    };
    // State 2 stands for fresh comments and 1 for statuses alone. Bit 6 of the options decides
    // whether comments may light the item by themselves: with it off, a lone comment gives 0, but
    // once statuses on the first account light the item, the same comment still raises the state
    // to 2.
    const Case cases[] = {
        {"nothing fresh", [] {}, 0},
        {"new statuses only", [&] { first->setNewStatusesCount(3); }, 1},
        {"a comment on the second account", [&] { second->setNewCommentsCount(1); }, 2},
        {"comments without their menu-bar bit, statuses with theirs",
         [&] {
             first->setNewStatusesCount(2);
             second->setNewCommentsCount(1);
             second->setNotificationOptions(second->notificationOptions() & ~(int64_t(1) << 6));
         },
         2},
        {"only comments, their menu-bar bit off",
         [&] {
             second->setNewCommentsCount(1);
             second->setNotificationOptions(second->notificationOptions() & ~(int64_t(1) << 6));
         },
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share both accounts, so counts and the cleared option bit would otherwise leak
        // from one row into the next.
        for (const auto &a : {first, second}) {
            a->setNewStatusesCount(0);
            a->setNewCommentsCount(0);
            a->setNotificationOptions(PliroAccount::kDefaultNotificationOptions);
        }
        c.arrange();
        delegate->updateNotifications();
        EXPECT_EQ(KQNotificationManager::sharedNotificationManager().statusItemState(), c.state);
        // Stops here on an empty list, since back() on an empty container is undefined.
        ASSERT_FALSE(badge->updates().empty());
        // Compares with the count the model reports rather than a fixed number, so the badge is
        // tied to the same source in every row.
        EXPECT_EQ(badge->updates().back().count, Pliro::sharedPliro()->unreadCountForDockBadge());
    }
    desktop::LauncherBadge::setShared(nullptr);
}

// --- the main window -----------------------------------------------------------------------

TEST_F(ShellLive, MainWindowNeedsAnAccountAndIsMadeOnce) {
    // With no account the call makes no window, and the scheme manager stays inactive as well.
    delegate->showMainWindow();
    EXPECT_FALSE(delegate->window());
    EXPECT_FALSE(PMSchemeManager::sharedManager().isActivated());

    addAccount(uid);
    delegate->showMainWindow();
    auto window = delegate->window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(PMSchemeManager::sharedManager().isActivated());
    EXPECT_EQ(window->styleMask(), PliroMac2Window::windowMask());
    EXPECT_EQ(window->minSize(), foundation::Size(310, 380));
    EXPECT_EQ(window->maxSize(), foundation::Size(610, 2000));
    EXPECT_TRUE(window->isMovableByWindowBackground());
    EXPECT_FALSE(delegate->rootViewController()); // none until the side bar exists

    // Closing only hides it; the next show brings the same window back.
    window->performClose();
    EXPECT_FALSE(window->isVisible());
    delegate->toggleMainWindow();
    // Pointer equality shows that closing kept the window object and that toggling did not build a
    // second one.
    EXPECT_EQ(delegate->window(), window);
    EXPECT_TRUE(window->isVisible());
    delegate->toggleMainWindow();
    EXPECT_FALSE(window->isVisible());

    // Renders the view into an image while the window is hidden, so the check needs no screen
    // contents. The saved picture is only for looking at; no expectation reads it.
    const QImage shot = window->hostView()->renderImage();
    QDir().mkpath(QDir::currentPath() + "/shell-screens");
    shot.save(QDir::currentPath() + "/shell-screens/main-window-empty.png");
    // The strip on the left, the grey column area beside it.
    EXPECT_EQ(shot.pixelColor(200, shot.height() / 2), QColor(245, 245, 245));
    // Both samples are taken at half height: x = 200 falls in the column area and x = 20 in the
    // dark strip.
    EXPECT_LT(shot.pixelColor(20, shot.height() / 2).lightness(), 120);
}

// A root view controller whose first appearance asks for the main window again.
class ReentrantRoot : public TestRoot {
public:
    // Records whether URL handling is already active, then re-enters showMainWindow while the
    // outer call is still running.
    void viewDidAppear(bool animated) override {
        TestRoot::viewDidAppear(animated);
        activatedDuringCreation = PMSchemeManager::sharedManager().isActivated();
        PliroForMacAppDelegate::currentDelegate()->showMainWindow();
    }
    // Starts as true so that the test fails if viewDidAppear never runs; only a real appearance
    // before activation turns it false.
    bool activatedDuringCreation = true;
};

// Covers two things at once: the nested showMainWindow must not cause a second appearance, and
// activation of the scheme manager must come after the first one.
TEST_F(ShellLive, ShowingTheMainWindowDuringItsCreationReturnsAtOnce) {
    addAccount(uid);
    auto root = std::make_shared<ReentrantRoot>();
    delegate->root = root;
    std::vector<QString> dispatched;
    PMSchemeManager::sharedManager().registerURI(
        "user",
        [&](const QUrl &url, const PMSchemeManager::Query &) { dispatched.push_back(url.toString()); });
    // The URL arrives before there is a window. The count of one after showMainWindow means it was
    // neither lost nor handled twice, even with the nested call.
    delegate->handleURLScheme("pliromac://user?name=a");
    delegate->showMainWindow();
    EXPECT_EQ(root->appearances, 1);
    EXPECT_FALSE(root->activatedDuringCreation);
    EXPECT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(delegate->rootViewController(), root);
}

TEST(PliroMac2WindowFrames, TextFormAndPlacement) {
    // The text form is origin then size, as {{x, y}, {width, height}}, with fractions kept and
    // negative origins allowed.
    EXPECT_EQ(PliroMac2Window::stringFromRect(Rect(135, 77.5, 380, 645)), "{{135, 77.5}, {380, 645}}");
    EXPECT_EQ(PliroMac2Window::rectFromString("{{-10, 20}, {300.5, 400}}"), Rect(-10, 20, 300.5, 400));
    // Covers empty text, a missing number, a letter in place of a number, a zero width and
    // trailing text. A rejected string yields an empty result rather than a zero rectangle.
    for (const char *bad : {"", "{{1, 2}, {3}}", "{{a, 2}, {3, 4}}", "{{1, 2}, {0, 4}}", "{{1,2},{3,4}} x"})
        EXPECT_FALSE(PliroMac2Window::rectFromString(bad)) << bad;

    // The y axis points up, so the main screen's top edge is at 800. The second screen spans x
    // from 1000 to 1800 and y from 100 to 700.
    const Rect main(0, 0, 1000, 800);
    const Rect right(1000, 100, 800, 600);
    struct Case {
        const char *name;
        Rect saved;
        Rect placed;
    };
    // A frame is shifted, never resized. Past the right edge, 800 + 380 = 1180 exceeds 1000, so x
    // becomes 1000 - 380 = 620; the frame covers 200 of the main screen and 180 of the second and
    // stays on the main one. When it is too tall, the top is kept: 800 - 900 = -100. On the second
    // screen x is 1800 - 380 = 1420 and y is 700 - 400 = 300. A frame that touches no screen is
    // clamped to the main one, giving 620 and 200.
    const Case cases[] = {
        {"inside", Rect(100, 100, 380, 600), Rect(100, 100, 380, 600)},
        {"past the right edge", Rect(800, 100, 380, 600), Rect(620, 100, 380, 600)},
        {"wider than the screen: the left edge wins", Rect(-50, 0, 1200, 600), Rect(0, 0, 1200, 600)},
        {"below the bottom", Rect(100, -40, 380, 600), Rect(100, 0, 380, 600)},
        {"taller than the screen: the top edge wins", Rect(100, 0, 380, 900), Rect(100, -100, 380, 900)},
        {"on the second screen", Rect(1500, 450, 380, 400), Rect(1420, 300, 380, 400)},
        {"on a removed display", Rect(5000, 5000, 380, 600), Rect(620, 200, 380, 600)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PliroMac2Window::frameMovedOnScreen(c.saved, {main, right}, main), c.placed);
    }
}

TEST_F(ShellLive, TerminationSavesColumnsAndTheFrameUnlessFullScreen) {
    addAccount(uid);
    auto root = std::make_shared<TestRoot>();
    delegate->root = root;
    delegate->showMainWindow();
    auto window = delegate->window();
    auto &defaults = foundation::UserDefaults::standard();

    // The default frame leaves nothing behind.
    window->setFrame(PliroMac2Window::defaultFrame());
    delegate->saveState();
    EXPECT_FALSE(defaults.contains(PliroMac2Window::kFrameAutoSaveKey));

    const Rect moved(200, 90, 400, 500);
    window->setFrame(moved);
    // saveState stores the root's columns as well as the frame, so this is the second column save
    // counted further down.
    delegate->saveState();
    EXPECT_EQ(PliroMac2Window::rectFromString(defaults.stringForKey(PliroMac2Window::kFrameAutoSaveKey)),
              moved);
    // The next launch would start from this value, so the stored text has to survive the way back
    // to a rectangle.
    EXPECT_EQ(PliroMac2Window::initialFrame(), moved);

    // Clears the frame saved above; otherwise the later check could not tell an old value from one
    // written in full screen.
    defaults.removeObject(PliroMac2Window::kFrameAutoSaveKey);
    window->toggleFullScreen();
    ASSERT_TRUE(window->isFullScreen());
    int announced = 0;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        PliroApplicationWillTerminateNotification, nullptr, [&](const foundation::Notification &) {
            // Two saves so far, both from the saveState calls above. Seeing 2 here and 3 at the
            // end places the termination save after the announcement.
            EXPECT_EQ(root->columnSaves, 2); // announced before the columns are saved
            ++announced;
        });
    delegate->applicationWillTerminate();
    // The second call must neither announce again nor save the columns again, which would make the
    // counts 2 and 4.
    delegate->applicationWillTerminate(); // once
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(root->columnSaves, 3);
    // Full screen leaves the key absent, so a screen-sized frame is not restored as the ordinary
    // one.
    EXPECT_FALSE(defaults.contains(PliroMac2Window::kFrameAutoSaveKey));
    window->toggleFullScreen();
}

// --- token sheets ------------------------------------------------------------------------

class TestPanel : public PMTokenRefreshSheet {
public:
    TestPanel() : sheet(toolkit::Window::create(Rect(0, 0, 300, 160), toolkit::Window::Titled)) {}
    void setAccount(const std::shared_ptr<PliroAccount> &account) override { accounts.push_back(account); }
    std::shared_ptr<toolkit::Window> sheetWindow() override { return sheet; }
    std::shared_ptr<toolkit::Window> sheet;
    std::vector<std::shared_ptr<PliroAccount>> accounts;
};

TEST_F(ShellLive, TokenSheetsFollowOneAnother) {
    auto panel = std::make_shared<TestPanel>();
    delegate->panel = panel;
    auto first = addAccount(uid);
    auto second = addAccount(server.userId("Alice_Chen"));
    // Both accounts expire before any sheet is up, so the test can watch the delegate work through
    // them one at a time, in the order they were added.
    first->setTokenExpired(true);
    second->setTokenExpired(true);

    // Without a main window nothing shows.
    delegate->tokenExpiredNotification();
    EXPECT_TRUE(panel->accounts.empty());

    delegate->showMainWindow();
    auto window = delegate->window();
    delegate->tokenExpiredNotification();
    ASSERT_EQ(panel->accounts.size(), 1u);
    EXPECT_EQ(panel->accounts[0], first);
    EXPECT_TRUE(delegate->showingTokenExpireSheet());
    EXPECT_EQ(window->attachedSheet(), panel->sheet);
    EXPECT_TRUE(window->presentingSheet());
    // Window actions and further expiries wait while it shows.
    window->performClose();
    // The close request is ignored while a sheet is attached, so the window is still there for the
    // user to answer.
    EXPECT_TRUE(window->isVisible());
    delegate->tokenExpiredNotification();
    EXPECT_EQ(panel->accounts.size(), 1u);

    // Cleared before the sheet ends, so that second is the only expired account left when the
    // delegate looks for the next one.
    first->setTokenExpired(false); // signed in again
    window->endSheet(panel->sheet, PMTokenRefreshSheet::kSignedIn);
    EXPECT_FALSE(delegate->showingTokenExpireSheet());
    // The next sheet waits half a second after the previous one ended: nothing at 0.49, and the
    // second account at 0.50.
    clock->advance(0.49);
    EXPECT_EQ(panel->accounts.size(), 1u);
    clock->advance(0.01);
    ASSERT_EQ(panel->accounts.size(), 2u);
    EXPECT_EQ(panel->accounts[1], second);

    // Removing the account with one left does not end the program.
    Pliro::sharedPliro()->removeAccount(second);
    // The sheet's return code tells the delegate that an account was removed. It then checks how
    // many remain, so the removal has to come first.
    window->endSheet(panel->sheet, PMTokenRefreshSheet::kRemovedAccount);
    EXPECT_EQ(app->terminates, 0);
    clock->advance(0.5);
    // The remaining account has a valid token, so the half second passes without a third sheet.
    EXPECT_EQ(panel->accounts.size(), 2u);

    // The last one: the program ends.
    first->setTokenExpired(true);
    delegate->tokenExpiredNotification();
    ASSERT_EQ(panel->accounts.size(), 3u);
    Pliro::sharedPliro()->removeAccount(first);
    window->endSheet(panel->sheet, PMTokenRefreshSheet::kRemovedAccount);
    // Same return code as before, but now no account is left, and that is what turns it into a
    // termination.
    EXPECT_EQ(app->terminates, 1);
}

// The delegate has no panel here. The token is still marked as expired, but the notification must
// not leave the delegate believing that a sheet is up, which would hold back later ones.
TEST_F(ShellLive, ExpiredTokensShowNoSheetWithoutAPanel) {
    auto account = addAccount(uid);
    delegate->showMainWindow();
    delegate->expireCurrentAccount();
    EXPECT_TRUE(account->tokenExpired());
    delegate->tokenExpiredNotification();
    EXPECT_FALSE(delegate->showingTokenExpireSheet());
    EXPECT_FALSE(delegate->window()->attachedSheet());
}

TEST_F(ShellLive, TheSheetPositionerHonoursTheSheetsRectangle) {
    addAccount(uid);
    delegate->showMainWindow();
    auto window = delegate->window();
    window->setFrame(Rect(100, 100, 400, 600));
    auto sheet = toolkit::Window::create(Rect(0, 0, 200, 100), toolkit::Window::Titled);
    // A rectangle of zero height, 300 up from the bottom of the host view, gives the line from
    // which the sheet hangs.
    sheet->setAttachment(toolkit::kWindowSheetPositionRect,
                         foundation::Box<Rect>::make(Rect(0, 300, 400, 0)));
    window->beginSheet(sheet);
    const Rect f = sheet->frame();
    const foundation::Point origin = window->hostView()->originOnScreen();
    // The sheet's top sits on that line. Its origin is the bottom edge, so the height is
    // subtracted from the host view's screen origin plus 300.
    EXPECT_EQ(f.origin.y, origin.y + 300 - f.height());
    window->endSheet(sheet);
}

// A relaunch ends the sheets of every window, not only the main window's.
TEST_F(ShellLive, EndingAllSheetsReachesEveryWindow) {
    addAccount(uid);
    delegate->showMainWindow();
    auto other = toolkit::Window::create(Rect(500, 100, 300, 300));
    other->orderFront();
    std::vector<int> ended;
    auto mainSheet = toolkit::Window::create(Rect(0, 0, 200, 100), toolkit::Window::Titled);
    auto otherSheet = toolkit::Window::create(Rect(0, 0, 200, 100), toolkit::Window::Titled);
    delegate->window()->beginSheet(mainSheet, [&](int) { ended.push_back(1); });
    other->beginSheet(otherSheet, [&](int) { ended.push_back(2); });
    // A plain Qt dialog is a third kind of sheet, one that no toolkit window knows about. The
    // owner on the stack deletes the alert as its child.
    QWidget alertOwner;
    alertOwner.show();
    auto *alert = new QMessageBox(&alertOwner);
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
    PliroForMacAppDelegate::endAllSheets();
    // Windows may be visited in any order; sorting keeps the check to which sheets ended, and that
    // each ended once.
    std::sort(ended.begin(), ended.end());
    EXPECT_EQ(ended, (std::vector<int>{1, 2}));
    EXPECT_FALSE(delegate->window()->attachedSheet());
    EXPECT_FALSE(other->attachedSheet());
    EXPECT_FALSE(alert->isVisible());
    other->close();
}

TEST_F(ShellLive, RemovingTheLastAccountRelaunches) {
    auto first = addAccount(uid);
    auto second = addAccount(server.userId("Alice_Chen"));
    Pliro::sharedPliro()->removeAccount(second);
    // The delegate is told after the account has gone, so it counts those that remain: one left
    // means no relaunch, none left means one.
    delegate->accountSetChanged();
    EXPECT_EQ(app->relaunches, 0);
    Pliro::sharedPliro()->removeAccount(first);
    delegate->accountSetChanged();
    EXPECT_EQ(app->relaunches, 1);
}

// --- activation of desktop notifications -----------------------------------------------------

class Activation : public ShellLive {
protected:
    void SetUp() override {
        ShellLive::SetUp();
        backend = std::make_shared<desktop::RecordingNotificationBackend>();
        desktop::UserNotificationCenter::setDefaultCenter(desktop::UserNotificationCenter::create(backend));
    }
    void TearDown() override {
        // Undone in reverse order of SetUp: the center goes first, while the base fixture is still
        // in place.
        desktop::UserNotificationCenter::setDefaultCenter(nullptr);
        ShellLive::TearDown();
    }
    // Passing no item type leaves the key out of the user info altogether, which is how the
    // delegate tells the program's own notifications from routed ones.
    std::shared_ptr<desktop::UserNotification> notification(desktop::UserNotification::ActivationType type,
                                                            std::optional<int> itemType) {
        auto n = std::make_shared<desktop::UserNotification>();
        QVariantMap info{{PliroUserNotificationUserInfoItemIDKey, quint64(77)}};
        if (itemType) info.insert(PliroUserNotificationUserInfoItemTypeKey, *itemType);
        n->setUserInfo(info);
        n->setActivationType(type);
        return n;
    }
    // Builds the user info the delegate reads and calls its handler directly, without posting.
    // With a null account the key is absent, and the delegate has to fall back to the root's
    // selected account.
    void activate(const std::shared_ptr<desktop::UserNotification> &n,
                  const std::shared_ptr<PliroAccount> &account) {
        QVariantMap info{
            {PliroUserNotificationCenterUserInfoNSUserNotificationKey, foundation::toVariant(n)}};
        if (account)
            info.insert(PliroUserNotificationCenterUserInfoAccountKey, foundation::toVariant(account));
        delegate->userNotificationActivatedNotification(
            {PliroUserNotificationCenterActivatedNotificationNotification, nullptr, info});
    }
    std::shared_ptr<desktop::RecordingNotificationBackend> backend;
};

TEST_F(Activation, TypesRouteAndEveryNotificationIsRemoved) {
    using T = desktop::UserNotification::ActivationType;
    // No replies here, whatever a launch earlier in this process said.
    PliroUserNotificationCenter::setDirectReplyAvailable(false);
    auto account = addAccount(uid);
    auto root = std::make_shared<TestRoot>();
    root->selected = account;
    delegate->root = root;
    delegate->showMainWindow();
    struct Case {
        const char *name;
        T type;
        std::optional<int> itemType;
        // Whether the root view controller receives the activation. Withdrawal is expected in
        // every row, routed or not.
        bool routed;
    };
    const Case cases[] = {
        {"contents clicked", T::ContentsClicked, 1, true},
        {"action button", T::ActionButtonClicked, 4, true},
        {"replied, where no replies are taken", T::Replied, 3, false},
        {"none", T::None, 0, false},
        {"our own notification, no item type", T::ContentsClicked, std::nullopt, false},
    };
    // The item type passed is 1, so a result of 3 can only come from the activation type.
    EXPECT_EQ(PliroForMacAppDelegate::activationTypeOf(*notification(T::Replied, 1)), 3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        root->activations.clear();
        // The recorder keeps adding up across rows, so each row compares against the count from
        // just before it.
        const size_t removed = backend->withdrawn().size();
        auto n = notification(c.type, c.itemType);
        activate(n, nullptr);
        EXPECT_EQ(root->activations.size(), c.routed ? 1u : 0u);
        if (c.routed) {
            // Reading the optional is valid here because every routed row carries an item type.
            EXPECT_EQ(root->activations[0].itemType, *c.itemType);
            EXPECT_EQ(root->activations[0].account, account); // the selected one
            EXPECT_EQ(
                root->activations[0].userInfo.value(PliroUserNotificationUserInfoItemIDKey).toULongLong(),
                77u);
        }
        ASSERT_EQ(backend->withdrawn().size(), removed + 1);
        EXPECT_EQ(backend->withdrawn().back(), n);
    }
    // Without a notification nothing happens.
    const size_t removed = backend->withdrawn().size();
    // Empty user info names no notification, so there is nothing to withdraw or route.
    delegate->userNotificationActivatedNotification(
        {PliroUserNotificationCenterActivatedNotificationNotification, nullptr, {}});
    EXPECT_EQ(backend->withdrawn().size(), removed);
}

TEST_F(Activation, WithoutAMainWindowItWaitsOrGoes) {
    using T = desktop::UserNotification::ActivationType;
    // No account: dropped, no window.
    activate(notification(T::ContentsClicked, 2), nullptr);
    EXPECT_EQ(delegate->pendingActivationCount(), 0u);
    EXPECT_FALSE(delegate->window());
    // Dropping the activation does not leave the notification on the desktop; it is withdrawn all
    // the same.
    EXPECT_EQ(backend->withdrawn().size(), 1u);

    // With an account: the main window comes and its root view controller takes it.
    auto account = addAccount(uid);
    auto root = std::make_shared<TestRoot>();
    delegate->root = root;
    // The activation itself creates the main window. By the time the call returns, the root has
    // taken the item and nothing is left pending.
    activate(notification(T::ContentsClicked, 2), account);
    ASSERT_TRUE(delegate->window());
    ASSERT_EQ(root->activations.size(), 1u);
    EXPECT_EQ(root->activations[0].account, account);
    EXPECT_EQ(delegate->pendingActivationCount(), 0u);
}

// No root is set, so the window appears but has nobody to hand the activations to. They are
// queued, while their notifications are withdrawn at once.
TEST_F(Activation, HeldWhileTheMainWindowHasNoRootViewController) {
    using T = desktop::UserNotification::ActivationType;
    addAccount(uid);
    activate(notification(T::ContentsClicked, 1), nullptr);
    activate(notification(T::ActionButtonClicked, 3), nullptr);
    EXPECT_TRUE(delegate->window());
    EXPECT_EQ(delegate->pendingActivationCount(), 2u);
    EXPECT_EQ(backend->withdrawn().size(), 2u);
}

// --- cache trimming --------------------------------------------------------------------------

TEST_F(ShellLive, CacheTrimmingRunsOncePerDay) {
    auto &defaults = foundation::UserDefaults::standard();
    // A missing key means never trimmed, so the first run below is due whatever earlier tests
    // stored.
    defaults.removeObject(PliroForMacAppDelegate::kDiskImageLastCleanKey);
    const QString stale = KQWebImageManager::sharedManager()->imageCache()->diskCachePath() + "/stale";
    // Kept as a lambda returning void because ASSERT_TRUE needs that. A failed assertion leaves
    // only this lambda, not the test.
    const auto plantStale = [&] {
        QDir().mkpath(QFileInfo(stale).path());
        QFile f(stale);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        // Written out before the time is set; buffered data flushed on closing would move the
        // modification time back to the present.
        f.flush();
        f.setFileTime(QDateTime::fromSecsSinceEpoch(1000), QFileDevice::FileModificationTime);
    };
    // Returns true if a trim removed the planted file. Draining the queue first lets queued work
    // finish before the file is looked for.
    const auto run = [&] {
        plantStale();
        delegate->cleanUpCache();
        foundation::dispatch::drainForTests();
        return !QFile::exists(stale);
    };
    const double start = foundation::Clock::timeIntervalSinceReferenceDate();
    EXPECT_TRUE(run()); // never trimmed
    // The stored time is the moment of the run by the test clock, which the following steps
    // measure from.
    EXPECT_EQ(defaults.doubleForKey(PliroForMacAppDelegate::kDiskImageLastCleanKey), start);
    clock->advance(3600);
    EXPECT_FALSE(run());
    clock->advance(86400 - 3600); // exactly a day: not earlier than now − 86400
    EXPECT_FALSE(run());
    // Now 86401 seconds after the first run, so its time is earlier than now - 86400. This also
    // shows that skipped runs leave the stored time alone: had the run at 3600 been recorded, only
    // 82801 seconds would have passed.
    clock->advance(1);
    EXPECT_TRUE(run());
    // A time in the future counts as due.
    defaults.setDouble(foundation::Clock::timeIntervalSinceReferenceDate() + 5000,
                       PliroForMacAppDelegate::kDiskImageLastCleanKey);
    // Without this rule, a clock that was once set ahead would hold back trimming until the stored
    // time was a day old.
    EXPECT_TRUE(run());
    // Only matters if an expectation above failed and left the file in the cache.
    QFile::remove(stale);
}

TEST_F(ShellLive, QuickRepliesGoOutWithoutAWindowShowing) {
    auto account = addAccount(uid);
    account->setSuperpowerToken(servicetest::q(server.issueToken(uid, true)));
    uint64_t commentID = 0, statusID = 0, writerID = 0;
    // Takes the IDs from the sandbox's own data: the first undeleted comment by someone else with
    // its status, and the first other user for whom follows holds. Zero means not found yet, which
    // the assertion below relies on.
    server.inspect([&](const sandbox::Store &st) {
        for (const auto &[id, c] : st.comments)
            if (!commentID && c.userId != uid && !c.deleted) {
                commentID = id;
                statusID = c.statusId;
            }
        for (const auto &[id, u] : st.users)
            if (!writerID && id != uid && st.follows(id, uid)) writerID = id;
    });
    ASSERT_TRUE(commentID && writerID);
    auto writer = std::make_shared<PliroUser>();
    writer->setUserID(writerID);
    // Only the user ID is filled in, since the direct message needs nothing else from the archived
    // writer.
    const QByteArray writerData = foundation::KeyedArchiver::archivedData(writer);

    struct Case {
        const char *name;
        int64_t type;
        std::string path;
        std::vector<std::pair<std::string, std::string>> fields;
    };
    // The same arguments are passed in every row, and the type decides which are used: a comment
    // reply sends both status and comment IDs, a mention only the status ID, and a direct message
    // neither, taking uid from the archived writer.
    const Case cases[] = {
        {"comment",
         PliroUserNotificationCenter::Comment,
         "comments/reply.json",
         {{"id", std::to_string(statusID)}, {"cid", std::to_string(commentID)}, {"comment", "thanks"}}},
        {"status mention",
         PliroUserNotificationCenter::StatusMention,
         "comments/create.json",
         {{"id", std::to_string(statusID)}, {"comment", "thanks"}}},
        {"direct message",
         PliroUserNotificationCenter::DirectMessage,
         "direct_messages/new.json",
         {{"uid", std::to_string(writerID)}, {"text", "thanks"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the first request found for the path belong to this row.
        server.clearRequests();
        delegate->userRepliedNotificationWithContent(QStringLiteral("thanks"), c.type, statusID, commentID,
                                                     writerData, account);
        const auto windows = KQComposeWindow::composeWindows();
        // Exactly one window also proves that the previous row's composition has gone.
        ASSERT_EQ(windows.size(), 1u);
        // The compose window does exist, but fully transparent, so the reply is sent through the
        // usual composition without anything to see.
        EXPECT_DOUBLE_EQ(windows[0]->alphaValue(), 0.0);
        ASSERT_TRUE(servicetest::waitFor([&] { return !server.requestsTo(c.path).empty(); }));
        const auto request = server.requestsTo(c.path)[0];
        for (const auto &[key, value] : c.fields)
            EXPECT_EQ(request.formValue(key).value_or("<none>"), value) << key;
        // Sent: the composition closes, its window with it.
        ASSERT_TRUE(servicetest::waitFor([&] {
            // The closing work runs through the dispatch queue, so the wait has to keep draining
            // it; the request reaching the server does not yet mean that the document is closed.
            foundation::dispatch::drainForTests(1);
            return toolkit::DocumentController::sharedDocumentController().documents().empty();
        }));
        EXPECT_FALSE(windows[0]->isVisible());
    }
}

} // namespace
