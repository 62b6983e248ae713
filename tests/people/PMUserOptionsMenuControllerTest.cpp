/*
 * Checks the user options menu from its lines to the effect of each choice on the user object, the
 * account, the test server and the toasts. Building a menu with reloadData also asks the server
 * for the relationship, so a fresh menu starts with the checking title and is filled in once the
 * answer arrives; tests that need the follow line wait for that first. Choices are made either
 * through an open menu or by calling an item's block directly. Filters and toasts depend on time,
 * which the tests move by hand.
 */
#include "PMUserOptionsMenuController.h"

#include "PeopleTestSupport.h"
#include "ProfileLinkRecorder.h"

#include "Event.h"
#include "PMComposeViewAdditions.h"
#include "PliroStatusUserFilter.h"
#include "PliroStatusUserHighlighter.h"

#include <QDesktopServices>

using namespace peopletest;
using foundation::Rect;

namespace {

// This title doubles as the mark of a menu still waiting for its answer, see answered().
const QString kChecking = QStringLiteral("Checking Follow Status...");
const QString kFailed = QStringLiteral("Failed Check Follow Status");
const QString kMute = QStringLiteral("Mute");
const QString kHighlight = QStringLiteral("Highlight new statuses from this user");

class PMUserOptionsMenuControllerTest : public PeopleTest {
protected:
    // Returns a menu whose relationship request has only just been started. reloadData comes last
    // because it builds the lines from the account, user and target set before it. A caller
    // interested in the follow line must wait for answered() first.
    std::shared_ptr<PMUserOptionsMenuController> menuFor(const std::shared_ptr<PliroUser> &user,
                                                         const std::shared_ptr<toolkit::View> &target) {
        auto c = std::make_shared<PMUserOptionsMenuController>();
        c->setAccount(account);
        c->setUser(user);
        c->setTargetView(target);
        c->reloadData();
        return c;
    }
    // A refusal counts as an answer too, because its title also differs from the checking one.
    static bool answered(const PMUserOptionsMenuController &c) { return c.title() != kChecking; }
    QString profileLine() const {
        return QStringLiteral("Open Profile on ") + foundation::ServiceSettings::current()->webHost();
    }
    // Runs the item's block without opening a menu. A missing, disabled or blockless item fails
    // here, but ASSERT only leaves this helper, so the calling test carries on.
    static void chooseItem(PMUserOptionsMenuController &c, const PUIActionItemRef &item) {
        ASSERT_TRUE(item && item->enabled() && item->chosenBlock());
        item->chosenBlock()(c, item);
    }
    // Gives the first item with exactly this title, or null, which chooseItem reports as a
    // failure.
    PUIActionItemRef itemTitled(const PMUserOptionsMenuController &c, const QString &title) {
        for (const auto &item : c.actionItems())
            if (item->title() == title) return item;
        return nullptr;
    }
};

} // namespace

