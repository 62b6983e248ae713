// An answer's bytes become the same models whether they are read in place (the
// answer's own path) or first through QJsonDocument (callers holding a QJsonValue).

#include "Api.h"
#include "CheckoutPaths.h"
#include "KeyedArchiver.h"
#include "PliroComment.h"
#include "PliroDirectMessage.h"
#include "PliroDirectMessageConversation.h"
#include "PliroFavoriteStatus.h"
#include "PliroPicture.h"
#include "PliroStatus.h"
#include "PliroUnread.h"
#include "PliroUser.h"
#include "Store.h"
#include "TimelinePageGenerator.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// One answer to be read through both routes. The name serves only to identify the page in failure
// messages, and the bytes may be malformed on purpose.
struct Page {
    std::string name;
    QByteArray bytes;
};

// Field by field, through the archive (every archived property of the object and
// its nested ones), plus what the archive leaves out.
void expectSameObject(const foundation::ObjectRef &a, const foundation::ObjectRef &b) {
    // Either both are null or neither is. The assertion leaves only this function, so the caller
    // goes on with the next object.
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (!a) return;
    EXPECT_EQ(a->className(), b->className());
    // Compares the archives byte for byte, which needs equal objects to be written in the same
    // order each time. A difference shows up here without naming the property, so the checks below
    // help to narrow it down.
    EXPECT_EQ(foundation::KeyedArchiver::archivedData(a), foundation::KeyedArchiver::archivedData(b));
    EXPECT_EQ(pliroServerMetaData(*a), pliroServerMetaData(*b));
    // A user's latest status is followed separately because comparing the archives would not
    // notice if the two routes differed in it.
    if (auto user = std::dynamic_pointer_cast<PliroUser>(a))
        expectSameObject(user->status(), std::dynamic_pointer_cast<PliroUser>(b)->status());
    if (auto status = std::dynamic_pointer_cast<PliroBaseStatus>(a)) {
        auto other = std::dynamic_pointer_cast<PliroBaseStatus>(b);
        EXPECT_EQ(status->pics().size(), other->pics().size());
        // Goes back into this function for the author, and from there to the author's own status.
        // The recursion ends because the objects were built from JSON of finite depth.
        expectSameObject(status->user(), other->user());
    }
}

void expectSameArrays(const std::shared_ptr<foundation::ObjectArray> &a,
                      const std::shared_ptr<foundation::ObjectArray> &b) {
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (!a) return;
    // The array has metadata of its own, taken from the answer around the list, besides that of
    // each element.
    EXPECT_EQ(pliroServerMetaData(*a), pliroServerMetaData(*b));
    // Must hold before the loop, since the index runs over the first array and is used on both.
    ASSERT_EQ(a->size(), b->size());
    for (size_t i = 0; i < a->size(); ++i)
        expectSameObject(a->at(i), b->at(i));
}

// Reads one page as type T in both ways and expects equal results. The page need not suit T: what
// is tested is that the routes agree, whatever they make of it.
template <class T> void expectSameThroughBothRoutes(const Page &page, const QString &rootKey = QString()) {
    SCOPED_TRACE(page.name + " as " + T().className().toStdString());
    QJsonParseError error{};
    const QJsonDocument qt = QJsonDocument::fromJson(page.bytes, &error);
    const auto document = PliroJSONDocument::fromJson(page.bytes);
    // If one parser took bytes that the other refused, the routes could not be compared, so this
    // comes before the models are built.
    ASSERT_EQ(error.error == QJsonParseError::NoError, document != nullptr);
    if (!document) {
        // Bytes that cannot be parsed must give null and not an empty array, so that callers can
        // tell a broken answer from an answer without items.
        EXPECT_EQ(PliroModel::objectsWithJSONData<T>(page.bytes, {}, rootKey), nullptr);
        return;
    }
    const QJsonValue value = qt.isArray() ? QJsonValue(qt.array()) : QJsonValue(qt.object());
    // The list readers: one gets the raw bytes, the other the value Qt parsed from them.
    expectSameArrays(PliroModel::objectsWithJSONData<T>(page.bytes, {}, rootKey),
                     PliroModel::objectsWithJSONObject<T>(value, {}, rootKey));
    // The readers for a single object, run on the same page even when its root is a list.
    expectSameObject(PliroModel::objectWithJSONObject<T>(document->root(), {}, rootKey),
                     PliroModel::objectWithJSONObject<T>(value, {}, rootKey));
}

