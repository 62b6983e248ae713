/*
 * Runs the user, friendship, message, unread count and short link operations of PliroAPI against a
 * sandbox server. A test hands a lambda to run or runSilent, which calls it on a call object of
 * the fixture's account. It then compares two ends of the same call: the request the server
 * recorded, and the object or error that reached the delivery. The server, its tokens and the
 * account are shared by all steps of a test. Records, events and expiry flags are therefore
 * cleared before a step that counts or compares them.
 */
#include "CatalogueTestSupport.h"

#include "Log.h"
#include "PliroDirectMessage.h"
#include "PliroDirectMessageConversation.h"
#include "PliroExpandedURL.h"
#include "PliroModel.h"
#include "PliroRequestError.h"
#include "PliroUnread.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace servicetest;
using foundation::ObjectArray;
using sandbox::Pairs;

namespace {

// Adds to the catalogue fixture a way to name a second seeded user, whom the friendship and
// message calls can be aimed at.
class CatalogueUserTest : public CatalogueTest {
protected:
    // Walks the seeded users and keeps the first ID that differs from the demo user's. The value 0
    // means "none found yet", so later matches do not replace the first one. With the demo user 1
    // followed by 2 and 3 the result is 2. A result of 0 says the store holds nobody but the demo
    // user.
    uint64_t otherUser() {
        uint64_t other = 0;
        const uint64_t demo = server.demoUserId();
        server.inspect([&](const sandbox::Store &st) {
            for (const auto &[id, u] : st.users)
                if (id != demo && !other) other = id;
        });
        return other;
    }
    std::string shortLink(int n) const { return "http://t.pliro.example/" + std::to_string(n); }
};

} // namespace

// Runs a table of operations and compares method, path, parameters and token of what the server
// received. Whether the service then accepts the call does not matter here, so rows that it
// refuses are allowed.
TEST_F(CatalogueUserTest, OperationsSendTheirParameterTables) {
    const uint64_t demo = server.demoUserId();
    const uint64_t other = otherUser();
    // With 0 as the other user, the rows that drop zero values and the rows that send IDs could no
    // longer be told apart.
    ASSERT_NE(other, 0u);
    const std::string d = std::to_string(demo), o = std::to_string(other);
    // The flag privileged picks the kind of call object that run builds, and with it the token
    // expected in the Authorization header.
    struct Case {
        const char *name;
        Operation op;
        bool privileged;
        std::string method, path;
        Pairs expected;
    };
    // The rows fix what happens to edge values. A bilateral count of 500 goes out as 200 and -5 as
    // 0, and the pages 0 and -2 both go out as 1, while the user search sends its page 0
    // unchanged. A follower cursor of 0 is sent too. The message lists leave zeros out: (0, 0,
    // 200) sends just count, (4, 9, 0) sends just since_id and max_id. A null remark is sent as an
    // empty value, but a null message text is not sent at all.
    const std::vector<Case> cases = {
        {"user by ID",
         [=](PliroAPI &a) { a.userWithID(other); },
         false,
         "GET",
         "/2/users/show.json",
         {{"user_id", o}}},
        {"user by name",
         [](PliroAPI &a) { a.userWithUsername(QStringLiteral("pliro_demo")); },
         false,
         "GET",
         "/2/users/show.json",
         {{"screen_name", "pliro_demo"}}},
        {"null remark is empty",
         [=](PliroAPI &a) { a.updateRemark(QString(), other); },
         false,
         "POST",
         "/2/friendships/remark/update.json",
         {{"uid", o}, {"remark", ""}}},
        {"relationship",
         [=](PliroAPI &a) { a.lookupRelationships(other); },
         false,
         "GET",
         "/2/friendships/show.json",
         {{"source_id", d}, {"target_id", o}}},
        {"followers from cursor 0",
         [=](PliroAPI &a) { a.followersForUserID(demo, 0); },
         false,
         "GET",
         "/2/friendships/followers.json",
         {{"uid", d}, {"cursor", "0"}, {"count", "200"}}},
        {"friends by name",
         [](PliroAPI &a) { a.friendsForUsername(QStringLiteral("pliro_demo"), 3); },
         false,
         "GET",
         "/2/friendships/friends.json",
         {{"screen_name", "pliro_demo"}, {"cursor", "3"}, {"count", "200"}}},
        {"bilateral clamped up",
         [=](PliroAPI &a) { a.bilateralFriendsForUserID(demo, 500, 0); },
         false,
         "GET",
         "/2/friendships/friends/bilateral.json",
         {{"uid", d}, {"count", "200"}, {"page", "1"}}},
        {"bilateral clamped down",
         [=](PliroAPI &a) { a.bilateralFriendsForUserID(demo, -5, -2); },
         false,
         "GET",
         "/2/friendships/friends/bilateral.json",
         {{"uid", d}, {"count", "0"}, {"page", "1"}}},
        {"user search page 0",
         [](PliroAPI &a) { a.usersWithKeyword(QStringLiteral("p"), 0); },
         true,
         "GET",
         "/2/search/users.json",
         {{"q", "p"}, {"page", "0"}, {"count", "20"}}},
        {"mention suggestions of null",
         [](PliroAPI &a) { a.userMentionSuggestionsWithKeyword(QString()); },
         false,
         "GET",
         "/2/search/suggestions/at_users.json",
         {{"q", ""}, {"type", "0"}}},
        {"received messages: count only",
         [](PliroAPI &a) { a.directMessagesSinceID(0, 0, 200); },
         true,
         "GET",
         "/2/direct_messages.json",
         {{"count", "200"}}},
        {"sent messages",
         [](PliroAPI &a) { a.sentDirectMessagesSinceID(4, 9, 0); },
         true,
         "GET",
         "/2/direct_messages/sent.json",
         {{"since_id", "4"}, {"max_id", "9"}}},
        {"one conversation",
         [=](PliroAPI &a) { a.directMessagesWithUserID(other, 0, 0, 20); },
         true,
         "GET",
         "/2/direct_messages/conversation.json",
         {{"uid", o}, {"count", "20"}}},
        {"conversations: nothing",
         [](PliroAPI &a) { a.conversationsWithCount(0, 0); },
         true,
         "GET",
         "/2/direct_messages/user_list.json",
         {}},
        {"message without text",
         [=](PliroAPI &a) { a.sendDirectMessage(QString(), other); },
         true,
         "POST",
         "/2/direct_messages/new.json",
         {{"uid", o}}},
    };
    foundation::LogCapture log; // the message without text is refused by the service
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a row that sends nothing would be judged by the request of the row before
        // it.
        server.clearRequests();
        run(c.op, c.privileged);
        const auto r = lastRequest();
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.path, c.path);
        // Compares the whole parameter list, so a surplus parameter fails the row as much as a
        // missing one. That is what proves the dropped zeros.
        EXPECT_EQ(params(r), c.expected);
        // A missing header becomes an empty string and fails the comparison, instead of reading an
        // empty optional.
        EXPECT_EQ(r.header("Authorization").value_or(""),
                  "OAuth2 " + s(c.privileged ? privilegedToken : ordinaryToken));
    }
}