TEST_F(PMUserOptionsMenuControllerTest, LinesForEachKindOfUserBeforeTheRelationshipAnswers) {
    auto other = seededUser(true);
    struct Case {
        const char *name;
        // A function rather than a ready user, so that changes to the account are made after the
        // loop has reset it.
        std::function<std::shared_ptr<PliroUser>()> arrange;
        bool withAccount;
        QStringList expected;
    };
    // The line reads Follow even for a user the account already follows, since nothing is known
    // before the answer.
    const QStringList plain{kChecking, "--", kMute, kHighlight, "Follow", "--", profileLine()};
    const std::vector<Case> cases = {
        {"the account's own user, another object of it",
         [&] {
             auto me = std::make_shared<PliroUser>();
             // Only the values match the account's user, not the object, so the menu cannot tell
             // its own user by comparing pointers.
             me->setUserID(demo);
             me->setScreenName(QStringLiteral("pliro_demo"));
             return me;
         },
         true,
         {"@pliro_demo is your self", "--", profileLine()}},
        {"another user, ordinary token only", [&] { return other; }, true, plain},
        {"another user, privileged token",
         [&] {
             givePrivilegedToken();
             return other;
         },
         true,
         {kChecking, "--", kMute, kHighlight, "Follow", "Direct Message", "--", profileLine()}},
        {"privileged token the service refused",
         [&] {
             givePrivilegedToken();
             // The token is still there but marked as expired, which is enough to take the Direct
             // Message line away.
             account->setSuperpowerTokenExpired(true);
             return other;
         },
         true, plain},
        {"muted and highlighted",
         [&] {
             account->addFilterWithUser(other, 0);
             account->addHighlighterWithUser(other, 3600);
             return other;
         },
         true,
         {kChecking, "--", "Unmute", "Disable highlight for this user", "Follow", "--", profileLine()}},
        {"no account", [&] { return other; }, false, {profileLine()}},
        {"no user", [] { return std::shared_ptr<PliroUser>(); }, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one account, so tokens, filters and highlighters of the previous case
        // are wiped before arrange runs.
        account->setSuperpowerToken(QString());
        account->setSuperpowerTokenExpired(false);
        account->setUserFilters({});
        account->setUserHighlighters({});
        auto user = c.arrange();
        auto controller = std::make_shared<PMUserOptionsMenuController>();
        // menuFor is not used here because it would set the account in the case that has to go
        // without one.
        if (c.withAccount) controller->setAccount(account);
        controller->setUser(user);
        controller->setTargetView(avatar);
        controller->reloadData();
        // Read right after reloadData with no wait between, so the answer has had no chance to
        // replace the checking title.
        EXPECT_EQ(lines(*controller->menu()), c.expected);
        // contains compares whole entries, so the "Follow" inside the checking title does not
        // count as a match.
        if (c.expected.contains("Follow")) {
            // Following is impossible until the relationship is known.
            ASSERT_TRUE(controller->followItem());
            EXPECT_FALSE(controller->menuItemForActionItem(controller->followItem())->isEnabled());
        } else {
            EXPECT_FALSE(controller->followItem());
        }
        // Reloading builds the same menu again, nothing added twice.
        controller->reloadData();
        EXPECT_EQ(lines(*controller->menu()), c.expected);
    }
}

TEST_F(PMUserOptionsMenuControllerTest, ASecondaryClickOnTheAvatarOpensTheMenuAndTheAnswerFillsItInPlace) {
    auto user = seededUser(true);
    avatar->setAccount(account);
    avatar->setUser(user);
    // Requests made while the avatar was set up are dropped, so the counts below start with this
    // menu.
    server->clearRequests();
    bool sawAnswer = false;
    whenMenuOpens([&](QMenu &menu) {
        ASSERT_TRUE(avatar->userOptionsMenu());
        EXPECT_EQ(&menu, avatar->userOptionsMenu()->menu().get());
        EXPECT_EQ(avatar->userOptionsMenu()->targetView(), avatar);
        auto controller = avatar->userOptionsMenu();
        // The wait runs inside the handler, while the menu is on screen, so the lines compared
        // next belong to the same QMenu that opened with the checking title.
        sawAnswer = servicetest::waitFor([&] { return answered(*controller); });
        EXPECT_EQ(lines(menu), (QStringList{"@" + user->screenName() + " is following you", "--", kMute,
                                            kHighlight, "Unfollow", "--", profileLine()}));
        EXPECT_TRUE(line(menu, "Unfollow")->isEnabled());
        savePicture(menu.grab().toImage(), "menu");
        QTest::keyClick(&menu, Qt::Key_Escape);
    });
    QTest::mouseClick(host.get(), Qt::RightButton, {}, qtPoint(*avatar));
    // Also fails if the menu never opened, because a failed ASSERT inside the handler would only
    // have left the handler.
    ASSERT_TRUE(sawAnswer);
    EXPECT_TRUE(user->following());
    EXPECT_TRUE(user->followMe());
    EXPECT_TRUE(avatar->userOptionsMenu()->iFollowThem());
    const auto asked = server->requestsTo("friendships/show.json");
    ASSERT_EQ(asked.size(), 1u);
    // The account's user is the source and the shown user the target; swapped, the two directions
    // of following would trade places.
    EXPECT_EQ(asked[0].queryValue("source_id"), std::to_string(demo));
    EXPECT_EQ(asked[0].queryValue("target_id"), std::to_string(user->userID()));
    uitest::saveTestPicture(windowPicture());

    // Each secondary click makes a new menu and asks again.
    auto first = avatar->userOptionsMenu();
    whenMenuOpens([](QMenu &menu) { QTest::keyClick(&menu, Qt::Key_Escape); });
    QTest::mouseClick(host.get(), Qt::RightButton, {}, qtPoint(*avatar));
    // The first controller is still held by the local, so the second cannot turn up at the same
    // address by chance.
    EXPECT_NE(avatar->userOptionsMenu(), first);
    // Nothing was cleared since the first click, so two requests mean one for each menu.
    EXPECT_TRUE(
        servicetest::waitFor([&] { return server->requestsTo("friendships/show.json").size() == 2; }));
}

TEST_F(PMUserOptionsMenuControllerTest, RelationshipAnswers) {
    auto followsBack = seededUser(true);
    auto notBack = seededUser(false);
    struct Case {
        const char *name;
        std::shared_ptr<PliroUser> user;
        // When empty, the test server answers from its own data.
        std::optional<sandbox::Answer> injected;
        QString title;
        QString followLine;
        // What is expected afterwards: the two flags on the user object, and whether the follow
        // line can be chosen.
        bool following, followMe, enabled;
    };
    sandbox::Answer empty;
    empty.path = "friendships/show.json";
    // Both objects are there but carry no members, and missing members are read as not following
    // in either direction.
    empty.body = R"({"source": {}, "target": {}})";
    sandbox::Answer noTarget = empty;
    noTarget.body = "{}";
    sandbox::Answer refused;
    refused.path = "friendships/show.json";
    refused.status = 500;
    refused.body = R"({"error": "system error", "error_code": 10001, "request": "/2/friendships/show.json"})";
    const std::vector<Case> cases = {
        {"followed, follows back", followsBack, std::nullopt,
         "@" + followsBack->screenName() + " is following you", "Unfollow", true, true, true},
        {"followed, does not follow back", notBack, std::nullopt,
         "@" + notBack->screenName() + " does not follow you", "Unfollow", true, false, true},
        {"members missing", followsBack, empty, "@" + followsBack->screenName() + " does not follow you",
         "Follow", false, false, true},
        {"no target", followsBack, noTarget, "@" + followsBack->screenName() + " does not follow you",
         "Follow", false, false, true},
        {"refused", followsBack, refused, kFailed, "Follow", true, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // What the user object held before; a refusal leaves it.
        c.user->setFollowing(true);
        c.user->setFollowMe(true);
        // Has to be in place before menuFor, whose reloadData sends the request.
        if (c.injected) server->setNextAnswers(*c.injected);
        auto controller = menuFor(c.user, avatar);
        ASSERT_TRUE(servicetest::waitFor([&] { return answered(*controller); }));
        EXPECT_EQ(lines(*controller->menu()).mid(0, 2), (QStringList{c.title, "--"}));
        EXPECT_EQ(controller->followItem()->title(), c.followLine);
        EXPECT_EQ(controller->menuItemForActionItem(controller->followItem())->isEnabled(), c.enabled);
        EXPECT_EQ(c.user->following(), c.following);
        EXPECT_EQ(c.user->followMe(), c.followMe);
        // A refusal leaves following at true on the user object, yet iFollowThem must be false:
        // the menu goes by an answer it received, not by what the user object held before.
        EXPECT_EQ(controller->iFollowThem(), c.enabled && c.following);
        // Keeps an injected answer from reaching the next case.
        server->clearAnswers();
    }
}

TEST_F(PMUserOptionsMenuControllerTest, UnfollowAndFollowWaitForTheServiceThenShowTheirToast) {
    auto user = seededUser(true);
    const uint64_t id = user->userID();
    struct Step {
        const char *chosen;
        const char *path;
        bool followingAfter;
        const char *toast;
    };
    // The order matters: the user starts out followed, so Unfollow is what the first menu offers,
    // and its success is what makes the second menu offer Follow.
    for (const Step &s : {Step{"Unfollow", "friendships/destroy.json", false, "Unfollowed"},
                          Step{"Follow", "friendships/create.json", true, "Followed"}}) {
        SCOPED_TRACE(s.chosen);
        // A new menu for each step asks for the relationship again, so its follow line shows what
        // the step before left on the server.
        auto controller = menuFor(user, avatar);
        ASSERT_TRUE(servicetest::waitFor([&] { return answered(*controller); }));
        ASSERT_EQ(controller->followItem()->title(), s.chosen);
        // Taken before the choice, to show that the flag is not switched ahead of the answer.
        const bool before = user->following();
        server->clearRequests();
        chooseItem(*controller, controller->followItem());
        // Nothing changes before the answer.
        EXPECT_EQ(user->following(), before);
        EXPECT_TRUE(toasts().isEmpty());
        ASSERT_TRUE(servicetest::waitFor([&] { return user->following() == s.followingAfter; }));
        const auto sent = server->requestsTo(s.path);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].formValue("uid"), std::to_string(id));
        // Looks at the server's own record, so a change made to the local user object alone would
        // not pass.
        EXPECT_EQ(follows(demo, id), s.followingAfter);
        EXPECT_EQ(toasts(), QStringList{s.toast});
        uitest::saveTestPicture(windowPicture());
        // Queued work is run before the clock moves, and the toast has to be gone before the next
        // step, which starts by expecting none.
        foundation::dispatch::drainForTests();
        advance(3); // the toast leaves
        EXPECT_TRUE(toasts().isEmpty());
    }
}

