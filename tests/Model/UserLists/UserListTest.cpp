/*
 * Drives paged user lists (followers, following, search) against a test server and checks list
 * state, posted notifications and the requests that arrived. A typical test builds a list with
 * makeList, sets the coming reply with answerPage or answerError, starts loadNewer or loadOlder,
 * and waits in finish before checking. That order matters: the reply has to be in place before the
 * load that should get it. Notifications collect in the fixture's one `events` recorder, while
 * sent() reads back the query values in request order.
 */
#include "CatalogueTestSupport.h"

#include "Dispatch.h"
#include "KeyedArchiver.h"
#include "LocalAutocompleteDB.h"
#include "ModelTestSupport.h"
#include "NotificationCenter.h"
#include "Pliro.h"
#include "PliroRequestError.h"
#include "PliroSearchUserList.h"
#include "PliroUserFollowersList.h"
#include "PliroUserFollowingList.h"

#include <optional>

using namespace servicetest;

namespace {

// One posted addition. An entry with empty ids still counts: it records that a page was announced
// although it brought nobody new.
struct Added {
    bool prepend = false;
    std::vector<uint64_t> ids;
};

// What a list posted, in order.
struct ListEvents {
    std::vector<Added> added;
    std::vector<PliroRequestErrorRef> errors;
    foundation::ObserverToken addedToken, errorToken;

    // The callbacks capture this, so the struct has to stay at its address while they are
    // registered. Nothing recorded earlier is cleared here, which is why a test with several lists
    // looks at added.back() or makes no use of the counts.
    void observe(const std::shared_ptr<PliroUserUserList> &list) {
        auto &center = foundation::NotificationCenter::defaultCenter();
        addedToken = center.addObserver(
            PliroUserUserListDidAddUsersNotification, list, [this](const foundation::Notification &n) {
                Added a;
                a.prepend = n.userInfo.value(PliroUserUserListDidAddUserNotificationPrependKey).toBool();
                auto users = foundation::fromVariantAs<foundation::ObjectArray>(
                    n.userInfo.value(PliroUserUserListDidAddUserNotificationUsersKey));
                // When no array can be read from the notification, the entry is still recorded,
                // with empty ids.
                if (users)
                    for (const auto &u : users->as<PliroUser>())
                        a.ids.push_back(u->userID());
                added.push_back(a);
            });
        errorToken =
            center.addObserver(PliroUserUserListDidReceiveRequestErrorNotification, list,
                               [this](const foundation::Notification &n) {
                                   // Keeps the error object itself, so a test can compare it with
                                   // the one the list stores.
                                   errors.push_back(foundation::fromVariantAs<PliroRequestError>(
                                       n.userInfo.value(PliroUserUserListNotificationRequestErrorKey)));
                               });
    }
};

// Consecutive IDs, with the end excluded: range(1200, 150) runs from 1200 to 1349, and a count of
// 0 gives an empty vector.
std::vector<uint64_t> range(uint64_t from, uint64_t count) {
    std::vector<uint64_t> ids;
    for (uint64_t i = 0; i < count; ++i)
        ids.push_back(from + i);
    return ids;
}

class UserListTest : public CatalogueTest {
protected:
    void TearDown() override {
        // The account's own relations reach the shared database; it goes with the
        // test instead of at process exit, after the thread pools.
        foundation::dispatch::drainForTests();
        // Draining has to come before this reset: work still queued could otherwise write to the
        // database after it was cleared.
        LocalAutocompleteDB::resetDatabase();
        CatalogueTest::TearDown();
    }

    // L has to derive from PliroUserUserList, since observe takes that type. Observing starts
    // before the list is handed out, so the first load is recorded as well. The listed user
    // carries nothing but its ID.
    template <class L> std::shared_ptr<L> makeList(uint64_t listedUserID) {
        auto list = std::make_shared<L>();
        list->setAccount(account);
        auto listed = std::make_shared<PliroUser>();
        listed->setUserID(listedUserID);
        list->setUser(listed);
        events.observe(list);
        return list;
    }