// Checks what the answers are turned into: model objects for users and messages, plain JSON for
// relationships and suggestions.
TEST_F(CatalogueUserTest, UserResultsAndCursors) {
    const uint64_t other = otherUser();
    auto user = run([=](PliroAPI &a) { a.userWithID(other); })->lastAs<PliroUser>();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->userID(), other);
    // A parsed user carries the account whose call fetched it, and not merely an equal one.
    EXPECT_EQ(user->account(), account);

    const uint64_t demo = server.demoUserId();
    auto followers = run([=](PliroAPI &a) { a.followersForUserID(demo, 0); })->lastAs<ObjectArray>();
    ASSERT_TRUE(followers);
    // The typed view has as many elements as the array itself, so no element was left as some
    // other type.
    EXPECT_EQ(followers->as<PliroUser>().size(), followers->size());
    // The paging values do not sit among the users. They travel as metadata attached to the array,
    // where a caller finds the cursor for its next page.
    auto meta = pliroServerMetaData(*followers);
    ASSERT_TRUE(meta);
    EXPECT_TRUE(meta->contains(QStringLiteral("next_cursor")));
    EXPECT_TRUE(meta->contains(QStringLiteral("total_number")));

    auto relation = jsonOf(run([=](PliroAPI &a) { a.lookupRelationships(other); })->last()).toObject();
    // The type is tested and not the value, because the seed decides who follows whom.
    EXPECT_TRUE(relation.value(QStringLiteral("following")).isBool());
    EXPECT_TRUE(relation.value(QStringLiteral("followed_by")).isBool());

    auto suggestions =
        jsonOf(run([](PliroAPI &a) { a.userMentionSuggestionsWithKeyword(QStringLiteral("p")); })->last())
            .toObject();
    // The service repeats the keyword, which lets a caller match an answer to what was typed.
    EXPECT_EQ(suggestions.value(QStringLiteral("keyword")).toString(), QStringLiteral("p"));
    EXPECT_TRUE(suggestions.value(QStringLiteral("response")).isArray());

    // The trailing true asks for a privileged call object, the kind the table above uses for the
    // message lists.
    auto messages = run([](PliroAPI &a) { a.directMessagesSinceID(0, 0, 20); }, true)->lastAs<ObjectArray>();
    ASSERT_TRUE(messages);
    EXPECT_EQ(messages->as<PliroDirectMessage>().size(), messages->size());
    auto conversations =
        run([](PliroAPI &a) { a.conversationsWithCount(20, 0); }, true)->lastAs<ObjectArray>();
    ASSERT_TRUE(conversations);
    EXPECT_EQ(conversations->as<PliroDirectMessageConversation>().size(), conversations->size());
}