TEST_F(PMUserOptionsMenuControllerTest, ARefusedFollowShowsNothingAndChangesNothing) {
    auto user = seededUser(true);
    auto controller = menuFor(user, avatar);
    ASSERT_TRUE(servicetest::waitFor([&] { return answered(*controller); }));
    ASSERT_EQ(controller->followItem()->title(), "Unfollow");
    sandbox::Answer refused;
    refused.path = "friendships/destroy.json";
    refused.status = 400;
    refused.body =
        R"({"error": "not following", "error_code": 20522, "request": "/2/friendships/destroy.json"})";
    server->setNextAnswers(refused);
    server->clearRequests();
    chooseItem(*controller, controller->followItem());
    // A refusal changes nothing that could be waited for, so the test waits for the request to
    // reach the server instead.
    ASSERT_TRUE(
        servicetest::waitFor([&] { return server->requestsTo("friendships/destroy.json").size() == 1; }));
    // Gives the refusal time to be handled; without this the checks below would pass simply
    // because nothing had come back yet.
    servicetest::spin();
    foundation::dispatch::drainForTests();
    EXPECT_TRUE(user->following());
    EXPECT_TRUE(follows(demo, user->userID()));
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_EQ(controller->followItem()->title(), "Unfollow");
}

TEST_F(PMUserOptionsMenuControllerTest, ALateAnswerStillUpdatesTheUserButShowsNoToastOnceTheViewIsGone) {
    auto user = seededUser(true);
    avatar->setAccount(account);
    avatar->setUser(user);
    // A picture still loading keeps its view alive.
    ASSERT_TRUE(servicetest::waitFor([&] { return avatar->loaded(); }));
    // Asking the view for its menu builds the controller without opening a popup, so no handler is
    // needed to close one.
    ASSERT_TRUE(avatar->menuForEvent(toolkit::Event(toolkit::EventType::RightMouseDown)));
    std::shared_ptr<PMUserOptionsMenuController> controller = avatar->userOptionsMenu();
    ASSERT_TRUE(servicetest::waitFor([&] { return answered(*controller); }));
    const std::weak_ptr<PMUserOptionsMenuController> weak = controller;
    // This local outlives the controller, so the expiry at the end also shows that the item does
    // not keep its controller alive.
    const PUIActionItemRef unfollow = controller->followItem();

    chooseItem(*controller, unfollow);
    // The view goes away while the request is out, and nobody else keeps the menu.
    avatar->removeFromSuperview();
    // With the view out of its parent this is the last reference, as the empty targetView on the
    // next line confirms.
    avatar.reset();
    EXPECT_FALSE(controller->targetView());
    controller.reset();
    EXPECT_FALSE(weak.expired()); // the request's callback keeps it
    ASSERT_TRUE(servicetest::waitFor([&] { return !user->following(); }));
    EXPECT_FALSE(follows(demo, user->userID()));
    EXPECT_TRUE(toasts().isEmpty());
    // Lets the finished callback and any queued work go, as they may still hold the controller.
    servicetest::spin();
    foundation::dispatch::drainForTests();
    EXPECT_TRUE(weak.expired());
}

