// The user menu of a status row's avatar, opened by a secondary click through
// the window host, against the stand-in.

#include "../../people/PeopleTestSupport.h"
#include "CatalogueTestSupport.h"
#include "KQStatusCell.h"
#include "PMStatusAvatarView.h"
#include "PMUserOptionsMenuController.h"
#include "PliroStatusUserFilter.h"
#include "StatusFixtures.h"
#include "StatusRowsHost.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace servicetest;
using peopletest::choose;
using peopletest::line;
using peopletest::lines;
using peopletest::whenMenuOpens;

namespace {

// Opens the user menu of an avatar in a one-row window twice and drives it with real mouse events.
// The first opening records the menu lines before and after the relationship answer and chooses
// "Unfollow", which is then checked in the user object, the server's request log, its store and
// the toasts. The second goes through "Mute" into a duration chooser and checks the filter this
// leaves on the account. Both act on the same author, so the second opening starts from the state
// the first one left.
class StatusRowAvatarMenu : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        clock = foundation::VirtualClock::installNew();
        // Advancing by the difference puts the clock at exactly 1424700000, whatever time it was
        // installed with.
        clock->advance(1424700000 - clock->now());
        statustest::preferences(true, false);
    }
    void TearDown() override {
        // Queued work is drained first, while the virtual clock and the base fixture that it may
        // use are still in place.
        foundation::dispatch::drainForTests(5);
        foundation::Clock::install(nullptr);
        CatalogueTest::TearDown();
    }
    std::shared_ptr<foundation::VirtualClock> clock;
};

QStringList toastsIn(const toolkit::View &view) {
    QStringList out;
    peopletest::collectToasts(view, out);
    return out;
}

