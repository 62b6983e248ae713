// Account activity against the stand-in: notification options, the unread poll
// and its answer, sending every kind of composition, favourite and like
// settlement, deletes, saved searches, friend groups and the weighted length.

#include "AccountTestSupport.h"
#include "CatalogueTestSupport.h"
#include "Clock.h"
#include "NotificationCenter.h"
#include "PliroAccountDelegate.h"
#include "PliroComment.h"
#include "PliroComposition.h"
#include "PliroConcreteStatusesStream.h"
#include "PliroDirectMessagesConversationManager.h"
#include "PliroFavoritesStream.h"
#include "PliroList.h"
#include "PliroRequestError.h"
#include "PliroStatus.h"
#include "PliroUnread.h"
#include "PliroUserNotificationCenter.h"
#include "PliroWeightedTextLength.h"
#include "RecordingNotificationBackend.h"
#include "UserNotificationCenter.h"

#include <algorithm>
#include <limits>
#include <set>

using namespace servicetest;
using sandbox::Pairs;

namespace {

class TestComposition : public PliroComposition {
public:
    void didSend(const foundation::ObjectRef &result) override {
        events.push_back("didSend");
        results.push_back(result);
    }
    void errorSending() override { events.push_back("errorSending"); }
    bool isDirectMessage() const override { return type_ == 3; }
    bool canPostImage() const override { return type_ == 0; }
    bool requiresUserInput() const override { return true; }
    int64_t type() const override { return type_; }
    void setType(int64_t t) override { type_ = t; }
    QString text() const override { return text_; }
    void setText(const QString &t) override { text_ = t; }
    std::shared_ptr<PliroUser> replyToUser() const override { return nullptr; }
    void setReplyToUser(const std::shared_ptr<PliroUser> &) override {}
    std::shared_ptr<PliroUser> directMessageUser() const override { return dmUser_; }
    void setDirectMessageUser(const std::shared_ptr<PliroUser> &u) override { dmUser_ = u; }
    std::shared_ptr<PliroBaseStatus> retweetingStatus() const override { return retweeting_; }
    void setRetweetingStatus(const std::shared_ptr<PliroBaseStatus> &s) override { retweeting_ = s; }
    std::shared_ptr<PliroBaseStatus> replyToStatus() const override { return replyTo_; }
    void setReplyToStatus(const std::shared_ptr<PliroBaseStatus> &s) override { replyTo_ = s; }
    double latitude() const override { return 0; }
    void setLatitude(double) override {}
    double longitude() const override { return 0; }
    void setLongitude(double) override {}
    int64_t characterLimit() const override { return 140; }
    int64_t uploadImageCountLimit() const override { return 9; }
    std::vector<std::shared_ptr<PliroUploadImage>> uploadImages() const override { return {}; }
    void setUploadImages(const std::vector<std::shared_ptr<PliroUploadImage>> &) override {}