TEST_F(PMUserOptionsMenuControllerTest, MuteThroughBothMenusAddsAFilterThatEndsAfterTheChosenTime) {
    auto user = seededUser(true);
    avatar->setAccount(account);
    avatar->setUser(user);
    QStringList durationLines;
    bool questionEnabled = true;
    // The inner handler has to be registered before Mute is chosen, since that choice leads to the
    // duration menu. The findings go into locals and are checked after both menus have closed.
    whenMenuOpens([&](QMenu &menu) {
        // The duration menu opens once this one has closed.
        whenMenuOpens([&](QMenu &durations) {
            durationLines = lines(durations);
            questionEnabled = durations.actions().value(0)->isEnabled();
            savePicture(durations.grab().toImage(), "durations");
            choose(durations, "1 Week");
        });
        choose(menu, kMute);
    });
    QTest::mouseClick(host.get(), Qt::RightButton, {}, qtPoint(*avatar));
    // Runs whatever is still queued, so that the duration menu has come and gone before its lines
    // are compared.
    foundation::dispatch::drainForTests();
    EXPECT_EQ(durationLines, (QStringList{"How long would you like to mute @" + user->screenName() + " for?",
                                          "--", "1 Day", "1 Week", "1 Month", "Forever"}));
    // The question is only a heading and must not be selectable.
    EXPECT_FALSE(questionEnabled);
    const double now = foundation::Clock::timeIntervalSinceReferenceDate();
    auto filter = account->filterForUser(user);
    ASSERT_TRUE(filter);
    // The time is read after the filter was made and still matches exactly, because the test clock
    // stands still between advances.
    EXPECT_DOUBLE_EQ(filter->createTime(), now);
    EXPECT_DOUBLE_EQ(filter->expireTime(), now + 604800);
    EXPECT_FALSE(account->containsHighlighterForUser(user));
    EXPECT_EQ(toasts(), QStringList{"Muted"});
    uitest::saveTestPicture(windowPicture());

    // The week is 7 * 86400 = 604800 seconds. This stops one second short of its end, and the 2
    // added below go one second past it.
    clock->advance(604799);
    account->pruneFilters();
    EXPECT_TRUE(account->containsFilterForUser(user));
    clock->advance(2);
    account->pruneFilters();
    EXPECT_FALSE(account->containsFilterForUser(user));
}