TEST_F(CatalogueUserTest, FollowingAndSendingAMessage) {
    const uint64_t other = otherUser();
    // Whichever way the seed has it, one of the two succeeds and answers the user.
    std::shared_ptr<PliroUser> user;
    {
        // Holds the log for the attempts in this block, since the one that the service refuses is
        // logged.
        foundation::LogCapture log;
        user = run([=](PliroAPI &a) { a.followUserID(other); })->lastAs<PliroUser>();
        // If the demo user already follows the other one, the follow is refused, lastAs finds no
        // PliroUser and the variable stays null. The unfollow must then succeed. If the follow
        // worked, the second call is skipped.
        if (!user) user = run([=](PliroAPI &a) { a.unfollowUserID(other); })->lastAs<PliroUser>();
    }
    ASSERT_TRUE(user);
    EXPECT_EQ(user->userID(), other);

    // The calls above have left their own entries, and the next comparison covers the complete
    // list.
    account->events->clear();
    auto sent = run([=](PliroAPI &a) { a.sendDirectMessage(QStringLiteral("hi"), other); }, true);
    EXPECT_TRUE(jsonOf(sent->last()).isObject());
    // The order matters: the account is asked for the refresh before the caller hears of the
    // success. The number 3 is the one that the reset test below sends as "dm".
    EXPECT_EQ(*account->events, (std::vector<std::string>{"refresh 3", "callback"}));

    // A refused message asks for no refresh.
    account->events->clear();
    foundation::LogCapture log;
    auto refused = run([=](PliroAPI &a) { a.sendDirectMessage(QString(), other); }, true);
    EXPECT_TRUE(refused->lastAs<PliroRequestError>());
    EXPECT_EQ(*account->events, std::vector<std::string>{"callback"});
}

// Follows a verification through both of its steps: the first request learns the user ID, the
// second fetches that user, and the caller receives just the user.
TEST_F(CatalogueUserTest, VerifyingCredentialsIsTwoRequestsOnOneCallObject) {
    // Starting from an expired mark shows that a successful verification takes it back.
    account->setTokenExpired(true);
    server.clearRequests();
    auto user = run([](PliroAPI &a) { a.verifyCredentials(); })->lastAs<PliroUser>();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->userID(), server.demoUserId());
    EXPECT_FALSE(account->tokenExpired());
    const auto requests = server.requests();
    // Stops here on any other number, as the lines below index both requests.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/2/account/get_uid.json");
    EXPECT_TRUE(requests[0].queryItems.empty());
    EXPECT_EQ(requests[1].path, "/2/users/show.json");
    // The ID comes from the first answer. It goes out as "uid", whereas userWithID sends "user_id"
    // to the same path.
    EXPECT_EQ(requests[1].queryItems, (Pairs{{"uid", std::to_string(server.demoUserId())}}));
}

TEST_F(CatalogueUserTest, VerificationFailures) {
    foundation::LogCapture log;
    // A first answer without "uid": one clear error, no second request; the token counts as good.
    for (const std::string body : {R"({"id": 5})", R"({"uid": "x"})", R"({"uid": -3})", R"([])"}) {
        // The four bodies fail in different ways: no "uid" at all, a text in place of a number, a
        // negative number, and an array where an object is expected. Each has to end the call
        // before a useless ID is sent on.
        SCOPED_TRACE(body);
        // Set again in every round, because the round before has cleared it.
        account->setTokenExpired(true);
        sandbox::Answer a;
        // The end of the path is enough to pick the request that gets this answer.
        a.path = "get_uid.json";
        a.body = body;
        server.setNextAnswers(a);
        server.clearRequests();
        auto error = run([](PliroAPI &api) { api.verifyCredentials(); })->lastAs<PliroRequestError>();
        ASSERT_TRUE(error);
        EXPECT_FALSE(error->errorString().isEmpty());
        // One request means that the user lookup was not attempted.
        EXPECT_EQ(server.requests().size(), 1u);
        EXPECT_FALSE(account->tokenExpired());
    }
    // A rejected token in the first step marks it expired and reaches the caller.
    server.expireToken(s(ordinaryToken));
    auto error = run([](PliroAPI &api) { api.verifyCredentials(); })->lastAs<PliroRequestError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 21327);
    EXPECT_TRUE(account->tokenExpired());
}