    // The next answer of `path`: a page of users with the given metadata members.
    void answerPage(const std::string &path, const std::vector<uint64_t> &ids, std::optional<uint64_t> next,
                    std::optional<int64_t> total, const std::string &prefix = "user") {
        // Starts as an explicit array because a default json value is null; a page without users
        // then goes out as "users":[].
        nlohmann::json users = nlohmann::json::array();
        for (uint64_t id : ids)
            users.push_back({{"id", id}, {"screen_name", prefix + std::to_string(id)}, {"name", "n"}});
        nlohmann::json body = {{"users", users}};
        // nullopt leaves the member out of the reply altogether, which differs from passing 0:
        // that sends "next_cursor":0.
        if (next) body["next_cursor"] = *next;
        if (total) body["total_number"] = *total;
        sandbox::Answer a;
        a.path = path;
        a.body = body.dump();
        a.contentType = "application/json";
        server.setNextAnswers(a);
    }
    // A reply that fails on both levels: HTTP status 500 and an error body. The code a list
    // reports is the body's 10003, not the 500.
    void answerError(const std::string &path) {
        sandbox::Answer a;
        a.path = path;
        a.status = 500;
        a.body = R"({"error":"busy","error_code":10003,"request":"/2/x"})";
        a.contentType = "application/json";
        server.setNextAnswers(a);
    }

    // Also succeeds for a list that never started loading, so it does not prove that a request
    // went out; sent() or requestsTo() does. A timeout is recorded as a failure without stopping
    // the test, so the checks after it may fail too.
    void finish(const std::shared_ptr<PliroUserUserList> &list) {
        EXPECT_TRUE(waitFor([&] { return !list->isLoading(); }));
        spin();
    }

    // Keeps the list's order, so comparing the result checks positions as well as membership.
    static std::vector<uint64_t> ids(const PliroUserList &list) {
        std::vector<uint64_t> out;
        for (const auto &u : list.users())
            out.push_back(u->userID());
        return out;
    }

    // One entry per request to the path, counted from the start of the test, so expected values
    // spell out the whole sequence. A request without the parameter shows up as "-".
    std::vector<std::string> sent(const std::string &path, const std::string &key) const {
        std::vector<std::string> out;
        for (const auto &r : server.requestsTo(path))
            out.push_back(r.queryValue(key).value_or("-"));
        return out;
    }

    // Shared by the lists of one test; GoogleTest builds a new fixture for each test, so nothing
    // carries over.
    ListEvents events;
    static constexpr const char *kFollowers = "friendships/followers.json";
    static constexpr const char *kFriends = "friendships/friends.json";
};

} // namespace

TEST_F(UserListTest, RelationshipPagesFollowTotalAndCursor) {
    auto list = makeList<PliroUserFollowersList>(42);
    answerPage(kFollowers, range(1000, 200), 200, 350);
    list->loadNewer();
    // Loading is already reported when loadNewer returns, before any answer has been handled.
    // finish relies on this, or it could return too early.
    EXPECT_TRUE(list->isLoading());
    finish(list);
    // 200 of 350 users are listed, so the list stays open.
    EXPECT_FALSE(list->isEnded());
    EXPECT_EQ(list->cursor(), 200u);
    EXPECT_EQ(list->users().size(), 200u);

    // The second page: asked with the stored cursor; a page without a next cursor
    // leaves it alone; 350 listed users end the list.
    answerPage(kFollowers, range(1200, 150), std::nullopt, 350);
    list->loadOlder();
    finish(list);
    EXPECT_EQ(list->cursor(), 200u);
    EXPECT_TRUE(list->isEnded());
    EXPECT_EQ(list->users().size(), 350u);
    // The second page starts at 1200 and holds 150 users, so the last one is 1200 + 149 = 1349.
    EXPECT_EQ(list->users().back()->userID(), 1349u);
    EXPECT_EQ(sent(kFollowers, "cursor"), (std::vector<std::string>{"0", "200"}));
    EXPECT_EQ(sent(kFollowers, "uid"), (std::vector<std::string>{"42", "42"}));
    EXPECT_EQ(sent(kFollowers, "count"), (std::vector<std::string>{"200", "200"}));

    // At the end an older load sends nothing.
    list->loadOlder();
    EXPECT_FALSE(list->isLoading());
    // ASSERT, because the lines below index the vector. Two entries also show that the load at the
    // end posted nothing.
    ASSERT_EQ(events.added.size(), 2u);
    EXPECT_TRUE(events.added[0].prepend);
    EXPECT_FALSE(events.added[1].prepend);
    EXPECT_EQ(events.added[1].ids.size(), 150u);
    EXPECT_FALSE(list->loadNewerError());
    EXPECT_FALSE(list->loadOlderError());
}