    std::vector<std::string> events;
    std::vector<foundation::ObjectRef> results;

private:
    int64_t type_ = 0;
    QString text_;
    std::shared_ptr<PliroUser> dmUser_;
    std::shared_ptr<PliroBaseStatus> retweeting_, replyTo_;
};

class TestDelegate : public PliroAccountDelegate {
public:
    void accountDidCheckingUnreadCount(const std::shared_ptr<PliroAccount> &) override { ++checks; }
    void accountFinishCheckingUnreadCount(const std::shared_ptr<PliroAccount> &,
                                          const std::shared_ptr<PliroUnread> &u) override {
        unread.push_back(u);
    }
    void accountDidFailToPost(const std::shared_ptr<PliroAccount> &,
                              const std::shared_ptr<PliroComposition> &, const QString &message,
                              const std::shared_ptr<PliroRequestError> &) override {
        failures.push_back(message);
    }
    int checks = 0;
    std::vector<std::shared_ptr<PliroUnread>> unread;
    QStringList failures;
};

std::string paramOr(const Pairs &pairs, const std::string &key, const std::string &fallback = "<absent>") {
    for (const auto &[k, v] : pairs)
        if (k == key) return v;
    return fallback;
}

std::shared_ptr<PliroUser> userNamed(const QString &name, uint64_t id = 1) {
    auto u = std::make_shared<PliroUser>();
    u->setUserID(id);
    u->setScreenName(name);
    return u;
}

std::shared_ptr<PliroStatus> statusWith(uint64_t sid, const QString &author, const QString &text) {
    auto s = std::make_shared<PliroStatus>();
    s->setSid(sid);
    s->setUser(userNamed(author));
    s->setText(text);
    return s;
}

sandbox::Answer answer(const std::string &path, int status, const std::string &body) {
    sandbox::Answer a;
    a.path = path;
    a.status = status;
    a.body = body;
    return a;
}

class Activity : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        if (HasFatalFailure()) return;
        calls = std::make_unique<accounttest::CallsInFlight>();
        backend = std::make_shared<desktop::RecordingNotificationBackend>();
        system = desktop::UserNotificationCenter::create(backend);
        system->setApplicationFrontmostOverride(false);
        desktop::UserNotificationCenter::setDefaultCenter(system);
        delegate = std::make_shared<TestDelegate>();
        account->setDelegate(delegate);
    }
    void TearDown() override {
        account->stopDirectMessageStreaming();
        desktop::UserNotificationCenter::setDefaultCenter(nullptr);
        foundation::Clock::install(nullptr);
        // The loads' answers and the database work they start end here, not at exit.
        if (calls) calls->finish();
        CatalogueTest::TearDown();
    }
    std::unique_ptr<accounttest::CallsInFlight> calls;

    // Sends the composition and waits for its outcome, then for the stand-in to
    // have seen `requests` requests.
    void send(const std::shared_ptr<TestComposition> &c, size_t requests = 1) {
        server.clearRequests();
        account->sendCompletedComposition(c);
        ASSERT_TRUE(waitFor([&] { return !c->results.empty() && server.requests().size() >= requests; }));
        spin();
    }

    // The remind host's reset types sent since the last clear; they travel
    // side by side, so their order of arrival is not theirs.
    std::multiset<std::string> resets() const {
        std::multiset<std::string> out;
        for (const auto &r : server.requestsTo("remind/set_count.json"))
            out.insert(paramOr(r.form, "type"));
        return out;
    }

    // Paths of everything but the poll and the resets.
    std::set<std::string> loads() const {
        std::set<std::string> out;
        for (const auto &r : server.requests())
            if (r.path.find("/remind/") == std::string::npos) out.insert(r.path);
        return out;
    }

    std::shared_ptr<desktop::RecordingNotificationBackend> backend;
    std::shared_ptr<desktop::UserNotificationCenter> system;
    std::shared_ptr<TestDelegate> delegate;
};

int countPosts(const QString &name, const foundation::ObjectRef &object, const std::function<void()> &action,
               int *beforeAnswer = nullptr) {
    int posts = 0;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        name, object, [&](const foundation::Notification &) { ++posts; });
    action();
    if (beforeAnswer) *beforeAnswer = posts;
    spin();
    return posts;
}

} // namespace

TEST(ActivityOptions, VersionNotificationOptionsConvertsOnlyTheTwoBitLayout) {
    const std::vector<std::pair<uint64_t, uint64_t>> table = {
        {0x0, 0xFFFFFFFF80004920},        // system notifications for all but statuses
        {0x3FF, 0xFFFFFFFF80007FFB},      // every old pair set
        {0x1, 0xFFFFFFFF80004921},        // statuses in the status-bar item stay at bit 0
        {0x4, 0xFFFFFFFF80004928},        // mentions' status-bar bit moves from 2 to 3
        {0x7FFFFFFF, 0xFFFFFFFF80FFFFFB}, // bits above 18 are dropped
        {0xFFFFFFFF80005B69, 0xFFFFFFFF80005B69},
        {0x80000000, 0x80000000}, // above 0x7FFFFFFF: unchanged
        {0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF},
    };
    for (const auto &[stored, expected] : table) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(uint64_t(PliroAccount::versionNotificationOptions(int64_t(stored))), expected);
    }
    EXPECT_EQ(PliroAccount::kDefaultNotificationOptions, -2147460247);
}