// The unread count goes to its own root and uses the ordinary token even when the call object is
// privileged. All four combinations of call object and starting ID must send the same request.
TEST_F(CatalogueUserTest, TheUnreadCountGoesToTheRemindHostWithTheOrdinaryToken) {
    for (const bool privileged : {false, true}) {
        for (const uint64_t since : {uint64_t(0), uint64_t(123456)}) {
            SCOPED_TRACE(std::to_string(privileged) + " " + std::to_string(since));
            server.clearRequests();
            auto unread =
                run([=](PliroAPI &a) { a.unreadCountSinceID(since); }, privileged)->lastAs<PliroUnread>();
            ASSERT_TRUE(unread);
            const auto r = lastRequest();
            EXPECT_EQ(r.method, "GET");
            // Puts the server's base URL in front of the received path and compares the result
            // with the path resolved against the remind root, so host and port are covered as well
            // as the path.
            EXPECT_EQ(q(server.baseUrl() + r.path), foundation::ServiceSettings::current()
                                                        ->remindRoot()
                                                        .resolved(QUrl("2/remind/unread_count.json"))
                                                        .toString());
            // The starting ID is absent from the query for 0 and for 123456 alike. The user ID is
            // the one parameter sent.
            EXPECT_EQ(r.queryItems, (Pairs{{"uid", std::to_string(server.demoUserId())}}));
            EXPECT_EQ(r.header("Authorization").value_or(""), "OAuth2 " + s(ordinaryToken));
        }
    }
    // Its failures are routed like any call: logged, expiry tested, delivered.
    foundation::LogCapture log;
    server.expireToken(s(ordinaryToken));
    auto error = run([](PliroAPI &a) { a.unreadCount(); })->lastAs<PliroRequestError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 21327);
    EXPECT_TRUE(account->tokenExpired());
    EXPECT_FALSE(log.joined().isEmpty());
}

// Covers the three outcomes of a reset: a known type sends one request, an unknown type sends
// none, and a failure stays silent. The caller's callback stays unused in all of them.
TEST_F(CatalogueUserTest, ResetsSendTheirTypeAndNeverAnswer) {
    const std::vector<std::pair<uint64_t, const char *>> sent = {
        {1, "cmt"}, {2, "mention_status"}, {3, "dm"}, {4, "follower"}, {5, "mention_cmt"}};
    for (const auto &[type, name] : sent) {
        SCOPED_TRACE(name);
        server.clearRequests();
        // The second argument matches the number of requests the call sends, 1 here and 0 for the
        // unknown types below. The capture needs "type = type" because C++17 does not let a lambda
        // capture a structured binding by its plain name.
        auto d = runSilent([type = type](PliroAPI &a) { a.resetUnreadWithType(type); }, 1, true);
        EXPECT_EQ(d->count(), 0u);
        const auto r = lastRequest();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, "/2/remind/set_count.json");
        EXPECT_EQ(r.form, (Pairs{{"type", name}}));
        // The call object is privileged, yet the ordinary token is sent, as for the unread count.
        EXPECT_EQ(r.header("Authorization").value_or(""), "OAuth2 " + s(ordinaryToken));
    }
    // The neighbours of the valid range 1 to 5. They have no name to send, so no request may go
    // out.
    for (const uint64_t type : {uint64_t(0), uint64_t(6)}) {
        server.clearRequests();
        auto d = runSilent([type](PliroAPI &a) { a.resetUnreadWithType(type); }, 0);
        EXPECT_EQ(d->count(), 0u);
        EXPECT_TRUE(server.requests().empty());
    }
    // A failure is neither logged nor taken as an expiry.
    foundation::LogCapture log;
    server.expireToken(s(ordinaryToken));
    auto d = runSilent([](PliroAPI &a) { a.resetUnreadWithType(1); }, 1);
    EXPECT_EQ(d->count(), 0u);
    EXPECT_FALSE(account->tokenExpired());
    EXPECT_TRUE(log.lines().empty());
}