TEST_F(PMUserOptionsMenuControllerTest, EveryDurationBecomesAFilterOrHighlighterAndTheLinesUndoThem) {
    auto user = seededUser(true);
    struct Kind {
        const char *name;
        PMUserOptionsMenuController::DurationSelector selector;
        // Looked up afresh at each call, as the test asks before and after the undo.
        std::function<std::shared_ptr<PliroStatusFilter>()> held;
        const char *toast, *undoLine, *undoToast;
    };
    const std::vector<Kind> kinds = {
        {"mute", &PMUserOptionsMenuController::muteDurationSelected,
         [&] { return account->filterForUser(user); }, "Muted", "Unmute", "Unmuted"},
        {"highlight", &PMUserOptionsMenuController::highlightDurationSelected,
         [&] { return account->highlighterForUser(user); }, "Highlighted", "Disable highlight for this user",
         "Unhighlighted"},
    };
    // Seconds for each title: a month counts as 30 days, 30 * 86400 = 2592000, and 0 stands for no
    // end.
    const std::vector<std::pair<QString, double>> durations = {
        {"1 Day", 86400}, {"1 Week", 604800}, {"1 Month", 2592000}, {"Forever", 0}};
    for (const auto &k : kinds) {
        for (const auto &[title, seconds] : durations) {
            SCOPED_TRACE(std::string(k.name) + " " + title.toStdString());
            auto controller = menuFor(user, avatar);
            auto menu = controller->durationChooserMenuWithTitle(QStringLiteral("?"), k.selector);
            QAction *chosen = line(*menu, title);
            ASSERT_TRUE(chosen);
            // The action itself carries the seconds, and the selector turns them into the filter
            // or highlighter.
            EXPECT_EQ(chosen->data().toLongLong(), qlonglong(seconds));
            EXPECT_TRUE(chosen->shortcut().isEmpty());
            chosen->trigger();
            const double now = foundation::Clock::timeIntervalSinceReferenceDate();
            auto filter = k.held();
            ASSERT_TRUE(filter);
            // For "Forever" this is now + 0, so the expiry equals the moment of creation; the
            // duration of 0 must therefore keep pruning from treating it as run out.
            EXPECT_DOUBLE_EQ(filter->expireTime(), now + seconds);
            EXPECT_DOUBLE_EQ(filter->duration(), seconds);
            // contains instead of equality, because toasts from earlier rounds may still be
            // showing.
            EXPECT_TRUE(toasts().contains(k.toast));
            if (seconds == 0) { // for ever: still there ten years on
                clock->advance(10 * 365 * 86400.0);
                account->pruneFilters();
                EXPECT_TRUE(k.held());
            }

            // The menu now offers to undo it, at once and without a duration.
            controller = menuFor(user, avatar);
            auto undo = itemTitled(*controller, k.undoLine);
            ASSERT_TRUE(undo);
            chooseItem(*controller, undo);
            // The undo also leaves the account as the next duration expects it, with nothing held
            // for this user.
            EXPECT_FALSE(k.held());
            EXPECT_TRUE(toasts().contains(k.undoToast));
            // Undoing must not bring up the duration menu.
            EXPECT_FALSE(QApplication::activePopupWidget());
        }
    }
}

