#include "CatalogueTestSupport.h"

#include "Log.h"
#include "PliroComment.h"
#include "PliroComposition.h"
#include "PliroFavoriteStatus.h"
#include "PliroLikeStatus.h"
#include "PliroList.h"
#include "PliroModel.h"
#include "PliroRequestError.h"
#include "PliroStatus.h"
#include "PliroUploadImage.h"

#include <QBuffer>
#include <QImage>
#include <QJsonObject>

using namespace servicetest;
using foundation::Box;
using foundation::ObjectArray;
using sandbox::Pairs;

namespace {

// A composition as the composer hands it over.
class TestComposition : public PliroComposition {
public:
    // Both outcomes are ignored here because the tests judge a post by its Delivery and the
    // account's events, not by what the composition is told.
    void didSend(const foundation::ObjectRef &) override {}
    void errorSending() override {}
    bool isDirectMessage() const override { return false; }
    bool canPostImage() const override { return true; }
    bool requiresUserInput() const override { return true; }
    int64_t type() const override { return 0; }
    void setType(int64_t) override {}
    QString text() const override { return text_; }
    void setText(const QString &t) override { text_ = t; }
    // The null answers from here to replyToStatus keep this a plain post, so updateWithComposition
    // has text, location and pictures to go on.
    std::shared_ptr<PliroUser> replyToUser() const override { return nullptr; }
    void setReplyToUser(const std::shared_ptr<PliroUser> &) override {}
    std::shared_ptr<PliroUser> directMessageUser() const override { return nullptr; }
    void setDirectMessageUser(const std::shared_ptr<PliroUser> &) override {}
    std::shared_ptr<PliroBaseStatus> retweetingStatus() const override { return nullptr; }
    void setRetweetingStatus(const std::shared_ptr<PliroBaseStatus> &) override {}
    std::shared_ptr<PliroBaseStatus> replyToStatus() const override { return nullptr; }
    void setReplyToStatus(const std::shared_ptr<PliroBaseStatus> &) override {}
    double latitude() const override { return latitude_; }
    void setLatitude(double v) override { latitude_ = v; }
    double longitude() const override { return longitude_; }
    void setLongitude(double v) override { longitude_ = v; }
    // Fixed limits that the tests stay well under: the longest text is "with pictures" at 13
    // characters and the largest set is three pictures.
    int64_t characterLimit() const override { return 140; }
    int64_t uploadImageCountLimit() const override { return 9; }
    std::vector<std::shared_ptr<PliroUploadImage>> uploadImages() const override { return images_; }
    void setUploadImages(const std::vector<std::shared_ptr<PliroUploadImage>> &v) override { images_ = v; }

private:
    QString text_;
    // Zero in both means no location, and a post then carries neither lat nor long.
    double latitude_ = 0, longitude_ = 0;
    // Ownership is shared with the test, which can therefore compare the sent data or IDs with its
    // own pointers after the post.
    std::vector<std::shared_ptr<PliroUploadImage>> images_;
};

// Encodes a one-colour picture as PNG in memory. Size and colour are parameters so that a test can
// make pictures whose bytes differ.
QByteArray pngOfSize(int w, int h, QColor color = Qt::red) {
    QImage image(w, h, QImage::Format_RGB32);
    // A QImage made from a size alone has uninitialised pixels, so without the fill the encoded
    // bytes would be unpredictable.
    image.fill(color);
    QByteArray bytes;
    // The buffer writes into bytes without owning it, so bytes is declared first and outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Returns the value of the first pair with this key. The fallback keeps a missing parameter apart
// from an empty one: with {{"lat", "39.9"}}, "lat" gives "39.9" and "long" gives "<absent>".
std::string paramOr(const Pairs &pairs, const std::string &key, const std::string &fallback = "<absent>") {
    for (const auto &[k, v] : pairs)
        if (k == key) return v;
    return fallback;
}

// Adds to the shared fixture a picture that already has its ID, which posts with several pictures
// depend on.
class CatalogueStatusTest : public CatalogueTest {
protected:
    // Uploads a picture ahead of the post and answers it uploaded.
    std::shared_ptr<PliroUploadImage> uploadedPicture(QColor color) {
        // The colour is what makes the data of one 8 by 8 picture differ from another's.
        auto image = PliroUploadImage::imageWithImageData(pngOfSize(8, 8, color));
        image->beginImageUploadWithAccount(account);
        // uploading() turns false after a failure as well as a success, hence the separate check
        // of uploaded(). Both are EXPECT because ASSERT cannot be used in a function that returns
        // a value, so the picture is returned even when a check fails.
        EXPECT_TRUE(waitFor([&] { return !image->uploading(); }));
        EXPECT_TRUE(image->uploaded());
        return image;
    }
};

} // namespace

// Every reading operation's path, method and parameters as the stand-in saw them.
TEST_F(CatalogueStatusTest, ReadingOperationsSendTheirParameterTables) {
    // Zero would mean that the demo user has no undeleted status, and the cases below would then
    // ask about nothing.
    const uint64_t sid = someStatusID();
    ASSERT_NE(sid, 0u);
    const std::string sidText = std::to_string(sid);
    uint64_t listID = 0;
    const uint64_t demo = server.demoUserId();
    // Keeps the last group owned by the demo user. listID stays 0 if there is none, which the
    // assertion after it catches.
    server.inspect([&](const sandbox::Store &st) {
        for (const auto &g : st.groups)
            if (g.ownerId == demo) listID = g.id;
    });
    ASSERT_NE(listID, 0u);

    // One row of the table. The lambdas copy sid, demo and listID, so those must be read from the
    // store before the table is built.
    struct Case {
        const char *name;
        Operation op;
        bool privileged;
        std::string path;
        Pairs expected; // exactly these, in this order
    };
    // Arguments and parameters differ in order: mentionsSinceID(5, 9, 2, 30) is page 2 with 30
    // entries, sent as count 30, then page 2. Timelines send zeros as "0", while the keyword
    // search drops zero times and count and sends q alone. listStatuses chooses by its ID:
    // "__friend_circle__" goes to the bilateral timeline, where page 5 is sent as 1, and a group's
    // number goes to the group timeline, where page 2 is kept. The two repliesForStatusID
    // overloads reach different paths.
    const std::vector<Case> cases = {
        {"home timeline zeros",
         [](PliroAPI &a) { a.friendsTimelineSinceID(0, 0, 20); },
         false,
         "/2/statuses/friends_timeline.json",
         {{"since_id", "0"}, {"max_id", "0"}, {"count", "20"}, {"page", "1"}}},
        {"mentions",
         [](PliroAPI &a) { a.mentionsSinceID(5, 9, 2, 30); },
         false,
         "/2/statuses/mentions.json",
         {{"since_id", "5"}, {"max_id", "9"}, {"count", "30"}, {"page", "2"}}},
        {"comment mentions all zero",
         [](PliroAPI &a) { a.commentMentionsSinceID(0, 0, 0, 0); },
         false,
         "/2/comments/mentions.json",
         {{"since_id", "0"}, {"max_id", "0"}, {"count", "0"}, {"page", "0"}}},
        {"comments timeline",
         [](PliroAPI &a) { a.commentsTimelineSinceID(1, 0, 3, 50); },
         false,
         "/2/comments/timeline.json",
         {{"since_id", "1"}, {"max_id", "0"}, {"count", "50"}, {"page", "3"}}},
        {"comments to me",
         [](PliroAPI &a) { a.commentsToMeSinceID(0, 0, 1, 20); },
         false,
         "/2/comments/to_me.json",
         {{"since_id", "0"}, {"max_id", "0"}, {"count", "20"}, {"page", "1"}}},
        {"comments by me",
         [](PliroAPI &a) { a.commentsByMeSinceID(0, 0, 1, 20); },
         false,
         "/2/comments/by_me.json",
         {{"since_id", "0"}, {"max_id", "0"}, {"count", "20"}, {"page", "1"}}},
        {"user timeline by name",
         [](PliroAPI &a) { a.userTimelineForUsername(QStringLiteral("pliro_demo"), 0, 0, 20); },
         false,
         "/2/statuses/user_timeline.json",
         {{"screen_name", "pliro_demo"}, {"since_id", "0"}, {"max_id", "0"}, {"count", "20"}, {"page", "1"}}},
        {"user timeline by ID",
         [demo](PliroAPI &a) { a.userTimelineForUserID(demo, 0, 0, 20); },
         false,
         "/2/statuses/user_timeline.json",
         {{"user_id", std::to_string(demo)},
          {"since_id", "0"},
          {"max_id", "0"},
          {"count", "20"},
          {"page", "1"}}},
        {"replies stream",
         [sid](PliroAPI &a) { a.repliesForStatusID(sid, 0, 0, 50); },
         false,
         "/2/comments/show.json",
         {{"id", sidText}, {"since_id", "0"}, {"max_id", "0"}, {"count", "50"}, {"page", "1"}}},
        {"replies by page",
         [sid](PliroAPI &a) { a.repliesForStatusID(sid, 2, 5); },
         false,
         "/2/statuses/comments.json",
         {{"id", sidText}, {"since_id", "0"}, {"max_id", "0"}, {"count", "5"}, {"page", "2"}}},
        {"reposts",
         [sid](PliroAPI &a) { a.repostsForStatusID(sid, 0, 0, 20); },
         false,
         "/2/statuses/repost_timeline.json",
         {{"id", sidText}, {"since_id", "0"}, {"max_id", "0"}, {"count", "20"}, {"page", "1"}}},
        {"favourites zeros",
         [](PliroAPI &a) { a.favoritesForPage(0, 0); },
         false,
         "/2/favorites.json",
         {{"page", "0"}, {"count", "0"}}},
        {"likes zeros",
         [sid](PliroAPI &a) { a.likeListForStautsID(sid, 0, 0); },
         true,
         "/2/attitudes/show.json",
         {{"id", sidText}, {"count", "0"}, {"page", "0"}}},
        {"topic",
         [](PliroAPI &a) { a.trendStatusesWithTrend(QStringLiteral("cats"), 1, 20); },
         false,
         "/2/search/topics.json",
         {{"q", "cats"}, {"since_id", "0"}, {"max_id", "0"}, {"count", "20"}, {"page", "1"}}},
        {"search with q alone",
         [](PliroAPI &a) { a.statusesWithKeyword(QStringLiteral("a+b"), 0, 0, 0); },
         true,
         "/2/search/statuses.json",
         {{"q", "a+b"}}},
        {"search with range",
         [](PliroAPI &a) { a.statusesWithKeyword(QStringLiteral("x"), 1306835215, 1306835300, 10); },
         true,
         "/2/search/statuses.json",
         {{"q", "x"}, {"starttime", "1306835215"}, {"endtime", "1306835300"}, {"count", "10"}}},
        {"trends", [](PliroAPI &a) { a.trendsInHourly(); }, false, "/2/trends/hourly.json", {}},
        {"lists", [](PliroAPI &a) { a.lists(); }, false, "/2/friendships/groups.json", {}},
        {"friend circle ignores the page",
         [](PliroAPI &a) { a.listStatuses(QStringLiteral("__friend_circle__"), 0, 0, 20, 5); },
         false,
         "/2/statuses/bilateral_timeline.json",
         {{"feature", "1"}, {"since_id", "0"}, {"max_id", "0"}, {"count", "20"}, {"page", "1"}}},
        {"group timeline",
         [listID](PliroAPI &a) { a.listStatuses(QString::number(listID), 0, 0, 20, 2); },
         false,
         "/2/friendships/groups/timeline.json",
         {{"list_id", std::to_string(listID)},
          {"since_id", "0"},
          {"max_id", "0"},
          {"count", "20"},
          {"page", "2"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a case that sent nothing would be compared with the request of the case
        // before it.
        server.clearRequests();
        auto d = run(c.op, c.privileged);
        const auto r = lastRequest();
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.path, c.path);
        // The comparison covers order and length, so a swapped, extra or missing parameter fails
        // the case.
        EXPECT_EQ(r.queryItems, c.expected);
        // The header shows which token was used: the privileged one for cases run through the
        // superpower request, the ordinary one otherwise. An absent header compares as an empty
        // string and fails.
        EXPECT_EQ(r.header("Authorization").value_or(""),
                  "OAuth2 " + s(c.privileged ? privilegedToken : ordinaryToken));
        // The streamed part is evaluated only when the expectation fails, that is when an error
        // exists, so description() is not called on null here.
        EXPECT_FALSE(d->lastAs<PliroRequestError>()) << s(d->lastAs<PliroRequestError>()->description());
    }
}

TEST_F(CatalogueStatusTest, ResultsAreModelsUnderTheirRootKeys) {
    // Home timeline: statuses, the page's other members as metadata.
    auto home = run([](PliroAPI &a) { a.friendsTimelineSinceID(0, 0, 5); });
    auto statuses = home->lastAs<ObjectArray>();
    ASSERT_TRUE(statuses);
    EXPECT_EQ(statuses->as<PliroStatus>().size(), 5u);
    // Compares pointers: the status must refer to the very account that made the request.
    EXPECT_EQ(statuses->as<PliroStatus>().front()->account(), account);
    // The metadata is looked up from the result array itself, so it has to be read while that
    // array is at hand.
    auto meta = pliroServerMetaData(*statuses);
    ASSERT_TRUE(meta);
    EXPECT_TRUE(meta->contains(QStringLiteral("marks")));
    EXPECT_TRUE(meta->contains(QStringLiteral("ad")));

    // The repost timeline reads "reposts", not "statuses".
    const uint64_t sid = someStatusID();
    // The same status goes once under "reposts" and twice under "statuses", so the size of the
    // result tells which key was read: 1 for the right one, 2 for the other.
    const std::string status =
        R"({"id": 77, "idstr": "77", "text": "repost", "created_at": "Tue May 31 17:46:55 +0800 2011", "user": {"id": 5, "idstr": "5", "screen_name": "u"}})";
    sandbox::Answer a;
    // The tail of the request's path is enough to pick the operation this answer is for.
    a.path = "repost_timeline.json";
    a.body = R"({"reposts": [)" + status + R"(], "statuses": [)" + status + "," + status +
             R"(], "total_number": 1})";
    server.setNextAnswers(a);
    auto reposts =
        run([sid](PliroAPI &api) { api.repostsForStatusID(sid, 0, 0, 20); })->lastAs<ObjectArray>();
    ASSERT_TRUE(reposts);
    ASSERT_EQ(reposts->as<PliroStatus>().size(), 1u);
    EXPECT_EQ(reposts->as<PliroStatus>()[0]->text(), QStringLiteral("repost"));

    // Comments, favourites and likes keep their classes.
    auto comments = run([](PliroAPI &api) { api.commentsByMeSinceID(0, 0, 1, 5); })->lastAs<ObjectArray>();
    ASSERT_TRUE(comments);
    // The typed view has to be as long as the whole array, so an element of another class would
    // show up as a difference in size.
    EXPECT_EQ(comments->as<PliroComment>().size(), comments->size());
    auto favorites = run([](PliroAPI &api) { api.favoritesForPage(1, 20); })->lastAs<ObjectArray>();
    ASSERT_TRUE(favorites);
    EXPECT_EQ(favorites->as<PliroFavoriteStatus>().size(), favorites->size());
    // Passes true because likes are read through the superpower request, as in the table of
    // reading operations.
    auto likes =
        run([sid](PliroAPI &api) { api.likeListForStautsID(sid, 1, 20); }, true)->lastAs<ObjectArray>();
    ASSERT_TRUE(likes);
    EXPECT_EQ(likes->as<PliroLikeStatus>().size(), likes->size());
}

TEST_F(CatalogueStatusTest, TrendsAreTheQueriesOfTheFirstKeyInAnswerOrder) {
    struct Case {
        const char *name;
        std::string body;
        QStringList expected;
    };
    // In the first case the entry with a "name" but no "query" is skipped and the rest keep their
    // order, unsorted: c, n, a, b becomes c, a, b. The other three have nothing usable and must
    // give an empty list.
    const std::vector<Case> cases = {
        {"three entries",
         R"({"trends": {"2024-01-01 10:00": [{"query": "c"}, {"name": "n"}, {"query": "a"}, {"query": "b"}]}})",
         {"c", "a", "b"}},
        {"no trends member", R"({"extra": 1})", {}},
        {"trends of the wrong kind", R"({"trends": [1, 2]})", {}},
        {"no key", R"({"trends": {}})", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sandbox::Answer a;
        a.path = "trends/hourly.json";
        a.body = c.body;
        server.setNextAnswers(a);
        auto topics = run([](PliroAPI &api) { api.trendsInHourly(); })->lastAs<Box<QStringList>>();
        // The box must exist even when no topics are expected: an odd answer is delivered as an
        // empty list, not as null or an error.
        ASSERT_TRUE(topics);
        EXPECT_EQ(topics->value(), c.expected);
    }
    // The stand-in's own answer has entries.
    auto topics = run([](PliroAPI &api) { api.trendsInHourly(); })->lastAs<Box<QStringList>>();
    ASSERT_TRUE(topics);
    EXPECT_FALSE(topics->value().isEmpty());
}

TEST_F(CatalogueStatusTest, ListsAreFriendGroupsWithoutAccount) {
    size_t expected = 0;
    const uint64_t demo = server.demoUserId();
    server.inspect([&](const sandbox::Store &st) {
        for (const auto &g : st.groups)
            expected += g.ownerId == demo;
    });
    auto lists = run([](PliroAPI &a) { a.lists(); })->lastAs<ObjectArray>();
    ASSERT_TRUE(lists);
    ASSERT_EQ(lists->as<PliroList>().size(), expected);
    EXPECT_FALSE(lists->as<PliroList>()[0]->listID().isEmpty());

    sandbox::Answer a;
    a.path = "friendships/groups.json";
    // "lists" holds an object where an array belongs. The result must still be an array, only an
    // empty one.
    a.body = R"({"lists": {"id": 1}})";
    server.setNextAnswers(a);
    lists = run([](PliroAPI &api) { api.lists(); })->lastAs<ObjectArray>();
    ASSERT_TRUE(lists);
    EXPECT_TRUE(lists->empty());
}

TEST_F(CatalogueStatusTest, WritingOperationsSendTheirParametersAndDeliverTheRawAnswer) {
    const uint64_t sid = someStatusID();
    const std::string sidText = std::to_string(sid);
    struct Case {
        const char *name;
        Operation op;
        bool privileged;
        std::string path;
        Pairs expected;
        const char *refresh; // the refresh asked for before the callback, or null
    };
    // Rules shown by the rows: repost's flag becomes is_comment "1", while update with a status ID
    // sends "0" and accepts an empty, non-null text. A comment on the status itself has cid "0". A
    // location is left out only when both coordinates are zero, so 51.5 and 0 are sent as lat
    // "51.5" and long "0". Posts and reposts ask for refresh 0, comments for refresh 1, and
    // favourites and likes for none.
    const std::vector<Case> cases = {
        {"favourite",
         [sid](PliroAPI &a) { a.favoriteStatusID(sid); },
         false,
         "/2/favorites/create.json",
         {{"id", sidText}},
         nullptr},
        {"unfavourite",
         [sid](PliroAPI &a) { a.unfavoriteStatusID(sid); },
         false,
         "/2/favorites/destroy.json",
         {{"id", sidText}},
         nullptr},
        {"like",
         [sid](PliroAPI &a) { a.likeStatusID(sid); },
         true,
         "/2/attitudes/create.json",
         {{"id", sidText}, {"attitude", "heart"}},
         nullptr},
        {"unlike",
         [sid](PliroAPI &a) { a.unlikeStatusID(sid); },
         true,
         "/2/attitudes/destroy.json",
         {{"id", sidText}, {"attitude", "heart"}},
         nullptr},
        {"repost with comment",
         [sid](PliroAPI &a) { a.repost(QStringLiteral("again"), sid, true); },
         false,
         "/2/statuses/repost.json",
         {{"status", "again"}, {"id", sidText}, {"is_comment", "1"}},
         "refresh 0"},
        {"repost in retweet",
         [sid](PliroAPI &a) { a.update(QStringLiteral(""), sid); },
         false,
         "/2/statuses/repost.json",
         {{"status", ""}, {"id", sidText}, {"is_comment", "0"}},
         "refresh 0"},
        {"comment",
         [sid](PliroAPI &a) { a.reply(QStringLiteral("nice"), sid, 0); },
         false,
         "/2/comments/create.json",
         {{"comment", "nice"}, {"id", sidText}, {"cid", "0"}, {"without_mention", "1"}},
         "refresh 1"},
        {"status at no location",
         [](PliroAPI &a) { a.update(QStringLiteral("hello"), QByteArray(), 0, 0); },
         false,
         "/2/statuses/update.json",
         {{"status", "hello"}},
         "refresh 0"},
        {"status on the prime meridian",
         [](PliroAPI &a) { a.update(QStringLiteral("hello"), QByteArray(), 51.5, 0); },
         false,
         "/2/statuses/update.json",
         {{"status", "hello"}, {"lat", "51.5"}, {"long", "0"}},
         "refresh 0"},
        {"status on the equator",
         [](PliroAPI &a) { a.update(QStringLiteral("hello"), QByteArray(), 0, -78.25); },
         false,
         "/2/statuses/update.json",
         {{"status", "hello"}, {"lat", "0"}, {"long", "-78.25"}},
         "refresh 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        // The log is compared whole below, so entries left by the previous case would break it.
        account->events->clear();
        auto d = run(c.op, c.privileged);
        const auto r = lastRequest();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.form, c.expected);
        EXPECT_FALSE(d->lastAs<PliroRequestError>()) << s(d->lastAs<PliroRequestError>()->description());
        // Writes deliver the server's JSON as it came, not a model object, so the check goes
        // through jsonOf.
        EXPECT_TRUE(jsonOf(d->last()).isObject());
        // The refresh must come before the callback, for example {"refresh 0", "callback"}. The
        // choice also avoids building a std::string from a null refresh.
        const std::vector<std::string> expectedEvents = c.refresh
                                                            ? std::vector<std::string>{c.refresh, "callback"}
                                                            : std::vector<std::string>{"callback"};
        EXPECT_EQ(*account->events, expectedEvents);
    }
}

TEST_F(CatalogueStatusTest, ReplyToACommentAndDeletions) {
    const uint64_t demo = server.demoUserId();
    // Both IDs are taken from the same comment, since the reply must name a comment together with
    // the status it belongs to. A cid of 0 afterwards means none was found.
    uint64_t sid = 0, cid = 0;
    server.inspect([&](const sandbox::Store &st) {
        for (const auto &[id, cm] : st.comments)
            if (!cm.deleted && cm.userId == demo) sid = cm.statusId, cid = id;
    });
    ASSERT_NE(cid, 0u);
    // A cid other than 0 makes reply() use comments/reply.json instead of comments/create.json.
    auto d = run([=](PliroAPI &a) { a.reply(QStringLiteral("re"), sid, cid); });
    EXPECT_EQ(lastRequest().path, "/2/comments/reply.json");
    EXPECT_EQ(paramOr(lastRequest().form, "cid"), std::to_string(cid));

    // Comes after the reply because it removes the comment that the reply is addressed to.
    d = run([=](PliroAPI &a) { a.destoryComment(cid); });
    EXPECT_EQ(lastRequest().path, "/2/comments/destroy.json");
    EXPECT_EQ(lastRequest().form, (Pairs{{"cid", std::to_string(cid)}}));
    EXPECT_TRUE(jsonOf(d->last()).isObject());

    // someStatusID picks only undeleted statuses of the demo user, so this deletes one of the
    // account's own.
    const uint64_t own = someStatusID();
    d = run([=](PliroAPI &a) { a.destoryStatus(own); });
    EXPECT_EQ(lastRequest().path, "/2/statuses/destroy.json");
    EXPECT_EQ(lastRequest().form, (Pairs{{"id", std::to_string(own)}}));
    EXPECT_TRUE(jsonOf(d->last()).isObject());
}

TEST_F(CatalogueStatusTest, AFailedWriteGivesTheErrorAndNoRefresh) {
    const uint64_t sid = someStatusID();
    struct Case {
        const char *name;
        Operation op;
        bool privileged;
        std::string path;
    };
    // These paths select the canned answer, not an expected request, and so leave out the leading
    // "/2/".
    const std::vector<Case> cases = {
        {"favourite", [sid](PliroAPI &a) { a.favoriteStatusID(sid); }, false, "favorites/create.json"},
        {"like", [sid](PliroAPI &a) { a.likeStatusID(sid); }, true, "attitudes/create.json"},
        {"delete", [sid](PliroAPI &a) { a.destoryStatus(sid); }, false, "statuses/destroy.json"},
        {"post", [](PliroAPI &a) { a.update(QStringLiteral("x"), QByteArray(), 0, 0); }, false,
         "statuses/update.json"},
        {"repost", [sid](PliroAPI &a) { a.repost(QStringLiteral("x"), sid, false); }, false,
         "statuses/repost.json"},
        {"comment", [sid](PliroAPI &a) { a.reply(QStringLiteral("x"), sid, 0); }, false,
         "comments/create.json"},
    };
    foundation::LogCapture log;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        account->events->clear();
        sandbox::Answer a;
        a.path = c.path;
        a.status = 400;
        // The error_code here, 20019, is what the error must report, rather than the HTTP status
        // 400.
        a.body = R"({"error": "service refused", "error_code": 20019, "request": "/2/x"})";
        server.setNextAnswers(a);
        auto d = run(c.op, c.privileged);
        auto error = d->lastAs<PliroRequestError>();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), 20019);
        // The callback stands alone in the log: a refused write must not ask for a timeline
        // refresh.
        EXPECT_EQ(*account->events, std::vector<std::string>{"callback"});
    }
    // Checked after all the failures, since a refused write must not mark the token as expired.
    EXPECT_FALSE(account->tokenExpired());
}

TEST_F(CatalogueStatusTest, APostWithoutTextIsRefusedWithAClearError) {
    const uint64_t sid = someStatusID();
    // The texts are null strings, not empty ones. An empty text is accepted elsewhere, as in the
    // repost that sends status "".
    const std::vector<std::pair<const char *, Operation>> cases = {
        {"status", [](PliroAPI &a) { a.update(QString(), QByteArray(), 0, 0); }},
        {"status with picture IDs", [](PliroAPI &a) { a.update(QString(), QStringList{"p"}, 0, 0); }},
        {"repost", [sid](PliroAPI &a) { a.repost(QString(), sid, false); }},
        {"comment", [sid](PliroAPI &a) { a.reply(QString(), sid, 0); }},
    };
    foundation::LogCapture log;
    for (const auto &[name, op] : cases) {
        SCOPED_TRACE(name);
        server.clearRequests();
        auto d = run(op);
        auto error = d->lastAs<PliroRequestError>();
        ASSERT_TRUE(error);
        EXPECT_FALSE(error->errorString().isEmpty());
        // The refusal happens before anything is sent, yet the error still arrives through the
        // callback, which run() waits for.
        EXPECT_TRUE(server.requests().empty());
    }
}

// The number of pictures decides the path: none goes to update.json, one to upload.json and three
// to upload_url_text.json. The same composition is changed from step to step, so each step must
// set whatever the previous one left behind.
TEST_F(CatalogueStatusTest, ACompositionPostsByItsPictureCount) {
    auto composition = std::make_shared<TestComposition>();
    composition->setText(QStringLiteral("with pictures"));

    // None.
    server.clearRequests();
    auto d = run([&](PliroAPI &a) { a.updateWithComposition(composition); });
    EXPECT_EQ(lastRequest().path, "/2/statuses/update.json");
    EXPECT_TRUE(lastRequest().parts.empty());

    // One: the data itself as part "pic", with the location.
    auto one = PliroUploadImage::imageWithImageData(pngOfSize(4, 4));
    // This picture was not uploaded ahead and has no ID to send, which a single picture does not
    // need.
    composition->setUploadImages({one});
    composition->setLatitude(39.9);
    composition->setLongitude(116.4);
    server.clearRequests();
    d = run([&](PliroAPI &a) { a.updateWithComposition(composition); });
    ASSERT_FALSE(d->lastAs<PliroRequestError>());
    auto r = lastRequest();
    EXPECT_EQ(r.path, "/2/statuses/upload.json");
    // Asserted because the next line dereferences the part.
    ASSERT_NE(r.part("pic"), nullptr);
    EXPECT_EQ(QByteArray::fromStdString(r.part("pic")->data), one->imageData());
    // The text fields of the multipart body are read from form as well, next to the picture in
    // parts.
    EXPECT_EQ(paramOr(r.form, "status"), "with pictures");
    EXPECT_EQ(paramOr(r.form, "lat"), "39.9");
    EXPECT_EQ(paramOr(r.form, "long"), "116.4");

    // Three uploaded ahead: their IDs in order.
    std::vector<std::shared_ptr<PliroUploadImage>> three = {
        uploadedPicture(Qt::red), uploadedPicture(Qt::green), uploadedPicture(Qt::blue)};
    composition->setUploadImages(three);
    // Clears the location of the step before. Otherwise lat and long would be sent too and the
    // exact comparison of the form would fail.
    composition->setLatitude(0);
    composition->setLongitude(0);
    server.clearRequests();
    account->events->clear();
    d = run([&](PliroAPI &a) { a.updateWithComposition(composition); });
    ASSERT_FALSE(d->lastAs<PliroRequestError>());
    r = lastRequest();
    EXPECT_EQ(r.path, "/2/statuses/upload_url_text.json");
    // The IDs are joined by commas without spaces, in the order of the composition's pictures.
    EXPECT_EQ(r.form, (Pairs{{"status", "with pictures"},
                             {"pic_id", s(three[0]->pictureID() + "," + three[1]->pictureID() + "," +
                                          three[2]->pictureID())}}));
    EXPECT_EQ(*account->events, (std::vector<std::string>{"refresh 0", "callback"}));
}

TEST_F(CatalogueStatusTest, TwoPicturesWithoutIDsAreRefusedAndNothingIsLost) {
    auto composition = std::make_shared<TestComposition>();
    composition->setText(QStringLiteral("two"));
    // Its upload is never begun, so it has no ID.
    auto notUploaded = PliroUploadImage::imageWithImageData(pngOfSize(4, 4));
    // Must be uploaded before the failing answer is queued below, or this upload would receive
    // that answer.
    auto uploaded = uploadedPicture(Qt::red);

    // A failed upload: no ID.
    sandbox::Answer fail;
    fail.path = "upload_pic.json";
    fail.status = 500;
    fail.body = R"({"error": "busy", "error_code": 10001, "request": "/2/statuses/upload_pic.json"})";
    server.setNextAnswers(fail);
    auto failed = PliroUploadImage::imageWithImageData(pngOfSize(5, 5));
    failed->beginImageUploadWithAccount(account);
    // Asserted, since the rest of the test relies on an upload that has ended, and ended in an
    // error.
    ASSERT_TRUE(waitFor([&] { return !failed->uploading(); }));
    ASSERT_TRUE(failed->uploadError());

    foundation::LogCapture log;
    // The first pair has no ID at all and the second has one of two, so a single missing ID is
    // enough to refuse the post.
    for (const auto &pictures : {std::vector<std::shared_ptr<PliroUploadImage>>{notUploaded, failed},
                                 std::vector<std::shared_ptr<PliroUploadImage>>{uploaded, failed}}) {
        composition->setUploadImages(pictures);
        server.clearRequests();
        account->events->clear();
        auto d = run([&](PliroAPI &a) { a.updateWithComposition(composition); });
        auto error = d->lastAs<PliroRequestError>();
        ASSERT_TRUE(error);
        EXPECT_FALSE(error->errorString().isEmpty());
        // Also shows that posting does not start the missing uploads by itself.
        EXPECT_TRUE(server.requests().empty());
        EXPECT_EQ(*account->events, std::vector<std::string>{"callback"});
        // Text and pictures must survive the refusal so that the user can try again with the same
        // composition.
        EXPECT_EQ(composition->text(), QStringLiteral("two"));
        EXPECT_EQ(composition->uploadImages().size(), 2u);
    }
}

TEST_F(CatalogueStatusTest, SilentOperations) {
    // Created before the first operation because the warnings are counted from it at the end.
    foundation::LogCapture log;
    // No screen name: nothing sent, no callback.
    auto d = runSilent([](PliroAPI &a) { a.userTimelineForUsername(QString(), 0, 0, 20); }, 0);
    EXPECT_EQ(d->count(), 0u);
    // Not implemented: a warning line each, nothing sent.
    d = runSilent(
        [](PliroAPI &a) {
            // Both calls share one request object, and each must leave its own warning.
            a.commentConversationWithCommentID(1);
            a.hotStatusesForPage(1);
        },
        0);
    EXPECT_EQ(d->count(), 0u);
    // Requests are not cleared in this test, so this covers the call without a screen name too.
    EXPECT_TRUE(server.requests().empty());
    // Counts how often the text occurs in the joined log: one for each of the two calls makes 2.
    EXPECT_EQ(log.joined().count(
                  QStringLiteral("[Warning - Pliro SDK] A Unimplemented Method Has Been Called. In File:")),
              2);
}