TEST_F(StatusRowAvatarMenu, ASecondaryClickOnARowsAvatarOffersTheUserMenuAndItsLinesAct) {
    // A status of someone the account follows and who follows it back.
    const uint64_t demo = server.demoUserId();
    std::shared_ptr<PliroBaseStatus> theirs;
    auto home = run([](PliroAPI &a) { a.friendsTimelineSinceID(0, 0, 40); });
    // Takes the first status whose author and the demo user follow each other. Items of another
    // type or without a user leave mutual false and are passed over.
    if (auto array = home->lastAs<foundation::ObjectArray>())
        for (const auto &o : array->items()) {
            auto s = std::dynamic_pointer_cast<PliroBaseStatus>(o);
            bool mutual = false;
            if (s && s->user())
                server.inspect([&](const sandbox::Store &st) {
                    mutual = st.follows(demo, s->user()->userID()) && st.follows(s->user()->userID(), demo);
                });
            if (mutual) {
                theirs = s;
                break;
            }
        }
    // Stops here if the timeline has no such status, as the next line dereferences it.
    ASSERT_TRUE(theirs);
    auto author = theirs->user();

    statustest::StatusRowsWindow rows(420, 300);
    rows.rows->account = account;
    rows.show({theirs});
    auto cell = rows.cell(0);
    ASSERT_TRUE(cell);
    ASSERT_EQ(cell->avatar()->user(), author);
    const QString profile =
        QStringLiteral("Open Profile on ") + foundation::ServiceSettings::current()->webHost();
    const QString name = author->screenName();

    // The first opening: the relationship answer fills the open menu in; then "Unfollow".
    QStringList before, after;
    std::vector<bool> enabledBefore, enabledAfter;
    // Separators are left out, so a menu of eight lines with two "--" gives six flags.
    auto states = [](QMenu &menu) {
        std::vector<bool> out;
        for (QAction *a : menu.actions())
            if (!a->isSeparator()) {
                out.push_back(a->isEnabled());
                EXPECT_FALSE(a->isChecked()) << a->text().toStdString();
            }
        return out;
    };
    // The request counts below start from here: one destroy, and one show for each of the two
    // openings.
    server.clearRequests();
    // Set up before the click that opens the menu. The checks after the click read the lists
    // filled in here, so this has to have run by the time mouseClick returns. A failed ASSERT
    // leaves only this lambda; "after" then stays empty and the comparisons below fail too.
    whenMenuOpens([&](QMenu &menu) {
        before = lines(menu);
        enabledBefore = states(menu);
        auto controller = cell->avatar()->userOptionsMenu();
        ASSERT_TRUE(controller);
        ASSERT_TRUE(
            waitFor([&] { return controller->title() != QStringLiteral("Checking Follow Status..."); }));
        after = lines(menu);
        enabledAfter = states(menu);
        peopletest::savePicture(menu.grab().toImage(), "menu");
        choose(menu, QStringLiteral("Unfollow"));
    });
    QTest::mouseClick(rows.host(), Qt::RightButton, {}, rows.centre(*cell->avatar()));
    // The answer may come before the menu shows; until then Follow is disabled.
    if (before.value(0) == QStringLiteral("Checking Follow Status...")) {
        EXPECT_EQ(before, (QStringList{"Checking Follow Status...", "--", "Mute",
                                       "Highlight new statuses from this user", "Follow", "Direct Message",
                                       "--", profile}));
        // In menu order without separators: title, Mute, Highlight, Follow, Direct Message,
        // profile. The title is disabled in both states; only the fourth flag, Follow, changes
        // once the answer is in.
        EXPECT_EQ(enabledBefore, (std::vector<bool>{false, true, true, false, true, true}));
    } else {
        EXPECT_EQ(before, after);
    }
    EXPECT_EQ(after, (QStringList{"@" + name + " is following you", "--", "Mute",
                                  "Highlight new statuses from this user", "Unfollow", "Direct Message", "--",
                                  profile}));
    EXPECT_EQ(enabledAfter, (std::vector<bool>{false, true, true, true, true, true}));
    EXPECT_EQ(cell->avatar()->userOptionsMenu()->targetView(), cell->avatar());
    // The unfollow goes through the server, so the local flag is waited for before the request log
    // and the store are read.
    ASSERT_TRUE(waitFor([&] { return !author->following(); }));
    EXPECT_EQ(server.requestsTo("friendships/destroy.json").size(), 1u);
    server.inspect([&](const sandbox::Store &st) { EXPECT_FALSE(st.follows(demo, author->userID())); });
    EXPECT_EQ(toastsIn(*rows.window->rootView()), QStringList{"Unfollowed"});
    uitest::saveTestPicture(rows.host()->renderImage());

    // A second opening asks again; "Mute" asks how long, then mutes the author.
    QStringList durations;
    whenMenuOpens([&](QMenu &menu) {
        // The handler for the chooser has to be in place before "Mute" is chosen below, because
        // that choice opens the chooser.
        whenMenuOpens([&](QMenu &chooser) {
            durations = lines(chooser);
            choose(chooser, QStringLiteral("1 Day"));
        });
        choose(menu, QStringLiteral("Mute"));
    });
    QTest::mouseClick(rows.host(), Qt::RightButton, {}, rows.centre(*cell->avatar()));
    foundation::dispatch::drainForTests();
    EXPECT_EQ(durations.value(0), "How long would you like to mute @" + name + " for?");
    auto filter = account->filterForUser(author);
    ASSERT_TRUE(filter);
    // One day is 24 * 3600 = 86400 seconds. The comparison holds only if the clock still reads
    // what it did when the mute was made, hence the virtual clock.
    EXPECT_DOUBLE_EQ(filter->expireTime(), foundation::Clock::timeIntervalSinceReferenceDate() + 86400);
    // Only asks that "Muted" is among the toasts, since "Unfollowed" from the first opening may
    // still be showing.
    EXPECT_TRUE(toastsIn(*rows.window->rootView()).contains(QStringLiteral("Muted")));
    // The second opening did not wait for its relationship answer, so its request is waited for
    // here.
    EXPECT_TRUE(waitFor([&] { return server.requestsTo("friendships/show.json").size() == 2; }));
}

} // namespace