// Produces realistic answers by running the sandbox API inside the test process: the store is
// filled from the seed and each request is a direct call to handle, so no server has to be
// running.
std::vector<Page> sandboxPages() {
    std::ifstream in(checkout::sandboxSeed());
    const nlohmann::json seed = nlohmann::json::parse(in);
    sandbox::Store store;
    std::string error;
    // The same fixed time is used here and in each call, so that the pages do not change with the
    // day the test runs. A failed load is recorded with its message but does not stop the
    // function.
    if (!store.load(seed, 1700000000, error)) ADD_FAILURE() << error;
    sandbox::Api api(store, "http://127.0.0.1:1");
    // The seed has to hold at least two users and one status. The first user makes the requests,
    // and the second is the one whose timeline and profile are asked for.
    const uint64_t uid = seed["users"][0]["id"].get<uint64_t>();
    const uint64_t other = seed["users"][1]["id"].get<uint64_t>();
    const uint64_t status = seed["statuses"][0]["id"].get<uint64_t>();
    std::vector<Page> pages;
    // Sends one GET as the first user and stores the answer's JSON text as a page named after its
    // path.
    const auto call = [&](const std::string &path, sandbox::Pairs params) {
        sandbox::Api::Call c;
        c.method = "GET";
        c.path = path;
        c.params = std::move(params);
        c.uid = uid;
        c.privileged = true;
        c.now = 1700000000;
        // An exception becomes a test failure that names the path, and the remaining pages are
        // still collected.
        try {
            pages.push_back({"sandbox " + path, QByteArray::fromStdString(api.handle(c).dump())});
        } catch (const std::exception &e) {
            ADD_FAILURE() << path << ": " << e.what();
        }
    };
    call("statuses/friends_timeline.json", {{"count", "100"}});
    call("statuses/user_timeline.json", {{"uid", std::to_string(other)}, {"count", "100"}});
    call("statuses/mentions.json", {{"count", "100"}});
    call("comments/timeline.json", {{"count", "100"}});
    call("comments/show.json", {{"id", std::to_string(status)}});
    call("favorites.json", {{"count", "50"}});
    call("users/show.json", {{"uid", std::to_string(other)}});
    call("friendships/friends.json", {{"uid", std::to_string(uid)}});
    call("direct_messages.json", {{"count", "50"}});
    call("direct_messages/sent.json", {{"count", "50"}});
    call("direct_messages/user_list.json", {});
    call("remind/unread_count.json", {{"uid", std::to_string(uid)}});
    return pages;
}

// Small answers at the edges of what the readers take.
std::vector<Page> edgePages() {
    // No expected models are written down, because the two routes only have to agree. The nesting
    // cases lie on both sides of the parsers' limit of 1024: 1000 brackets inside an object inside
    // an array make 1002 levels and parse, while 1100 make 1102 and are refused.
    return {
        {"missing fields", R"([{}, {"id": 1}, {"user": {}}, {"retweeted_status": {}}])"},
        {"wrong types",
         R"([{"id": "12x", "created_at": 5, "text": 123, "favorited": "yes", "truncated": [1],
              "source": {"a": 1}, "pic_urls": "x", "user": [], "retweeted_status": 7},
             {"id": true, "text": false, "in_reply_to_status_id": {}, "pic_urls": {"thumbnail_pic": "http://p/thumbnail/a.jpg"},
              "user": {"id": "33", "followers_count": "12abc", "verified_type": null, "gender": 1, "status": []}}])"},
        {"nulls",
         R"([{"id": null, "created_at": null, "text": null, "source": null, "favorited": null, "user": null,
              "pic_urls": null, "thumbnail_pic": null, "retweeted_status": null, "in_reply_to_user_id": null}])"},
        {"numbers as strings",
         R"([{"id": "3512345678901234567", "in_reply_to_status_id": "-1", "in_reply_to_user_id": " 42",
              "user": {"id": "77", "friends_count": "4294967297", "verified_type": "3"}}])"},
        {"huge ids",
         R"([{"id": 18446744073709551615}, {"id": "18446744073709551615"}, {"id": 9007199254740993},
             {"id": 9223372036854775808}, {"id": -9223372036854775809}, {"id": 1e300}, {"id": 1.5},
             {"id": -0.0}, {"id": 4294967297, "user": {"id": 18446744073709551616, "followers_count": 4294967297}}])"},
        {"unicode",
         "[{\"id\": 1, \"text\": \"caf\\u00e9 \\u4e2d\\ud83d\\ude00 \\ud800 \\udc00\", \"source\": "
         "\"<a href=\\\"http://x/\\u00e9\\\">\xe5\xae\xa2\xe6\x88\xb7</a>\", \"user\": {\"screen_name\": "
         "\"\xf0\x9f\x98\x80\\u0000x\", \"\\u006eame\": \"escaped key\"}}]"},
        {"invalid UTF-8", "[{\"id\": 1, \"text\": \"\xc3\x28\"}]"},
        {"cut", R"([{"id": 1, "text": "abc"}, {"id": 2, "te)"},
        {"garbage", "<html>502 Bad Gateway</html>"},
        {"deep nesting",
         QByteArray("[{\"id\": 1, \"geo\": ") + QByteArray(1000, '[') + QByteArray(1000, ']') + "}]"},
        {"too deep",
         QByteArray("[{\"id\": 1, \"geo\": ") + QByteArray(1100, '[') + QByteArray(1100, ']') + "}]"},
        {"reposts all the way down",
         [] {
             // Builds 300 statuses, each inside the one before, under "statuses". With the outer
             // object, the list and the innermost empty object that is 303 levels, so it parses
             // and tests the depth of the models, not the limit of the parser.
             QByteArray s = R"({"statuses": [)";
             for (int i = 0; i < 300; ++i)
                 s += R"({"id": )" + QByteArray::number(i + 1) + R"(, "retweeted_status": )";
             // The innermost repost is an empty object, so the chain ends in a status without any
             // fields.
             s += "{}";
             // Closes the 300 objects opened above; both loops must use the same count or the page
             // is no longer valid JSON.
             for (int i = 0; i < 300; ++i)
                 s += "}";
             return s + "]}";
         }()},
        {"duplicate keys",
         R"([{"id": 1, "text": "first", "id": 2, "user": {"id": 5, "id": 6}, "text": "second",
              "pic_urls": [{"thumbnail_pic": "a", "thumbnail_pic": "b"}]},
             {"\u0069d": 3, "id": 4}, {"id": 7, "\u0069d": 8}])"},
        {"root key forms",
         R"({"statuses": {"id": 9}, "marks": ["9"], "ad": [{"id": 9}], "total_number": 1, "statuses2": []})"},
        {"root key with metadata",
         R"({"marks": ["2", "x"], "statuses": [{"id": 1}, {"id": 2}, 3, null], "ad": [{"id": 1}, "y"],
             "next_cursor": 18446744073709551615, "comments": [{"id": 4, "status": {"id": 1}}],
             "users": [{"id": 8, "status": {"id": 9}}], "direct_messages": [{"id": 5, "sender": {"id": 8}}]})"},
        {"messages",
         R"([{"id": 5, "created_at": "Tue May 31 17:46:55 +0800 2011", "sender_id": 8, "recipient_id": "9",
              "sender": {"id": 8}, "recipient": null, "user": {"id": 8}, "text": "hi"}])"},
        {"favorites", R"({"favorites": [{"status": {"id": 3}}, {"status": 4}, {}]})"},
    };
}

} // namespace