TEST_F(Activity, DefaultOptionsLightTheStatusItemButNeverTheDockBadge) {
    account->setSuperpowerToken(QString()); // the service counter counts for messages
    account->setNewCommentsCount(1);
    EXPECT_TRUE(account->hasFreshComments());
    EXPECT_TRUE(account->hasAnythingUnread());
    EXPECT_TRUE(account->hasFreshAnythingApplicableToStatusItem());
    EXPECT_FALSE(account->hasFreshAnythingApplicableToDockBadge());
    account->setNewStatusesCount(5);
    account->setNewStatusMentionsCount(2);
    account->setNewCommentMentionsCount(3);
    account->setNewDirectMessagesCount(7);
    account->setNewFollowersCount(11);
    EXPECT_EQ(account->newMentionsCount(), 5);
    EXPECT_EQ(account->unreadCountForDockBadge(), 0);

    // Each dock bit adds its own category.
    const std::vector<std::pair<int64_t, int64_t>> dock = {
        {0x2, 5}, {0x10, 5}, {0x80, 1}, {0x400, 7}, {0x2000, 11}, {0x2 | 0x80 | 0x2000, 17}};
    for (const auto &[bits, sum] : dock) {
        SCOPED_TRACE(bits);
        account->setNotificationOptions(int64_t(0xFFFFFFFF80000000ull) | bits);
        EXPECT_EQ(account->unreadCountForDockBadge(), sum);
        EXPECT_TRUE(account->hasFreshAnythingApplicableToDockBadge());
        EXPECT_FALSE(account->hasFreshAnythingApplicableToStatusItem());
    }
}