// Checks that a list of links becomes one request with repeated parameters, without duplicates,
// and that an empty list costs no request.
TEST_F(CatalogueUserTest, ShortLinksAreExpandedInOneRequest) {
    std::vector<std::string> links;
    server.inspect([&](const sandbox::Store &st) {
        for (const auto &[link, _] : st.shortUrls)
            if (links.size() < 3) links.push_back(link);
    });
    // The call below uses the indexes 0 to 2, so fewer links must stop the test here.
    ASSERT_EQ(links.size(), 3u);
    server.clearRequests();
    // Four links go in and the first one comes twice: A, B, C, A is sent as A, B, C and gives
    // three results.
    auto urls = run([&](PliroAPI &a) {
                    a.expandShortURLs({q(links[0]), q(links[1]), q(links[2]), q(links[0])});
                })->lastAs<ObjectArray>();
    ASSERT_TRUE(urls);
    EXPECT_EQ(urls->as<PliroExpandedURL>().size(), 3u);
    EXPECT_EQ(lastRequest().path, "/2/short_url/expand.json");
    // Comparing with the original list also proves the order: a repeated link keeps its first
    // position.
    EXPECT_EQ(lastRequest().queryValues("url_short"), links);

    server.clearRequests();
    auto d = runSilent([](PliroAPI &a) { a.expandShortURLs({}); }, 0);
    EXPECT_EQ(d->count(), 0u);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CatalogueUserTest, UnimplementedOperationsOnlyWarn) {
    foundation::LogCapture log;
    // Two operations and two callbacks are used, four calls in all. The callbacks are invoked with
    // a null result, which they must survive.
    auto d = runSilent(
        [](PliroAPI &a) {
            a.friendshipForSourceUserID(1, 2);
            a.friendshipForSourceUsername(QStringLiteral("a"), QStringLiteral("b"));
            a.friendshipInfoCallback()->invoke(nullptr);
            a.directMessageResponseCallback()->invoke(nullptr);
        },
        0);
    EXPECT_EQ(d->count(), 0u);
    EXPECT_TRUE(server.requests().empty());
    // Counts how often the text occurs in the joined log, one occurrence for each of the four
    // calls.
    EXPECT_EQ(log.joined().count(QStringLiteral("A Unimplemented Method Has Been Called. In File:")), 4);
}

// An answer that refuses the token a request went out with says nothing about a
// token the account got meanwhile (a new sign-in while the old call was on its way).
TEST_F(CatalogueUserTest, ARefusalOfAnEarlierTokenLeavesTheRenewedAccountAlone) {
    // Both rounds end in a refusal, which is logged, so one capture spans the loop.
    foundation::LogCapture log;
    for (const bool renewed : {true, false}) {
        SCOPED_TRACE(renewed ? "renewed meanwhile" : "same token");
        // The second round leaves the mark set, and the first must not inherit one, so each round
        // begins without it.
        account->setTokenExpired(false);
        // Read anew in each round: the second round starts from the token that the first one
        // installed, since the earlier token is already expired on the server.
        const QString before = account->oAuth2Token();
        server.expireToken(s(before));
        sandbox::Answer slow;
        slow.path = "get_uid.json";
        // Holds the refusal back long enough for the account to change its token while the call is
        // still open.
        slow.delayMs = 300;
        server.setNextAnswers(slow);
        auto delivery = std::make_shared<Delivery>();
        account->authenticatedRequest(recordingCallback(delivery))->verifyCredentials();
        // Once the server has the request, the old token has certainly been sent. Swapping it
        // earlier could let the call pick up the new one.
        ASSERT_TRUE(waitFor([&] { return server.requestsTo("get_uid.json").size() > 0; }));
        if (renewed) account->setOAuth2Token(q(server.issueToken(server.demoUserId(), false)));
        ASSERT_TRUE(waitFor([&] { return delivery->count() > 0; }));
        auto error = delivery->lastAs<PliroRequestError>();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), 21327); // the caller still hears the refusal
        // The mark depends on whether the refused token is still the account's token: it is set in
        // the round without renewal and stays unset after one.
        EXPECT_EQ(account->tokenExpired(), !renewed);
        // The wait above looks for any recorded request, so a leftover from this round would end
        // it too early in the next.
        server.clearRequests();
    }
}