// Gathers generated, sandbox and edge pages and runs each of them through both routes for every
// listed type.
TEST(PliroJSONRoutes, PagesGiveTheSameModelsThroughBothRoutes) {
    std::vector<Page> pages = {
        {"generated 50", TimelinePageGenerator::page(50)},
        {"generated 200", TimelinePageGenerator::page(200)},
    };
    for (auto &&p : sandboxPages())
        pages.push_back(std::move(p));
    for (auto &&p : edgePages())
        pages.push_back(std::move(p));
    // Each page is read as each type, also where they do not match, such as a timeline read as
    // unread counts. Mismatched input is where two separate readers are most likely to drift
    // apart.
    for (const Page &page : pages) {
        expectSameThroughBothRoutes<PliroStatus>(page);
        expectSameThroughBothRoutes<PliroComment>(page);
        expectSameThroughBothRoutes<PliroFavoriteStatus>(page);
        expectSameThroughBothRoutes<PliroUser>(page);
        expectSameThroughBothRoutes<PliroDirectMessage>(page);
        expectSameThroughBothRoutes<PliroDirectMessageConversation>(page);
        expectSameThroughBothRoutes<PliroUnread>(page);
        expectSameThroughBothRoutes<PliroPicture>(page, QStringLiteral(""));
        // Names the root key explicitly. Among the edge pages only "root key forms" has this key,
        // with an empty list, so the others show what both routes do when the requested key is
        // absent.
        expectSameThroughBothRoutes<PliroStatus>(page, QStringLiteral("statuses2"));
    }
}

// The comparison above shows only that the routes agree, not which of two repeated values they
// pick. This test fixes the choice: the last one wins, at the top level and in nested objects.
TEST(PliroJSONRoutes, RepeatedKeysAnswerTheirLastValue) {
    const auto statuses = PliroModel::objectsWithJSONData<PliroStatus>(
        R"([{"id": 1, "text": "first", "id": 2, "user": {"id": 5, "id": 6}, "text": "second"}])", {});
    ASSERT_TRUE(statuses);
    // Exactly one status is expected, and front() below needs at least one.
    ASSERT_EQ(statuses->size(), 1u);
    const auto status = statuses->as<PliroStatus>().front();
    // The object holds id 1 and later id 2, with other members in between, so the repeated keys
    // need not stand next to each other.
    EXPECT_EQ(status->sid(), 2u);
    EXPECT_EQ(status->text(), QStringLiteral("second"));
    ASSERT_TRUE(status->user());
    EXPECT_EQ(status->user()->userID(), 6u);
}