TEST_F(Activity, UnreadPollAnswerLoadsStreamsAndResetsTheirCounters) {
    struct Row {
        const char *name;
        std::string body;
        std::set<std::string> loads;
        std::multiset<std::string> resets;
    };
    const std::vector<Row> rows = {
        {"nothing new",
         R"({"status":0,"follower":0,"cmt":0,"dm":0,"mention_status":0,"mention_cmt":0})",
         {},
         {}},
        {"statuses", R"({"status":3})", {"/2/statuses/friends_timeline.json"}, {}},
        {"status mentions", R"({"mention_status":2})", {"/2/statuses/mentions.json"}, {"mention_status"}},
        {"comment mentions", R"({"mention_cmt":1})", {"/2/comments/mentions.json"}, {"mention_cmt"}},
        {"comments", R"({"cmt":4})", {"/2/comments/to_me.json"}, {"cmt"}},
        {"messages", R"({"dm":2})", {"/2/direct_messages.json", "/2/direct_messages/sent.json"}, {"dm"}},
        {"everything",
         R"({"status":1,"follower":0,"cmt":1,"dm":0,"mention_status":1,"mention_cmt":1})",
         {"/2/statuses/friends_timeline.json", "/2/statuses/mentions.json", "/2/comments/mentions.json",
          "/2/comments/to_me.json"},
         {"mention_status", "mention_cmt", "cmt"}},
        {"negative and malformed counters", R"({"status":-4,"cmt":"x","mention_status":null})", {}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh account each time: loaded streams replace the service counters.
        account = std::make_shared<RecordingAccount>();
        account->setUser(userNamed(QString(), server.demoUserId()));
        account->setApiRoot(apiRoot());
        account->setOAuth2Token(ordinaryToken);
        account->setSuperpowerToken(privilegedToken);
        account->setDelegate(delegate);
        delegate->unread.clear();
        server.clearRequests();
        server.setNextAnswers(answer("remind/unread_count.json", 200, row.body));
        account->refreshTimelines();
        ASSERT_TRUE(waitFor([&] { return !delegate->unread.empty(); }));
        ASSERT_TRUE(waitFor(
            [&] { return loads().size() >= row.loads.size() && resets().size() >= row.resets.size(); }));
        spin();
        EXPECT_EQ(loads(), row.loads);
        EXPECT_EQ(resets(), row.resets);
        if (row.loads.empty()) {
            EXPECT_FALSE(account->hasAnythingUnread());
            // Read as 32-bit numbers; a negative count is taken as none.
            EXPECT_EQ(account->newStatusesCount(), 0);
            EXPECT_EQ(account->newCommentsCount(), 0);
            EXPECT_EQ(account->newStatusMentionsCount(), 0);
        }
        account->stopDirectMessageStreaming();
    }
    EXPECT_EQ(delegate->checks, int(rows.size()));

    // A counter beyond 32 bits keeps its low 32 bits (0x5AF3107A3FFF gives
    // 0x107A3FFF); one whose low 32 bits are negative counts as none.
    account->setSuperpowerToken(QString());
    struct Wide {
        const char *body;
        int64_t count;
    };
    for (const Wide &wide : {Wide{R"({"dm":99999999999999})", 276447231}, Wide{R"({"dm":4294967295})", 0},
                             Wide{R"({"dm":"2147483647"})", 2147483647}}) {
        SCOPED_TRACE(wide.body);
        server.setNextAnswers(answer("remind/unread_count.json", 200, wide.body));
        delegate->unread.clear();
        account->refreshTimelines();
        ASSERT_TRUE(waitFor([&] { return !delegate->unread.empty(); }));
        EXPECT_EQ(account->newDirectMessagesCount(), wide.count);
    }

    // A refused poll or a garbage answer changes nothing and finishes nothing.
    account->setNewCommentsCount(6);
    for (const auto &bad :
         {answer("remind/unread_count.json", 500,
                 R"({"error":"boom","error_code":10001,"request":"/2/remind/unread_count.json"})"),
          answer("remind/unread_count.json", 200, "{not json")}) {
        delegate->unread.clear();
        server.clearRequests();
        server.setNextAnswers(bad);
        account->refreshTimelines();
        ASSERT_TRUE(waitFor([&] { return server.requestsTo("remind/unread_count.json").size() == 1; }));
        spin(60);
        EXPECT_TRUE(delegate->unread.empty());
        EXPECT_EQ(account->newCommentsCount(), 6);
        EXPECT_TRUE(resets().empty());
    }
}

TEST_F(Activity, MoreFollowersRaiseOneNotificationTheSameCountNone) {
    for (const auto &[body, shown] : std::vector<std::pair<std::string, size_t>>{{R"({"follower":3})", 1},
                                                                                 {R"({"follower":3})", 1},
                                                                                 {R"({"follower":1})", 1},
                                                                                 {R"({"follower":2})", 2}}) {
        SCOPED_TRACE(body);
        delegate->unread.clear();
        server.setNextAnswers(answer("remind/unread_count.json", 200, body));
        account->refreshTimelines();
        ASSERT_TRUE(waitFor([&] { return !delegate->unread.empty(); }));
        EXPECT_EQ(backend->shown().size(), shown);
    }
    EXPECT_EQ(account->newFollowersCount(), 2);
    EXPECT_EQ(backend->shown().back()->userInfo().value(PliroUserNotificationUserInfoItemTypeKey).toInt(),
              int(PliroUserNotificationCenter::NewFollowers));
    account->resetUnreadCountWithType(4);
    EXPECT_EQ(account->newFollowersCount(), 0);
}

TEST_F(Activity, ANonZeroMessageCountRefreshesTheManagerWhoseCountThenCounts) {
    auto manager = account->directMessagesManager();
    ASSERT_TRUE(manager);
    server.clearRequests();
    account->setNewDirectMessagesCount(0);
    spin();
    EXPECT_TRUE(server.requests().empty());
    account->setNewDirectMessagesCount(4);
    ASSERT_TRUE(waitFor([&] { return !manager->isLoading() && resets().size() == 1; }));
    EXPECT_EQ(resets(), std::multiset<std::string>{"dm"});
    EXPECT_EQ(server.requestsTo("direct_messages.json").size(), 1u);
    EXPECT_EQ(account->newDirectMessagesCount(), 0) << "the manager's unread conversations";
}

TEST_F(Activity, SendingEveryKindOfComposition) {
    const uint64_t sid = someStatusID();
    ASSERT_NE(sid, 0u);
    const uint64_t cid = server.addComment(server.demoUserId(), sid, "nice");
    auto target = statusWith(sid, "anna", "the status");
    auto comment = std::make_shared<PliroComment>();
    comment->setSid(cid);
    comment->setUser(userNamed("bob"));
    comment->setText("nice");
    comment->setReplyToStatus(target);
    auto longComment = std::make_shared<PliroComment>(*comment);
    longComment->setText(QString(140, QChar(0x4E2D)));
    auto quoting = statusWith(sid, "anna", "quoting");
    quoting->setRetweetedStatus(statusWith(sid + 1, "carl", "original"));
    quoting->setTreatRetweetedStatusAsQuoted(true);

    struct Row {
        const char *name;
        int64_t type;
        std::shared_ptr<PliroBaseStatus> replyTo, retweeting;
        std::vector<std::pair<std::string, Pairs>> requests; // path and the fields that matter
    };
    const std::string id = std::to_string(sid), c = std::to_string(cid);
    const std::vector<Row> rows = {
        {"status", 0, nullptr, nullptr, {{"/2/statuses/update.json", {{"status", "hi"}}}}},
        {"unknown type posts a status",
         5,
         nullptr,
         nullptr,
         {{"/2/statuses/update.json", {{"status", "hi"}}}}},
        {"repost",
         2,
         nullptr,
         target,
         {{"/2/statuses/repost.json", {{"status", "hi"}, {"id", id}, {"is_comment", "0"}}}}},
        {"repost also commented",
         2,
         target,
         target,
         {{"/2/statuses/repost.json", {{"status", "hi"}, {"id", id}, {"is_comment", "1"}}}}},
        {"comment", 1, target, nullptr, {{"/2/comments/create.json", {{"comment", "hi"}, {"id", id}}}}},
        {"reply to a comment",
         1,
         comment,
         nullptr,
         {{"/2/comments/reply.json", {{"comment", "hi"}, {"id", id}, {"cid", c}}}}},
        {"reply to a comment, also reposted",
         1,
         comment,
         target,
         {{"/2/comments/reply.json", {{"comment", "hi"}, {"id", id}, {"cid", c}}},
          {"/2/statuses/repost.json", {{"status", "hi //@bob:nice"}, {"id", id}, {"is_comment", "0"}}}}},
        {"quotation over 140 is left out",
         1,
         longComment,
         target,
         {{"/2/comments/reply.json", {{"comment", "hi"}, {"cid", c}}},
          {"/2/statuses/repost.json", {{"status", "hi"}, {"is_comment", "0"}}}}},
        {"comment on a quoting status, also reposted",
         1,
         quoting,
         quoting,
         {{"/2/comments/create.json", {{"comment", "hi"}, {"id", id}}},
          {"/2/statuses/repost.json", {{"status", "hi //@anna:quoting"}, {"id", id}}}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto composition = std::make_shared<TestComposition>();
        composition->setType(row.type);
        composition->setText("hi");
        composition->setReplyToStatus(row.replyTo);
        composition->setRetweetingStatus(row.retweeting);
        send(composition, row.requests.size());
        EXPECT_EQ(composition->events, std::vector<std::string>{"didSend"}) << "only the first outcome";
        // The two requests of a reply that is also reposted travel side by side.
        const auto all = server.requests();
        ASSERT_EQ(all.size(), row.requests.size());
        for (const auto &request : row.requests) {
            const auto &path = request.first;
            const auto &fields = request.second;
            SCOPED_TRACE(path);
            const auto it =
                std::find_if(all.begin(), all.end(), [&](const auto &r) { return r.path == path; });
            ASSERT_NE(it, all.end());
            for (const auto &[key, value] : fields)
                EXPECT_EQ(paramOr(it->form, key), value) << key;
        }
    }
    EXPECT_TRUE(delegate->failures.isEmpty());

    // A refused send: errorSending, the delegate, then didSend with the error.
    auto refused = std::make_shared<TestComposition>();
    refused->setType(2);
    refused->setText("hi");
    refused->setRetweetingStatus(statusWith(987654321, "anna", "gone"));
    send(refused);
    EXPECT_EQ(refused->events, (std::vector<std::string>{"errorSending", "didSend"}));
    EXPECT_TRUE(std::dynamic_pointer_cast<PliroRequestError>(refused->results.at(0)));
    EXPECT_EQ(delegate->failures.size(), 1);
}

TEST_F(Activity, QuotationIsAppendedOnlyWithinTheWeightedLimit) {
    auto s = statusWith(1, "anna", "ok");
    EXPECT_EQ(PliroAccount::appendQuotationToText("hi", s), "hi //@anna:ok");
    // " //@anna:ok" weighs 6; 134 wide characters plus it make 140 exactly.
    const QString fits(134, QChar(0x4E2D));
    EXPECT_EQ(PliroAccount::appendQuotationToText(fits, s), fits + " //@anna:ok");
    const QString over(135, QChar(0x4E2D));
    EXPECT_EQ(PliroAccount::appendQuotationToText(over, s), over);
}

TEST_F(Activity, ADirectMessageSendPollsForNinetySecondsOnItsOwnManager) {
    auto clock = foundation::VirtualClock::installNew();
    auto manager = account->directMessagesManager();
    ASSERT_TRUE(manager);
    uint64_t to = 0;
    const uint64_t demo = server.demoUserId();
    server.inspect([&](const sandbox::Store &st) {
        for (const auto &[uid, u] : st.users)
            if (uid != demo) to = uid;
    });
    auto composition = std::make_shared<TestComposition>();
    composition->setType(3);
    composition->setText("hello");
    composition->setDirectMessageUser(userNamed("friend", to));
    send(composition);
    EXPECT_EQ(composition->events, std::vector<std::string>{"didSend"});
    const auto sent = server.requestsTo("direct_messages/new.json");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(paramOr(sent[0].form, "text"), "hello");
    EXPECT_EQ(paramOr(sent[0].form, "uid"), std::to_string(to));
    EXPECT_EQ(sent[0].header("Authorization").value_or(""), "OAuth2 " + s(privilegedToken));
    EXPECT_TRUE(manager->isStreaming());

    // The account changing managers meanwhile does not keep the first one
    // polling, and the end does not reach the new one, which a screen holds.
    account->setDirectMessagesManager(nullptr);
    const auto later = account->directMessagesManager();
    ASSERT_TRUE(later);
    ASSERT_NE(later, manager);
    later->requestStreaming();
    clock->advance(89.0);
    spin();
    EXPECT_TRUE(manager->isStreaming());
    clock->advance(2.0);
    spin();
    EXPECT_FALSE(manager->isStreaming());
    EXPECT_EQ(manager->streamingRequestCount(), 0);
    EXPECT_TRUE(later->isStreaming());
    EXPECT_EQ(later->streamingRequestCount(), 1);
    later->endStreaming();
}

TEST_F(Activity, FavouriteSettlesByTheAnswerAndIsAnnouncedTwice) {
    const uint64_t sid = someStatusID();
    struct Row {
        const char *name;
        bool was;
        std::optional<sandbox::Answer> answer;
        bool settled;
    };
    const std::vector<Row> rows = {
        {"favourite", false, std::nullopt, true},
        {"already favourited: 20704", false, std::nullopt, true}, // the stand-in holds it from the row above
        {"unfavourite", true, std::nullopt, false},
        {"not favourited: 20705", true, std::nullopt, false},
        {"another error restores", false,
         answer("favorites/create.json", 400,
                R"({"error":"busy","error_code":10009,"request":"/2/favorites/create.json"})"),
         false},
        {"an answer without a status", true, answer("favorites/destroy.json", 200, R"({"extra":[]})"), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto status = statusWith(sid, "anna", "t");
        status->setFavorited(row.was);
        if (row.answer) server.setNextAnswers(*row.answer);
        server.clearRequests();
        int posts = 0;
        auto token = foundation::NotificationCenter::defaultCenter().addObserver(
            PliroStatusFavoriteStateDidChangeNotifiaction, account, [&](const foundation::Notification &n) {
                ++posts;
                EXPECT_EQ(foundation::fromVariantAs<PliroStatus>(n.userInfo.value("status")), status);
            });
        account->toggleFavoriteOfStatus(status);
        EXPECT_EQ(status->favorited(), !row.was) << "flipped at once";
        EXPECT_EQ(posts, 1);
        ASSERT_TRUE(waitFor([&] { return posts == 2; }));
        EXPECT_EQ(status->favorited(), row.settled);
        EXPECT_EQ(server.requests().at(0).path,
                  row.was ? "/2/favorites/destroy.json" : "/2/favorites/create.json");
    }
}

TEST_F(Activity, LikeFlipsAtOnceAndAFailureFlipsBack) {
    const uint64_t sid = someStatusID();
    auto status = statusWith(sid, "anna", "t");
    account->toggleLikeOfStatus(status);
    EXPECT_TRUE(status->liked());
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("attitudes/create.json").size() == 1; }));
    spin(60);
    EXPECT_TRUE(status->liked());

    server.setNextAnswers(
        answer("attitudes/destroy.json", 400,
               R"({"error":"busy","error_code":10009,"request":"/2/attitudes/destroy.json"})"));
    account->toggleLikeOfStatus(status);
    EXPECT_FALSE(status->liked());
    ASSERT_TRUE(waitFor([&] { return status->liked(); }));
}

TEST_F(Activity, DeleteIsAnnouncedBeforeTheAnswer) {
    const uint64_t sid = someStatusID();
    auto status = statusWith(sid, "anna", "t");
    auto comment = std::make_shared<PliroComment>();
    comment->setSid(server.addComment(server.demoUserId(), sid, "x"));
    auto neither = std::make_shared<PliroBaseStatus>();
    neither->setSid(5);
    const std::vector<std::tuple<std::shared_ptr<PliroBaseStatus>, const char *, int>> rows = {
        {status, "/2/statuses/destroy.json", 1}, {comment, "/2/comments/destroy.json", 1}, {neither, "", 0}};
    for (const auto &[item, path, expected] : rows) {
        SCOPED_TRACE(path);
        server.clearRequests();
        int beforeAnswer = -1;
        const int posts = countPosts(
            PliroStatusDeleteNotification, item, [&, item = item] { account->deleteStatus(item); },
            &beforeAnswer);
        EXPECT_EQ(beforeAnswer, expected);
        EXPECT_EQ(posts, expected);
        if (expected) {
            ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1; }));
            EXPECT_EQ(server.requests()[0].path, path);
        } else {
            EXPECT_TRUE(server.requests().empty());
        }
    }
}

