// The account status streams against the stand-in over real HTTP: the request
// of every kind and direction, the paging families, the comment chain and the
// news handed to the user notification centre; and, without the network, the
// autosave names, archives, the favourites list and the user-timeline cache.

#include "CatalogueTestSupport.h"

#include "Clock.h"
#include "KeyedArchiver.h"
#include "NotificationCenter.h"
#include "Pliro.h"
#include "PliroComment.h"
#include "PliroCommentConversationStream.h"
#include "PliroCommentMentionsStream.h"
#include "PliroCommentsByMeStream.h"
#include "PliroCommentsTimelineStream.h"
#include "PliroCommentsToMeStream.h"
#include "PliroFavoritesStream.h"
#include "PliroLikesStream.h"
#include "PliroList.h"
#include "PliroListStream.h"
#include "PliroMentionsStream.h"
#include "PliroRepliesStream.h"
#include "PliroRepostsStream.h"
#include "PliroSearchStatusesStream.h"
#include "PliroStatus.h"
#include "PliroTimelineStream.h"
#include "PliroTrendStatusesStream.h"
#include "PliroUserNotificationCenter.h"
#include "PliroUserTimelineStream.h"

#include <functional>
#include <map>

using namespace servicetest;
using foundation::NotificationCenter;
using foundation::ObjectArray;

namespace {

// The time defaults to the ID, so a status with a higher ID also counts as newer.
std::shared_ptr<PliroStatus> st(uint64_t id, int64_t createdAt = -1) {
    auto s = std::make_shared<PliroStatus>();
    s->setSid(id);
    s->setCreatedAt(createdAt < 0 ? int64_t(id) : createdAt);
    return s;
}

std::shared_ptr<PliroUser> userOf(uint64_t id, const QString &name) {
    auto u = std::make_shared<PliroUser>();
    u->setUserID(id);
    u->setScreenName(name);
    return u;
}

// If a name occurs twice in the query, the last value stays. The tests look at single values, so
// order and repeats are of no interest here.
std::map<std::string, std::string> paramMap(const sandbox::RecordedRequest &r) {
    std::map<std::string, std::string> m;
    for (const auto &[k, v] : r.queryItems)
        m[k] = v;
    return m;
}

// Records what the streams hand the centre.
class RecordingCenter : public PliroUserNotificationCenter {
public:
    // The overrides note the call and do not pass it on to the base class, so nothing is really
    // scheduled while the tests run.
    void scheduleNotificationForStatuses(const PliroStatusList &s,
                                         const std::shared_ptr<PliroAccount> &a) override {
        calls.push_back({"statuses", s.size(), a});
    }
    void scheduleNotificationForMentions(const PliroStatusList &s,
                                         const std::shared_ptr<PliroAccount> &a) override {
        calls.push_back({"mentions", s.size(), a});
    }
    void scheduleNotificationForComments(const PliroStatusList &s,
                                         const std::shared_ptr<PliroAccount> &a) override {
        calls.push_back({"comments", s.size(), a});
    }
    // Keeps the number of statuses, not the list, because a call with none is a valid outcome that
    // has to be told from no call at all.
    struct Call {
        std::string kind;
        size_t count;
        std::shared_ptr<PliroAccount> account;
    };
    std::vector<Call> calls;
};

class StreamKinds : public CatalogueTest {
protected:
    using Make = std::function<std::shared_ptr<PliroConcreteStatusesStream>()>;

    // Runs one load and answers the request it sent.
    sandbox::RecordedRequest load(const std::shared_ptr<PliroConcreteStatusesStream> &stream, bool newer) {
        // Cleared first, so that the count of exactly one below covers this load and nothing sent
        // before it.
        server.clearRequests();
        if (newer) {
            stream->loadNewer();
            // The flag has to be up as soon as the call returns. If it were not, the wait below
            // would end at once, before any answer.
            EXPECT_TRUE(stream->isLoadingNewer());
            EXPECT_TRUE(waitFor([&] { return !stream->isLoadingNewer(); }));
        } else {
            stream->loadOlder();
            EXPECT_TRUE(stream->isLoadingOlder());
            EXPECT_TRUE(waitFor([&] { return !stream->isLoadingOlder(); }));
        }
        // Runs work that the answer may have queued, so the caller sees the stream in its final
        // state.
        foundation::dispatch::drainForTests();
        auto all = server.requests();
        EXPECT_EQ(all.size(), 1u);
        // Falls back to a blank request, as back() on an empty list is undefined. The failed check
        // above already reports the problem.
        return all.empty() ? sandbox::RecordedRequest() : all.back();
    }

    // Uses an ID the server knows, because the requests for likes, replies and reposts name this
    // status.
    std::shared_ptr<PliroStatus> baseStatus() { return st(someStatusID()); }
};

} // namespace