TEST_F(UserListTest, EndRulesOfPages) {
    // Each case is one first page and whether it alone ends the list. 200 users against a total of
    // 200 end it, and so does an empty page without a total. Five users without a total leave it
    // open, as nothing says how many there are. {1, 2, 2, 3} lists three users, which meets the
    // total of 3.
    struct Case {
        const char *name;
        std::vector<uint64_t> first;
        std::optional<int64_t> firstTotal;
        bool endedAfterFirst;
    } cases[] = {
        {"a full first page that is the total", range(1, 200), 200, true},
        {"an empty first page", {}, std::nullopt, true},
        {"no total sent", range(1, 5), std::nullopt, false},
        {"duplicates within the page are added once", {1, 2, 2, 3}, 3, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto list = makeList<PliroUserFollowingList>(42);
        // The next cursor is 7 in each case, so a cursor other than 0 does not by itself keep a
        // list open.
        answerPage(kFriends, c.first, 7, c.firstTotal);
        list->loadNewer();
        finish(list);
        EXPECT_EQ(list->isEnded(), c.endedAfterFirst);
    }

    // Duplicates of listed users: a newer page of them keeps the list open, an
    // older one ends it.
    auto list = makeList<PliroUserFollowingList>(42);
    answerPage(kFriends, {1, 2, 3}, 3, std::nullopt);
    list->loadNewer();
    finish(list);
    answerPage(kFriends, {1, 2}, 3, std::nullopt);
    list->loadNewer();
    finish(list);
    EXPECT_FALSE(list->isEnded());
    EXPECT_EQ(ids(*list), (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_TRUE(events.added.back().prepend);
    EXPECT_TRUE(events.added.back().ids.empty());
    answerPage(kFriends, {3, 2}, 5, std::nullopt);
    list->loadOlder();
    finish(list);
    EXPECT_TRUE(list->isEnded());
    // The cursor moves from 3 to 5 even though the older page added nobody.
    EXPECT_EQ(list->cursor(), 5u);
}

// Users whose ID reads as nothing are no rows; the others come once each.
TEST_F(UserListTest, UsersWithoutAReadableIDAreLeftOut) {
    auto list = makeList<PliroUserFollowingList>(42);
    sandbox::Answer a;
    a.path = kFriends;
    // Written by hand because answerPage can only send IDs that fit uint64_t. In order: null,
    // text, 0, and 18446744073709551616, which is 2^64 and so one past the largest uint64_t. After
    // them 5 comes twice and 6 once.
    a.body = R"({"users":[{"id":null,"screen_name":"a"},{"id":"someone","screen_name":"b"},)"
             R"({"id":0,"screen_name":"c"},{"id":18446744073709551616,"screen_name":"d"},)"
             R"({"id":5,"screen_name":"e"},{"id":5,"screen_name":"e"},{"id":6,"screen_name":"f"}],)"
             R"("next_cursor":0,"total_number":7})";
    a.contentType = "application/json";
    server.setNextAnswers(a);
    list->loadNewer();
    finish(list);
    EXPECT_EQ(ids(*list), (std::vector<uint64_t>{5, 6}));
}

TEST_F(UserListTest, ARefreshKeepsTheCursorOfWhereTheListEnds) {
    auto list = makeList<PliroUserFollowersList>(42);
    answerPage(kFollowers, {10, 11, 12}, 3, 10);
    list->loadNewer();
    finish(list);
    answerPage(kFollowers, {13, 14, 15}, 6, 10);
    list->loadOlder();
    finish(list);
    EXPECT_EQ(list->cursor(), 6u);

    // The refresh starts at cursor 0 again and finds one new follower on top.
    answerPage(kFollowers, {9, 10, 11}, 3, 11);
    list->loadNewer();
    finish(list);
    // Only 9 is new and goes on top; 10 and 11 are already listed and keep their places.
    EXPECT_EQ(ids(*list), (std::vector<uint64_t>{9, 10, 11, 12, 13, 14, 15}));
    // The refresh was answered with cursor 3. Storing that would make the next older load fetch
    // 13, 14 and 15 again instead of going on from 6.
    EXPECT_EQ(list->cursor(), 6u);
    EXPECT_FALSE(list->isEnded());

    // No answer is set for this load, since only the cursor it sends is checked.
    list->loadOlder();
    finish(list);
    EXPECT_EQ(sent(kFollowers, "cursor"), (std::vector<std::string>{"0", "3", "0", "6"}));
}

TEST_F(UserListTest, OneLoadAtATimeInEitherDirection) {
    auto list = makeList<PliroUserFollowersList>(42);
    answerPage(kFollowers, {1, 2}, 2, 10);
    list->loadNewer();
    // Both calls arrive while the first load is running and are dropped, not queued: the server
    // sees a single request.
    list->loadOlder();
    list->loadNewer();
    finish(list);
    EXPECT_EQ(server.requestsTo(kFollowers).size(), 1u);

    answerPage(kFollowers, {3, 4}, 4, 10);
    // The same with an older load running. Had either later call been kept, a third cursor would
    // show up below.
    list->loadOlder();
    list->loadNewer();
    list->loadOlder();
    finish(list);
    EXPECT_EQ(sent(kFollowers, "cursor"), (std::vector<std::string>{"0", "2"}));
}

TEST_F(UserListTest, FailuresStoreTheErrorAndMarkTheEndAsSpecified) {
    auto list = makeList<PliroUserFollowersList>(42);
    answerError(kFollowers);
    list->loadNewer();
    finish(list);
    // A failed first load ends the list, so the end row can show the error.
    EXPECT_TRUE(list->isEnded());
    ASSERT_TRUE(list->loadNewerError());
    EXPECT_EQ(list->loadNewerError()->code(), 10003);
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors[0], list->loadNewerError());
    // The failed load marked the list as ended, so a plain older load does not start;
    // retryLoadOlder is the way on.
    list->loadOlder();
    EXPECT_FALSE(list->isLoading());

    // The retry clears the mark; on an empty list its answer counts as newer.
    answerPage(kFollowers, {1, 2}, 2, 10);
    list->retryLoadOlder();
    finish(list);
    EXPECT_FALSE(list->isEnded());
    EXPECT_FALSE(list->loadNewerError());
    // One entry only: the failed load before it posted an error but no addition.
    ASSERT_EQ(events.added.size(), 1u);
    EXPECT_TRUE(events.added[0].prepend);
    EXPECT_EQ(list->cursor(), 2u);

    // A newer failure on a list with users leaves the mark as it was; an older one sets it.
    answerError(kFollowers);
    list->loadNewer();
    finish(list);
    EXPECT_FALSE(list->isEnded());
    // Each direction keeps its own error, so a failed refresh does not show up as a failed older
    // load.
    EXPECT_TRUE(list->loadNewerError());
    EXPECT_FALSE(list->loadOlderError());
    answerError(kFollowers);
    list->loadOlder();
    finish(list);
    EXPECT_TRUE(list->isEnded());
    EXPECT_TRUE(list->loadOlderError());
    // Neither failure touches the users already listed.
    EXPECT_EQ(ids(*list), (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(events.errors.size(), 3u);
}

TEST_F(UserListTest, FollowersClearTheNewFollowersCountAsSpecified) {
    const uint64_t own = server.demoUserId();
    // Counts over the whole test, across its lists, so the expected values climb from 1 to 3.
    const auto resets = [&] { return server.requestsTo("remind/set_count.json").size(); };

    // The account's own followers: the first page and every newer load reset, even
    // one that adds nobody; an older page does not.
    auto list = makeList<PliroUserFollowersList>(own);
    account->setNewFollowersCount(3);
    answerPage(kFollowers, {1, 2}, 2, 10);
    list->loadNewer();
    finish(list);
    // The reset is a request of its own and may reach the server after the page load has finished,
    // hence the wait.
    EXPECT_TRUE(waitFor([&] { return resets() == 1; }));
    EXPECT_EQ(account->newFollowersCount(), 0);
    EXPECT_EQ(server.requestsTo("remind/set_count.json")[0].param("type").value_or(""), "follower");
    // The same two users again, with the account's count already at 0: for the account's own
    // followers neither matters, and a reset is still sent.
    answerPage(kFollowers, {1, 2}, 2, 10);
    list->loadNewer();
    finish(list);
    EXPECT_TRUE(waitFor([&] { return resets() == 2; }));
    // That this page sends no reset shows in the later count: the next one, from the other user's
    // list, has to be number 3.
    answerPage(kFollowers, {3, 4}, 4, 10);
    list->loadOlder();
    finish(list);

    // Another user's followers: only while the account reports new followers.
    auto other = makeList<PliroUserFollowersList>(42);
    // The account's count is 0 at this point, so this load sends no reset; the next one, with the
    // count at 2, does.
    answerPage(kFollowers, {5}, 0, 10);
    other->loadNewer();
    finish(other);
    account->setNewFollowersCount(2);
    answerPage(kFollowers, {6}, 0, 10);
    other->loadNewer();
    finish(other);
    EXPECT_TRUE(waitFor([&] { return resets() == 3; }));
    EXPECT_EQ(account->newFollowersCount(), 0);
    // waitFor stops as soon as the count reaches 3. Spinning on gives an unwanted fourth request
    // time to arrive before the exact check.
    spin(40);
    EXPECT_EQ(resets(), 3u);

    // A following list never resets.
    account->setNewFollowersCount(2);
    auto following = makeList<PliroUserFollowingList>(own);
    answerPage(kFriends, {7}, 0, 10);
    following->loadNewer();
    finish(following);
    spin(40);
    EXPECT_EQ(resets(), 3u);
    EXPECT_EQ(account->newFollowersCount(), 2);
}

TEST_F(UserListTest, OwnRelationsFeedTheAutocompleteDatabase) {
    auto db = LocalAutocompleteDB::sharedAutocompleteDB();
    // The database has to be ready before the lists load, as their users are meant to end up in
    // it.
    ASSERT_TRUE(waitFor([&] { return db->isReady(); }));

    auto own = makeList<PliroUserFollowingList>(server.demoUserId());
    answerPage(kFriends, {501, 502}, 2, 10, "ownfriend");
    own->loadNewer();
    finish(own);
    answerPage(kFriends, {503}, 0, 10, "ownfriend");
    own->loadOlder();
    finish(own);
    auto other = makeList<PliroUserFollowingList>(42);
    answerPage(kFriends, {601}, 0, 10, "otherfriend");
    other->loadNewer();
    finish(other);
    // Pending work has to finish before the queries. Otherwise the empty result for "otherfriend"
    // could merely mean that a write had not happened yet.
    foundation::dispatch::drainForTests();

    const auto mine = db->resultsForPartialText(QStringLiteral("ownfriend"), 0);
    ASSERT_TRUE(mine);
    // Two users from the newer page and one from the older page: both directions feed the
    // database.
    EXPECT_EQ(mine->size(), 3u);
    const auto theirs = db->resultsForPartialText(QStringLiteral("otherfriend"), 0);
    ASSERT_TRUE(theirs);
    EXPECT_TRUE(theirs->empty());
}

TEST_F(UserListTest, UserSearchAsksForPagesZeroTwoThree) {
    auto list = makeList<PliroSearchUserList>(0);
    list->setKeyword(QStringLiteral("pliro"));
    const char *path = "search/users.json";
    answerPage(path, {1, 2}, std::nullopt, 100);
    list->loadNewer();
    finish(list);
    // The first request asks for page 0 but counts as page 1, so the older load goes on with 2 and
    // page 1 is never asked for.
    EXPECT_EQ(list->loadedPage(), 1);
    answerPage(path, {3, 4}, std::nullopt, 100);
    list->loadOlder();
    finish(list);
    answerPage(path, {5}, std::nullopt, 100);
    list->loadOlder();
    finish(list);
    EXPECT_EQ(list->loadedPage(), 3);
    // A refresh asks for page 0 again and keeps the page count.
    answerPage(path, {6}, std::nullopt, 100);
    list->loadNewer();
    finish(list);
    EXPECT_EQ(list->loadedPage(), 3);

    EXPECT_EQ(sent(path, "page"), (std::vector<std::string>{"0", "2", "3", "0"}));
    // The round brackets matter: they pick the constructor that makes four copies of "pliro".
    EXPECT_EQ(sent(path, "q"), (std::vector<std::string>(4, "pliro")));
    for (const auto &r : server.requestsTo(path))
        EXPECT_EQ(r.header("Authorization").value_or(""), "OAuth2 " + s(privilegedToken));
    EXPECT_EQ(ids(*list), (std::vector<uint64_t>{6, 1, 2, 3, 4, 5}));
}

TEST_F(UserListTest, RealFollowersOfTheStandIn) {
    // Without injected answers: the stand-in's own cursors and totals.
    auto list = makeList<PliroUserFollowersList>(server.demoUserId());
    list->loadNewer();
    finish(list);
    size_t total = 0;
    const uint64_t demo = server.demoUserId();
    server.inspect([&](const sandbox::Store &st) { total = st.followersOf(demo).size(); });
    // Without this, a demo user with no followers would let the size check pass as 0 == 0.
    ASSERT_GT(total, 0u);
    // Holds only while the demo user's followers fit into one page, as a single load is made and
    // it asks for 200.
    EXPECT_EQ(list->users().size(), total);
    EXPECT_TRUE(list->isEnded());
    EXPECT_FALSE(list->loadNewerError());
}

TEST_F(UserListTest, ArchiveKeepsAccountUserAndKeywordOnly) {
    // Registers the account so that unarchiving can find it again by the archived account_id; the
    // last part of the test shows the result without this.
    Pliro::sharedPliro()->addAccountPostsNotification(account, false);
    auto search = makeList<PliroSearchUserList>(77);
    search->setKeyword(QStringLiteral("kw"));
    // Set to something other than 0 so that the 0 after restoring shows the cursor was not
    // archived.
    search->setCursor(9);
    const QByteArray data = foundation::KeyedArchiver::archivedData(search);
    // Compares the complete key set, so archiving one more member fails here until the set is
    // extended.
    EXPECT_EQ(modeltest::rootArchiveKeys(data), (QSet<QString>{"account_id", "user", "keyword"}));
    auto restored = foundation::KeyedUnarchiver::unarchive<PliroSearchUserList>(data);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->account(), account);
    ASSERT_TRUE(restored->user());
    EXPECT_EQ(restored->user()->userID(), 77u);
    EXPECT_EQ(restored->keyword(), "kw");
    EXPECT_EQ(restored->cursor(), 0u);
    EXPECT_TRUE(restored->users().empty());

    auto followers = makeList<PliroUserFollowersList>(78);
    const QByteArray followersData = foundation::KeyedArchiver::archivedData(followers);
    EXPECT_EQ(modeltest::rootArchiveKeys(followersData), (QSet<QString>{"account_id", "user"}));
    EXPECT_TRUE(foundation::KeyedUnarchiver::unarchive<PliroUserFollowersList>(followersData));

    // A list of an account that is not signed in is not restored.
    auto stranger = std::make_shared<PliroAccount>();
    auto strangerUser = std::make_shared<PliroUser>();
    strangerUser->setUserID(123456789);
    stranger->setUser(strangerUser);
    // The same list with only its account exchanged for one never added to Pliro, so the account
    // alone decides that nothing is restored.
    followers->setAccount(stranger);
    EXPECT_FALSE(
        foundation::KeyedUnarchiver::unarchiveObject(foundation::KeyedArchiver::archivedData(followers)));
}