TEST_F(Activity, SavedSearchKeys) {
    const std::vector<std::tuple<QString, bool, bool, bool, QString>> keys = {
        // key, user, topic, keyword, keyword of the key
        {PliroAccount::searchKeyForUsername("anna"), true, false, false, "anna"},
        {PliroAccount::searchKeyForTopicName("cats"), false, true, false, "cats"},
        {PliroAccount::searchKeyForKeyword("dogs"), false, false, true, "dogs"},
        {"#", false, true, false, ""},
        {"##", false, true, false, ""},
        {"#a", false, false, true, "#a"},
    };
    for (const auto &[key, user, topic, keyword, text] : keys) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(PliroAccount::isUserSearch(key), user);
        EXPECT_EQ(PliroAccount::isTopicSearch(key), topic);
        EXPECT_EQ(PliroAccount::isKeywordSearch(key), keyword);
        EXPECT_EQ(PliroAccount::searchKeywordForSearchKey(key), text);
    }
    EXPECT_EQ(PliroAccount::searchKeyForTopicName("cats"), "#cats#");

    EXPECT_FALSE(account->savedSearches().has_value());
    const int posts = countPosts(PliroAccountSavedSearchesDidChangeNotification, account, [&] {
        account->saveSearchWithTopicName("cats");
        account->saveSearchWithKeyword("dogs");
        account->saveSearchWithTopicName("cats");
        account->saveSearchWithUsername("anna");
    });
    EXPECT_EQ(posts, 4);
    EXPECT_EQ(*account->savedSearches(), (QStringList{"@anna", "#cats#", "dogs", "#cats#"}));
    account->removeSavedSearchWithTopicName("cats");
    EXPECT_EQ(*account->savedSearches(), (QStringList{"@anna", "dogs"}));
}