TEST_F(StreamKinds, RequestTableOfEveryKind) {
    // make builds the stream for one step. The maps list expected query items for a newer load of
    // an empty stream, a newer load with data, and an older load with data; a parameter not listed
    // is not checked.
    struct Row {
        const char *kind;
        Make make;
        std::string path;
        std::map<std::string, std::string> newerEmpty, newerWithData, older;
    };
    auto acc = account;
    auto base = baseStatus();
    const std::string bid = std::to_string(base->sid());
    auto list = PliroList::listWithDictionary(QJsonObject{{"idstr", "4711"}, {"name", "circle"}});
    list->setAccount(acc);
    auto demo = userOf(server.demoUserId(), QStringLiteral("pliro_demo"));
    // A generic lambda, so the stream comes back with its own type and a row can go on to call
    // setters the base class does not have.
    auto withAccount = [acc](auto stream) {
        stream->setAccount(acc);
        return stream;
    };
    // The kinds fall into families by how they ask for older pages: some pass max_id, the search
    // passes an end time, others count pages. Those that page by ID take a small first page of 20
    // and ask for 100 once there is data.
    const std::vector<Row> rows = {
        {"timeline",
         [&] { return withAccount(std::make_shared<PliroTimelineStream>()); },
         "statuses/friends_timeline.json",
         {{"since_id", "0"}, {"max_id", "0"}, {"count", "20"}},
         {{"since_id", "1000"}, {"max_id", "0"}, {"count", "100"}},
         {{"since_id", "0"}, {"max_id", "989"}, {"count", "100"}}},
        {"mentions",
         [&] { return withAccount(std::make_shared<PliroMentionsStream>()); },
         "statuses/mentions.json",
         {{"since_id", "0"}, {"page", "1"}, {"count", "100"}},
         {{"since_id", "1000"}, {"max_id", "0"}, {"page", "1"}},
         {{"since_id", "0"}, {"max_id", "0"}, {"page", "2"}, {"count", "100"}}},
        {"comment mentions",
         [&] { return withAccount(std::make_shared<PliroCommentMentionsStream>()); },
         "comments/mentions.json",
         {{"since_id", "0"}, {"page", "1"}},
         {{"since_id", "1000"}},
         {{"page", "2"}}},
        {"comments to me",
         [&] { return withAccount(std::make_shared<PliroCommentsToMeStream>()); },
         "comments/to_me.json",
         {{"since_id", "0"}, {"page", "1"}},
         {{"since_id", "1000"}},
         {{"page", "2"}}},
        {"comments by me",
         [&] { return withAccount(std::make_shared<PliroCommentsByMeStream>()); },
         "comments/by_me.json",
         {{"since_id", "0"}, {"page", "1"}},
         {{"since_id", "1000"}},
         {{"page", "2"}}},
        {"comments timeline",
         [&] { return withAccount(std::make_shared<PliroCommentsTimelineStream>()); },
         "comments/timeline.json",
         {{"since_id", "0"}, {"page", "1"}},
         {{"since_id", "1000"}},
         {{"page", "2"}}},
        {"favourites",
         [&] { return withAccount(std::make_shared<PliroFavoritesStream>()); },
         "favorites.json",
         // the preset older page counts: the next older page is 2
         {{"page", "1"}, {"count", "50"}},
         {{"page", "1"}},
         {{"page", "2"}, {"count", "50"}}},
        {"likes (privileged)",
         [&] {
             auto s = withAccount(std::make_shared<PliroLikesStream>());
             s->setBaseStatus(base);
             return s;
         },
         "attitudes/show.json",
         {{"id", bid}, {"page", "1"}, {"count", "50"}},
         {{"page", "1"}},
         {{"page", "2"}}},
        {"list",
         [&] {
             // The stream is obtained from the list and not made here, so statuses that an earlier
             // step put into it are cleared first.
             auto s = list->stream();
             s->statuses()->clear();
             s->addInvalidStatuses({});
             return std::static_pointer_cast<PliroConcreteStatusesStream>(s);
         },
         "friendships/groups/timeline.json",
         {{"list_id", "4711"}, {"since_id", "0"}, {"count", "20"}, {"page", "1"}},
         {{"since_id", "1000"}, {"count", "100"}},
         {{"max_id", "989"}, {"count", "100"}}},
        {"replies",
         [&] {
             auto s = withAccount(std::make_shared<PliroRepliesStream>());
             s->setBaseStatus(base);
             return s;
         },
         "comments/show.json",
         {{"id", bid}, {"since_id", "0"}, {"count", "20"}},
         {{"since_id", "1000"}, {"count", "100"}},
         {{"max_id", "989"}, {"count", "100"}}},
        {"reposts",
         [&] {
             auto s = withAccount(std::make_shared<PliroRepostsStream>());
             s->setBaseStatus(base);
             return s;
         },
         "statuses/repost_timeline.json",
         {{"id", bid}, {"since_id", "0"}, {"count", "20"}},
         {{"since_id", "1000"}, {"count", "100"}},
         {{"max_id", "989"}, {"count", "100"}}},
        {"search (privileged, by time)",
         [&] {
             // This kind pages by creation time, not by ID. The statuses below have a time equal
             // to their ID, so the newest at 1000 gives a start time of 1001 and the oldest at 990
             // an end time of 989.
             auto s = withAccount(std::make_shared<PliroSearchStatusesStream>());
             s->setKeyword(QStringLiteral("pliro"));
             return s;
         },
         "search/statuses.json",
         {{"q", "pliro"}, {"starttime", "1"}, {"count", "50"}},
         {{"starttime", "1001"}},
         {{"endtime", "989"}, {"count", "50"}}},
        {"topic",
         [&] {
             auto s = withAccount(std::make_shared<PliroTrendStatusesStream>());
             s->setTrendName(QStringLiteral("weekend"));
             return s;
         },
         "search/topics.json",
         {{"q", "weekend"}, {"page", "1"}, {"count", "100"}},
         {{"page", "1"}},
         {{"page", "2"}, {"count", "100"}}},
        {"user timeline",
         [&] {
             // The request names the user by screen name, so the user has to carry one; the ID
             // alone would not do.
             auto s = withAccount(std::make_shared<PliroUserTimelineStream>());
             s->setUser(demo);
             return s;
         },
         "statuses/user_timeline.json",
         {{"screen_name", "pliro_demo"}, {"since_id", "0"}, {"count", "20"}},
         {{"since_id", "1000"}, {"count", "100"}},
         {{"max_id", "989"}, {"count", "100"}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.kind);
        struct Step {
            const char *what;
            bool newer;
            bool withData;
            // A reference into the row, which outlives the loop over the steps.
            const std::map<std::string, std::string> &expected;
        };
        for (const Step &step : {Step{"newer, empty", true, false, row.newerEmpty},
                                 Step{"newer, with data", true, true, row.newerWithData},
                                 Step{"older", false, true, row.older}}) {
            SCOPED_TRACE(step.what);
            // Each step starts from its own call of make, since the loads change page counters and
            // contents.
            auto stream = row.make();
            if (step.withData) {
                // The shown 1000 is the newest and the hidden 990 the oldest. A newer load
                // therefore asks since 1000, and an older one up to 989, one below 990, so that
                // the oldest known status is not sent again.
                stream->addStatuses({st(1000, 1000)}, 1);
                stream->addInvalidStatuses({st(990, 990)}); // hidden statuses count for paging
            }
            const auto r = load(stream, step.newer);
            // Compares just the end, as the recorded path may have a prefix in front.
            EXPECT_TRUE(r.path.ends_with(row.path)) << r.path;
            const auto got = paramMap(r);
            for (const auto &[k, v] : step.expected) {
                // Asserted before the lookup, because at() throws for a missing name and would
                // hide which parameter was absent.
                ASSERT_TRUE(got.count(k)) << k;
                EXPECT_EQ(got.at(k), v) << k;
            }
            // Made a std::string, since comparing two char pointers would compare addresses. The
            // bound of the other direction must not be sent: a stray one would narrow the search.
            if (row.kind == std::string("search (privileged, by time)")) {
                EXPECT_EQ(got.count(step.newer ? "endtime" : "starttime"), 0u);
            }
        }
    }
}

TEST_F(StreamKinds, EmptyStreamsAskForMaxIDZero) {
    auto replies = std::make_shared<PliroRepliesStream>();
    replies->setAccount(account);
    replies->setBaseStatus(baseStatus());
    // With no oldest status there is nothing to subtract one from. The ID is unsigned, so 0 - 1
    // would wrap to a huge number; the request has to say 0.
    EXPECT_EQ(paramMap(load(replies, false)).at("max_id"), "0");
    auto search = std::make_shared<PliroSearchStatusesStream>();
    search->setAccount(account);
    search->setKeyword(QStringLiteral("zzzz-nothing"));
    const auto r = paramMap(load(search, false));
    EXPECT_EQ(r.count("endtime"), 0u); // not sent when 0
}

TEST_F(StreamKinds, StreamsThatCannotSendStayIdle) {
    auto nameless = std::make_shared<PliroUserTimelineStream>();
    nameless->setAccount(account);
    // Has an ID but a null name, and the request goes by name, so there is nothing to ask for. The
    // three streams below lack their list, keyword and topic in the same way.
    nameless->setUser(userOf(5, QString()));
    auto orphanList = std::make_shared<PliroListStream>();
    orphanList->setAccount(account);
    auto noKeyword = std::make_shared<PliroSearchStatusesStream>();
    noKeyword->setAccount(account);
    auto noTopic = std::make_shared<PliroTrendStatusesStream>();
    noTopic->setAccount(account);
    server.clearRequests();
    // The vector's type is spelled out because the four pointers have different types, from which
    // no common one could be deduced.
    for (const std::shared_ptr<PliroConcreteStatusesStream> &s :
         std::vector<std::shared_ptr<PliroConcreteStatusesStream>>{nameless, orphanList, noKeyword,
                                                                   noTopic}) {
        s->loadNewer();
        // Checked right after the call: the flag must be down without any answer, or the stream
        // would refuse later loads for good.
        EXPECT_FALSE(s->isLoadingNewer());
        s->loadOlder();
        EXPECT_FALSE(s->isLoadingOlder());
    }
    // Gives a stray request time to reach the server; without it the empty list below would prove
    // little.
    spin();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(StreamKinds, PageCountersFollowSuccessfulLoads) {
    // mentions: page 2 then 3, whatever newer loads come between; a failure repeats the page
    auto mentions = std::make_shared<PliroMentionsStream>();
    mentions->setAccount(account);
    std::vector<std::string> pages;
    // The retry form also goes on after an end mark, which a page without new statuses would set,
    // so the later pages use it.
    auto older = [&](bool retry) {
        if (retry)
            mentions->retryLoadOlder();
        else
            mentions->loadOlder();
        EXPECT_TRUE(waitFor([&] { return !mentions->isLoadingOlder(); }));
        foundation::dispatch::drainForTests();
    };
    server.clearRequests();
    older(false);
    // Saved now, because the load on the next line clears the recorded requests.
    pages.push_back(paramMap(server.requests().back()).at("page"));
    load(mentions, true); // newer loads do not move the page
    server.clearRequests();
    older(true);
    // A single refusal for the next matching request; the load after it gets a normal answer
    // again.
    sandbox::Answer refusal;
    refusal.path = "statuses/mentions.json";
    refusal.status = 500;
    server.setNextAnswers(refusal);
    older(true); // fails: the page is asked for again
    EXPECT_TRUE(mentions->loadOlderError());
    older(true);
    for (const auto &r : server.requests())
        pages.push_back(paramMap(r).at("page"));
    // The page asked for is the number of successful older loads plus 2: none gives 2, one gives
    // 3, two give 4. The refused load leaves the count at two, so 4 is asked for again, and its
    // success makes three.
    EXPECT_EQ(pages, (std::vector<std::string>{"2", "3", "4", "4"}));
    EXPECT_EQ(mentions->loadOlderSuccessTimes(), 3);

    // favourites: page 1 into an empty stream, two older pages, then page 4
    auto favourites = std::make_shared<PliroFavoritesStream>();
    favourites->setAccount(account);
    load(favourites, true);
    EXPECT_EQ(favourites->loadedPage(), 1u);
    // Brings the counter from 1 to 3. The load after the loop is the third older one and makes it
    // 4.
    for (int i = 0; i < 2; ++i) {
        favourites->retryLoadOlder();
        waitFor([&] { return !favourites->isLoadingOlder(); });
    }
    foundation::dispatch::drainForTests();
    favourites->retryLoadOlder();
    server.clearRequests();
    waitFor([&] { return !favourites->isLoadingOlder(); });
    EXPECT_EQ(favourites->loadedPage(), 4u);
    // a newer page into a stream with data does not count
    favourites->addStatuses({st(1)}, 1);
    // Read after the older addition, which may move the counter, so the comparison covers the
    // newer addition alone.
    const uint64_t before = favourites->loadedPage();
    favourites->addStatuses({st(2)}, 0);
    EXPECT_EQ(favourites->loadedPage(), before);

    // topic: the first (newer) page does not count but raises the page to 1
    auto topic = std::make_shared<PliroTrendStatusesStream>();
    topic->setAccount(account);
    topic->setTrendName(QStringLiteral("weekend"));
    load(topic, true);
    EXPECT_EQ(topic->loadedPage(), 1u);
    // The older load asks for the page after the 1 set by the first load, and its success makes
    // the counter 2.
    topic->retryLoadOlder();
    waitFor([&] { return !topic->isLoadingOlder(); });
    EXPECT_EQ(topic->loadedPage(), 2u);
}

TEST_F(StreamKinds, CommentChainWalksUpAndEnds) {
    const uint64_t statusID = someStatusID();
    // The top of the chain is put straight into the server; B and C go through the API as replies,
    // so that each knows the comment it answers.
    const uint64_t a = server.addComment(server.demoUserId(), statusID, "A");
    auto replyTo = [&](uint64_t commentID, const QString &text) {
        auto d = run([&](PliroAPI &api) { api.reply(text, statusID, commentID); });
        // The ID is taken from the server's answer. If the reply failed, the missing member reads
        // as 0, which the assertions below catch.
        return uint64_t(jsonOf(d->last()).toObject().value("id").toInteger());
    };
    const uint64_t b = replyTo(a, QStringLiteral("B"));
    const uint64_t c = replyTo(b, QStringLiteral("C"));
    ASSERT_NE(b, 0u);
    ASSERT_NE(c, 0u);
    // C is fetched again so that the source comes with the comment it replies to, since the chain
    // takes its first step from there.
    auto fetched = run([&](PliroAPI &api) { api.commentWithID(c); });
    auto source = std::dynamic_pointer_cast<ObjectArray>(fetched->last())->as<PliroComment>().at(0);
    ASSERT_TRUE(source->replyToComment());

    auto chain = std::make_shared<PliroCommentConversationStream>();
    chain->setAccount(account);
    chain->setSourceComment(source);
    chain->loadNewer(); // nothing newer, and no flag left behind
    EXPECT_FALSE(chain->isLoadingNewer());
    auto r = load(chain, false);
    // The first step asks for the direct parent by its ID: C answers B, so B is requested.
    EXPECT_EQ(paramMap(r).at("cids"), std::to_string(b));
    // B itself answers A, so there is one more step to make.
    EXPECT_FALSE(chain->isStreamEnded());
    load(chain, false);
    ASSERT_EQ(chain->statuses()->size(), 2u);
    // Comments stand in the order they were met going up: B at 0, A at 1.
    EXPECT_EQ((*chain->statuses())[1]->sid(), a);
    // A answers no comment, so the chain ends with the load that brought it and needs no further
    // empty answer to find out.
    EXPECT_TRUE(chain->isStreamEnded());
    for (const auto &s : *chain->statuses()) {
        // The cast relies on the chain holding comments and nothing else.
        auto comment = std::dynamic_pointer_cast<PliroComment>(s);
        EXPECT_FALSE(comment->treatReplyingStatusAsQuoted());
        EXPECT_FALSE(comment->treatReplyingCommentAsQuoted());
    }
    // at the top of the chain nothing more is sent
    server.clearRequests();
    chain->retryLoadOlder();
    EXPECT_TRUE(chain->isStreamEnded());
    EXPECT_FALSE(chain->isLoadingOlder());
    spin();
    EXPECT_TRUE(server.requests().empty());

    auto lone = std::make_shared<PliroCommentConversationStream>();
    lone->setAccount(account);
    auto first = std::make_shared<PliroComment>();
    first->setSid(a);
    // The source has an ID but no comment it replies to, so the first older load ends the stream
    // without sending anything.
    lone->setSourceComment(first);
    lone->loadOlder();
    EXPECT_TRUE(lone->isStreamEnded());
    EXPECT_FALSE(lone->isLoadingOlder());
}

TEST_F(StreamKinds, RepliesAndRepostsClearTheirQuoteFlags) {
    auto comment = std::make_shared<PliroComment>();
    comment->setSid(5);
    // Raised beforehand, so a false reading afterwards shows that adding cleared it. The change is
    // visible on the object the test still holds: the stream works on that very object, not on a
    // copy.
    comment->setTreatReplyingStatusAsQuoted(true);
    auto replies = std::make_shared<PliroRepliesStream>();
    replies->addStatuses({comment}, 0);
    EXPECT_FALSE(comment->treatReplyingStatusAsQuoted());
    auto repost = st(6);
    repost->setTreatRetweetedStatusAsQuoted(true);
    auto reposts = std::make_shared<PliroRepostsStream>();
    reposts->addStatuses({repost}, 1);
    EXPECT_FALSE(repost->treatRetweetedStatusAsQuoted());
}

TEST_F(StreamKinds, NewsReachesTheNotificationCentreOnlyOnTop) {
    auto center = std::make_shared<RecordingCenter>();
    // Takes the place of the shared centre for this test and is given up again at its end, so
    // later tests do not report into it.
    PliroUserNotificationCenter::setDefaultUserNotificationCenter(center);
    auto timeline = std::make_shared<PliroTimelineStream>();
    timeline->setAccount(account);
    load(timeline, true); // the first page: type 1, no news
    // Needed for the next step, because a newer page counts as news just when the stream already
    // has statuses.
    ASSERT_TRUE(timeline->hasData());
    EXPECT_TRUE(center->calls.empty());
    server.addStatus(server.demoUserId(), "fresh news");
    load(timeline, true);
    ASSERT_EQ(center->calls.size(), 1u);
    EXPECT_EQ(center->calls[0].kind, "statuses");
    // One, not the size of the page: statuses already listed are left out of the news.
    EXPECT_EQ(center->calls[0].count, 1u);
    EXPECT_EQ(center->calls[0].account, account);

    // the other kinds, by direct additions
    struct Row {
        std::shared_ptr<PliroAccountStream> stream;
        const char *kind; // null: no news
    };
    // Mentions in comments are reported as mentions, not as comments. Comments written by the
    // account itself and favourites report nothing.
    const std::vector<Row> rows = {{std::make_shared<PliroMentionsStream>(), "mentions"},
                                   {std::make_shared<PliroCommentMentionsStream>(), "mentions"},
                                   {std::make_shared<PliroCommentsToMeStream>(), "comments"},
                                   {std::make_shared<PliroCommentsTimelineStream>(), "comments"},
                                   {std::make_shared<PliroCommentsByMeStream>(), nullptr},
                                   {std::make_shared<PliroFavoritesStream>(), nullptr}};
    for (const auto &row : rows) {
        center->calls.clear();
        row.stream->setAccount(account);
        // For each kind the newer page into the empty stream is handled as older, and the page
        // with 11 is older by request, so both stay silent. The third addition meets a filled
        // stream and is the first that may report.
        row.stream->addStatuses({st(10)}, 0); // first page: type 1
        row.stream->addStatuses({st(11)}, 1);
        EXPECT_TRUE(center->calls.empty());
        row.stream->addStatuses({st(10)}, 0); // duplicates only: still told, with none
        if (row.kind) {
            ASSERT_EQ(center->calls.size(), 1u);
            EXPECT_EQ(center->calls[0].kind, row.kind);
            EXPECT_EQ(center->calls[0].count, 0u);
        } else {
            EXPECT_TRUE(center->calls.empty());
        }
    }
    PliroUserNotificationCenter::setDefaultUserNotificationCenter(nullptr);
}

// --- without the network -------------------------------------------------------------

namespace {

// Reuses an account already in the shared set, so one user ID does not end up there twice. Being
// in the set is what lets an archived stream find its account again.
std::shared_ptr<PliroAccount> rootAccount(uint64_t id) {
    if (auto existing = Pliro::sharedPliro()->accountWithUserID(id)) return existing;
    auto account = std::make_shared<PliroAccount>();
    account->setUser(userOf(id, QStringLiteral("owner")));
    Pliro::sharedPliro()->addAccountPostsNotification(account, false);
    return account;
}

class StreamKindsOffline : public ::testing::Test {
protected:
    void SetUp() override {
        // Autosave names contain the host, so it is fixed for all tests of this fixture.
        foundation::ServiceSettings::overrideForTests(QJsonObject{{"webHost", "web.pliro.test"}});
    }
    void TearDown() override {
        // Drops the accounts a test put into the shared set; otherwise the next test would meet
        // them.
        Pliro::resetSharedForTests();
        foundation::ServiceSettings::overrideForTests(QJsonObject());
    }
};

} // namespace

TEST_F(StreamKindsOffline, AutosaveNamesAsExactStrings) {
    auto account = rootAccount(900);
    auto status = st(1234);
    auto user = userOf(56, QStringLiteral("someone"));
    auto list = PliroList::listWithDictionary(QJsonObject{{"idstr", "9"}, {"name", "friends"}});
    list->setAccount(account);
    auto search = std::make_shared<PliroSearchStatusesStream>();
    search->setKeyword(QStringLiteral("cats"));
    auto topic = std::make_shared<PliroTrendStatusesStream>();
    topic->setTrendName(QStringLiteral("weekend"));
    auto userStream = std::make_shared<PliroUserStream>();
    userStream->setUser(user);
    auto conversation = std::make_shared<PliroCommentConversationStream>();
    auto commentsTimeline = std::make_shared<PliroCommentsTimelineStream>();
    // The common start of the names: host and account ID, so two accounts never share a saved
    // position.
    const QString p = QStringLiteral("statuses/web.pliro.test/900/");
    // Two rows show the bare ends of the scheme: a plain user stream stops after the user's ID,
    // and the comment conversation adds nothing to the account's part. The list is named by its
    // name, "friends", and not by its ID 9.
    const std::vector<std::pair<std::shared_ptr<PliroAccountStream>, QString>> rows = {
        {account->timelineStream(), p + "timeline.scrollPosition"},
        {account->statusMentionsStream(), p + "mentions.scrollPosition"},
        {account->commentMentionsStream(), p + "comment_mentions.scrollPosition"},
        {account->commentsToMeStream(), p + "comments_to_me.scrollPosition"},
        {account->commentsByMeStream(), p + "comments_by_me.scrollPosition"},
        {commentsTimeline, p + "comment.scrollPosition"},
        {account->favoritesStream(), p + "favorites.scrollPosition"},
        {account->likesStreamForStatus(status), p + "1234/Likes.scrollPosition"},
        {account->repliesStreamForStatus(status), p + "1234/Replies.scrollPosition"},
        {account->repostsStreamForStatus(status), p + "1234/Reposts.scrollPosition"},
        {list->stream(), p + "list/friends.scrollPosition"},
        {search, p + "search/statuses/cats.scrollPosition"},
        {topic, p + "trend/weekend.scrollPosition"},
        {userStream, p + "user/56/"},
        {account->timelineStreamForUser(user), p + "user/56/timeline.scrollPosition"},
        {conversation, p},
    };
    for (const auto &[stream, name] : rows) {
        // Streams obtained from the account or the list bring their account along; the ones made
        // by hand above do not and get it here.
        if (!stream->account()) stream->setAccount(account);
        EXPECT_EQ(stream->autosaveName(), name);
        EXPECT_EQ(stream->viewedMostRecentIDKey(), name + "/viewedMostRecentID");
    }
    EXPECT_EQ(account->commentsByMeStream()->unreadCount(), 0);
    // The cap depends on the kind: mentions may grow to 3000 before older loads stop, the timeline
    // to 500.
    EXPECT_EQ(account->statusMentionsStream()->maxCount(), 3000);
    EXPECT_EQ(account->timelineStream()->maxCount(), 500);
}

TEST_F(StreamKindsOffline, ArchivesDecodeToLiveStreamsOrNothing) {
    auto account = rootAccount(901);
    // Encodes and decodes within one process, so the result can be a live object that already
    // exists and not just a new one.
    auto roundTrip = [](const std::shared_ptr<PliroStream> &s) {
        return foundation::KeyedUnarchiver::unarchiveObject(foundation::KeyedArchiver::archivedData(s));
    };
    // the six owned kinds come back as the account's own streams
    auto decoy = std::make_shared<PliroTimelineStream>();
    // This stream has the right account but is not the account's own. Getting the account's stream
    // back shows that the archive records kind and account and that decoding looks the stream up.
    decoy->setAccount(account);
    EXPECT_EQ(roundTrip(decoy), account->timelineStream());
    EXPECT_EQ(roundTrip(account->statusMentionsStream()), account->statusMentionsStream());
    EXPECT_EQ(roundTrip(account->commentMentionsStream()), account->commentMentionsStream());
    EXPECT_EQ(roundTrip(account->commentsToMeStream()), account->commentsToMeStream());
    EXPECT_EQ(roundTrip(account->commentsByMeStream()), account->commentsByMeStream());
    EXPECT_EQ(roundTrip(account->favoritesStream()), account->favoritesStream());

    // The three streams of one status archive it alike: it comes back with the
    // account (both show in the autosave name); without one nothing does.
    const std::vector<std::pair<
        const char *, std::function<std::shared_ptr<PliroStream>(const std::shared_ptr<PliroStatus> &)>>>
        ofOneStatus = {{"replies", [&](const auto &s) { return account->repliesStreamForStatus(s); }},
                       {"reposts", [&](const auto &s) { return account->repostsStreamForStatus(s); }},
                       {"likes", [&](const auto &s) { return account->likesStreamForStatus(s); }}};
    for (const auto &kind : ofOneStatus) {
        SCOPED_TRACE(kind.first);
        const auto stream = kind.second(st(77));
        const auto back = std::dynamic_pointer_cast<PliroStream>(roundTrip(stream));
        ASSERT_TRUE(back);
        // Class and name together show that the right kind came back for the right status, since
        // the three kinds differ in both.
        EXPECT_EQ(back->className(), stream->className());
        EXPECT_EQ(back->autosaveName(), stream->autosaveName());
        EXPECT_TRUE(back->autosaveName().contains(QStringLiteral("/901/77/")));
        // Without a status there is nothing to tie the stream to, so decoding gives null.
        EXPECT_EQ(roundTrip(kind.second(nullptr)), nullptr);
    }

    auto search = std::make_shared<PliroSearchStatusesStream>();
    search->setAccount(account);
    auto searchBack = std::dynamic_pointer_cast<PliroSearchStatusesStream>(roundTrip(search));
    // A search without a keyword still decodes, to a stream whose keyword is null, unlike the user
    // timeline below, which is refused without its user.
    ASSERT_TRUE(searchBack);
    EXPECT_TRUE(searchBack->keyword().isNull());
    auto topic = std::make_shared<PliroTrendStatusesStream>();
    topic->setAccount(account);
    topic->setTrendName(QStringLiteral("t"));
    EXPECT_EQ(std::dynamic_pointer_cast<PliroTrendStatusesStream>(roundTrip(topic))->trendName(),
              QStringLiteral("t"));

    auto users = std::make_shared<PliroUserTimelineStream>();
    users->setAccount(account);
    // The same stream is tried twice: without a user it decodes to null, with one it comes back.
    EXPECT_EQ(roundTrip(users), nullptr);
    users->setUser(userOf(3, QStringLiteral("x")));
    EXPECT_TRUE(std::dynamic_pointer_cast<PliroUserTimelineStream>(roundTrip(users)));
    auto conversation = std::make_shared<PliroCommentConversationStream>();
    conversation->setAccount(account);
    // No source comment was set here, and the result is nothing, not an empty conversation.
    EXPECT_EQ(roundTrip(conversation), nullptr);

    auto gone = std::make_shared<PliroTimelineStream>();
    gone->setAccount(std::make_shared<PliroAccount>()); // user ID 0, in no set
    EXPECT_EQ(roundTrip(gone), nullptr);
}

TEST_F(StreamKindsOffline, FavouritesFollowFavouriteChanges) {
    auto account = rootAccount(902);
    auto favourites = account->favoritesStream();
    // The stream belongs to the account, so it is emptied to make sure that the three statuses
    // added next are its whole content.
    favourites->statuses()->clear();
    favourites->addStatuses({st(30), st(20), st(10)}, 1);
    // Remembered for the last check: changes that come in by notification must not count as loaded
    // pages, or the next older load would skip one.
    const uint64_t pages = favourites->loadedPage();
    std::vector<foundation::Notification> seen;
    auto token = NotificationCenter::defaultCenter().addObserver(
        QString(), favourites, [&](const foundation::Notification &n) { seen.push_back(n); });
    // The sender is a parameter because the stream listens to its own account alone; the status
    // itself travels in the user info.
    auto post = [&](const foundation::ObjectRef &sender, const std::shared_ptr<PliroStatus> &s) {
        NotificationCenter::defaultCenter().post(PliroStatusFavoriteStateDidChangeNotifiaction, sender,
                                                 {{QStringLiteral("status"), foundation::toVariant(s)}});
    };
    auto listed = [&] {
        std::vector<uint64_t> out;
        for (const auto &s : *favourites->statuses())
            out.push_back(s->sid());
        return out;
    };
    // A separate object with a listed ID, so it has to be matched by ID. The list 30, 20, 10
    // becomes 10, 30, 20: a status already listed is moved to the front and not added twice.
    auto moved = st(10);
    moved->setFavorited(true);
    post(account, moved);
    EXPECT_EQ(listed(), (std::vector<uint64_t>{10, 30, 20}));
    ASSERT_EQ(seen.size(), 1u);
    // A move is announced as a plain change, since no status is new to the list.
    EXPECT_EQ(seen[0].name, PliroStreamStatusChangedNotification);

    seen.clear();
    auto fresh = st(40);
    fresh->setFavorited(true);
    post(account, fresh);
    EXPECT_EQ(listed(), (std::vector<uint64_t>{40, 10, 30, 20}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, PliroStatusStreamDidReceiveNewStatusesNotificationKey);
    // An unknown favourite goes to the front and is announced like a newer page, with type 0.
    EXPECT_EQ(seen[0].userInfo.value(PliroStatusStreamNotificationAddingTypeKey).toLongLong(), 0);

    seen.clear();
    post(account, st(99)); // not favourited, not listed
    EXPECT_EQ(listed().size(), 4u);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, PliroStatusStreamDidRemoveStatusNotificationKey);
    // The removal is announced even though nothing was listed, so observers have to expect
    // NotFound as the index and must not use it as a row.
    EXPECT_EQ(seen[0].userInfo.value(PliroStatusStreamNotificationStatusIndexKey).toLongLong(),
              PliroStream::NotFound);
    post(account, st(30));
    EXPECT_EQ(listed(), (std::vector<uint64_t>{40, 10, 20}));

    seen.clear();
    // The status is listed and favourited, so it would cause a change if the sender were not
    // checked. Neither another account nor a null sender may have an effect.
    post(rootAccount(903), fresh); // another account
    post(nullptr, fresh);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(favourites->loadedPage(), pages);
}

TEST_F(StreamKindsOffline, UserTimelineCacheAndPruning) {
    // Time stands still unless the test moves it, which makes the ten-minute limit testable
    // without waiting.
    auto clock = foundation::VirtualClock::installNew();
    auto account = rootAccount(904);
    auto user = userOf(8, QStringLiteral("cached"));
    auto first = account->timelineStreamForUser(user);
    // Another user object with the same screen name gets the same stream, as the cache is keyed by
    // that name and not by the object.
    EXPECT_EQ(account->timelineStreamForUser(userOf(8, QStringLiteral("cached"))), first);
    EXPECT_TRUE(account->userDetailsStreamsCache().count(QStringLiteral("cached/timeline")));
    first->setCacheTime(foundation::Clock::timeIntervalSinceReferenceDate()); // its screen went away
    clock->advance(599);
    account->pruneStatusCache();
    // At 599 seconds the stream is kept. Two seconds later, at 601, it is dropped, although it was
    // fetched in between: a lookup does not renew the stamp.
    EXPECT_EQ(account->timelineStreamForUser(user), first);
    clock->advance(2);
    account->pruneStatusCache();
    EXPECT_NE(account->timelineStreamForUser(user), first);
    // never stamped: gone at the next prune
    auto unstamped = account->timelineStreamForUser(user);
    account->pruneStatusCache();
    EXPECT_NE(account->timelineStreamForUser(user), unstamped);
    // An account without a user of its own gives no stream at all, so callers have to be ready for
    // null.
    EXPECT_EQ(std::make_shared<PliroAccount>()->timelineStreamForUser(user), nullptr);
    // Takes the virtual clock out again, so later tests do not run on frozen time.
    foundation::Clock::install(nullptr);
}