TEST_F(PMUserOptionsMenuControllerTest, AUserTheAccountCannotFilterGetsNoFilterAndNoToast) {
    auto nameless = std::make_shared<PliroUser>();
    // An ID alone, without a screen name, is not enough for the account to make a filter.
    nameless->setUserID(4242);
    auto controller = menuFor(nameless, avatar);
    auto menu = controller->durationChooserMenuWithTitle(QStringLiteral("?"),
                                                         &PMUserOptionsMenuController::muteDurationSelected);
    line(*menu, "1 Day")->trigger();
    line(*menu, "Forever")->trigger();
    EXPECT_TRUE(account->userFilters().empty());
    EXPECT_TRUE(toasts().isEmpty());
    // No target view: the filter is added all the same, without a toast.
    auto user = seededUser(true);
    // The toast needs a view to appear over, while the filter needs only the account and the user.
    controller = menuFor(user, nullptr);
    menu = controller->durationChooserMenuWithTitle(QStringLiteral("?"),
                                                    &PMUserOptionsMenuController::highlightDurationSelected);
    line(*menu, "1 Day")->trigger();
    EXPECT_TRUE(account->containsHighlighterForUser(user));
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(PMUserOptionsMenuControllerTest, DirectMessageGoesToTheComposerAndTheProfileLineToTheWebSite) {
    // Comes before menuFor, because the Direct Message line is left out when the account has no
    // privileged token.
    givePrivilegedToken();
    auto user = seededUser(true);
    auto controller = menuFor(user, avatar);
    struct Asked {
        std::shared_ptr<toolkit::View> view;
        std::shared_ptr<PliroUser> user;
        std::shared_ptr<PliroAccount> account;
    };
    std::vector<Asked> asked;
    // The handler is set on the class, not on an object, and writes to the local vector, so it is
    // taken away again right after the one choice it serves.
    PMComposeViewAdditions::setMessageHandler([&](const auto &v, const auto &u, const auto &a) {
        asked.push_back({v, u, a});
    });
    chooseItem(*controller, controller->directMessageItem());
    PMComposeViewAdditions::setMessageHandler(nullptr);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].view, avatar);
    EXPECT_EQ(asked[0].user, user);
    EXPECT_EQ(asked[0].account, account);
    // Without a composer nothing opens and nothing changes.
    chooseItem(*controller, controller->directMessageItem());
    EXPECT_EQ(asked.size(), 1u);

    ProfileLinkRecorder web;
    // Catches the link in place of a browser. The handler is a local object, so it is unregistered
    // straight after the choice, before it goes out of scope.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &web, "open");
    chooseItem(*controller, itemTitled(*controller, profileLine()));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    EXPECT_EQ(web.opened, QStringList{"http://" + foundation::ServiceSettings::current()->webHost() + "/" +
                                      QString::number(user->userID())});
}