TEST_F(Activity, FriendGroupsLedByTheCircleAndTheDenial) {
    server.clearRequests();
    int posts = 0;
    std::shared_ptr<PliroRequestError> postedError;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        PliroAccountListsDidUpdateNotification, account, [&](const foundation::Notification &n) {
            ++posts;
            postedError = foundation::fromVariantAs<PliroRequestError>(n.userInfo.value("error"));
        });
    account->updateLists();
    account->updateLists();
    EXPECT_TRUE(account->isLoadingLists());
    ASSERT_TRUE(waitFor([&] { return !account->isLoadingLists(); }));
    EXPECT_EQ(server.requestsTo("friendships/groups.json").size(), 1u);
    EXPECT_EQ(posts, 1);
    EXPECT_TRUE(account->listsLoaded());
    const auto lists = account->lists();
    ASSERT_GE(lists.size(), 1u);
    EXPECT_EQ(lists[0]->listID(), "__friend_circle__");
    EXPECT_EQ(lists[0]->name(), QString::fromUtf8("好友圈"));
    EXPECT_EQ(lists[0]->description(), QString::fromUtf8("最新好友动态"));
    EXPECT_EQ(lists[0]->memberCount(), std::numeric_limits<int64_t>::max());
    for (const auto &l : lists)
        EXPECT_EQ(l->account(), account);

    EXPECT_FALSE(postedError);

    // 21330 marks the denial and keeps the groups, announced without an error.
    server.setListsForbidden(server.demoUserId(), true);
    account->updateLists();
    ASSERT_TRUE(waitFor([&] { return !account->isLoadingLists(); }));
    EXPECT_TRUE(account->listsAccessDenied());
    EXPECT_EQ(posts, 2);
    EXPECT_FALSE(postedError);
    EXPECT_EQ(account->lists().size(), lists.size());

    // Other failures end the load with the error and leave groups and flags as they were.
    server.setNextAnswers(
        answer("friendships/groups.json", 500,
               R"({"error":"boom","error_code":10001,"request":"/2/friendships/groups.json"})"));
    account->updateLists();
    EXPECT_FALSE(account->listsAccessDenied()) << "cleared when a load starts";
    ASSERT_TRUE(waitFor([&] { return !account->isLoadingLists(); }));
    spin();
    EXPECT_EQ(posts, 3);
    ASSERT_TRUE(postedError);
    EXPECT_EQ(postedError->code(), 10001);
    EXPECT_TRUE(account->listsAccessDenied()) << "the refusal still stands";
    EXPECT_TRUE(account->listsLoaded());
    EXPECT_EQ(account->lists().size(), lists.size());

    // A later success lifts the refusal.
    server.setListsForbidden(server.demoUserId(), false);
    account->updateLists();
    ASSERT_TRUE(waitFor([&] { return !account->isLoadingLists(); }));
    EXPECT_FALSE(account->listsAccessDenied());
    EXPECT_EQ(posts, 4);
}

TEST(ActivityText, WeightedLength) {
    const std::vector<std::pair<QString, int64_t>> table = {
        {"", 0},
        {"   \t ", 0}, // blanks only
        {"a", 1},
        {"ab", 1},
        {"abc", 2},
        {"a b", 2}, // blanks weigh as ASCII once there is text
        {QString::fromUtf8("中文"), 2},
        {QString::fromUtf8("中a"), 2},
        {QString::fromUtf8("😀"), 2}, // a surrogate pair is two units
        {QString(QChar(0x3000)), 1}, // the ideographic space is no blank
        {QString(QChar(0x00A0)), 1}, // nor is the no-break space
        {"\n", 1},                   // only space and tab are blanks
    };
    for (const auto &[text, weight] : table) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(PliroWeightedTextLength(text), weight);
    }
}
