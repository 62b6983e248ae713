/*
 * Checks how PliroModel turns JSON into model objects, for whole lists and for single objects. The
 * factories take a JSON value, an account that may be empty and, if wanted, a root key; they look
 * under that key for the objects and attach the members beside it to the result, where
 * pliroServerMetaData finds them. The same metadata later decides which statuses are marked as top
 * or as advertisement. The parse forms take a callback as well and answer later on the main
 * thread, so their tests must drain the dispatch queue before they read what was delivered.
 */
#include "Dispatch.h"
#include "ModelTestSupport.h"
#include "PliroAccount.h"
#include "PliroCallback.h"
#include "PliroComment.h"
#include "PliroFavoriteStatus.h"
#include "PliroLikeStatus.h"
#include "PliroPicture.h"
#include "PliroStatus.h"
#include "PliroUnread.h"
#include "PliroUser.h"

#include <QThread>

#include <gtest/gtest.h>

using modeltest::json;

namespace {

// Turns absent metadata into an empty object, so it cannot tell "none attached" from "attached but
// empty". Tests that care about the difference ask pliroServerMetaData directly.
QJsonObject meta(const foundation::ObjectRef &o) {
    return pliroServerMetaData(*o).value_or(QJsonObject());
}

} // namespace

// An empty list is still a result, with size 0, while a scalar gives null. That lets a caller tell
// "nothing there" from "not an answer".
TEST(PliroModelFactory, ArrayFactoryShapes) {
    struct Case {
        const char *name;
        const char *json;
        // {} makes a null string, which leaves the choice to the class, "statuses" for
        // PliroStatus. The last case passes an empty string that is not null: no key is looked up
        // and the object with ID 3 becomes the single element.
        QString rootKey;
        int count;            // -1: null result
        // The expected text leaves out the root key: {"statuses": {"id": 1}, "next_cursor": 5}
        // must keep just {"next_cursor": 5}. "{}" means metadata is attached but has no members,
        // which is not the same as nullptr.
        const char *metadata; // nullptr: none attached
    };
    const Case cases[] = {
        {"empty list with metadata",
         R"({"statuses": [], "total_number": 0})",
         {},
         0,
         R"({"total_number": 0})"},
        {"bare array", R"([{"id": 1}, {"id": 2}])", {}, 2, nullptr},
        {"object without root key", R"({"id": 1, "text": "x"})", {}, 1, nullptr},
        {"root key holds one object",
         R"({"statuses": {"id": 1}, "next_cursor": 5})",
         {},
         1,
         R"({"next_cursor": 5})"},
        {"elements of the wrong kind are skipped",
         R"({"statuses": [{"id": 1}, 3, "x", null, [], {"id": 2}]})",
         {},
         2,
         "{}"},
        {"explicit root key", R"({"list": [{"id": 1}], "statuses": 9})", QStringLiteral("list"), 1,
         R"({"statuses": 9})"},
        {"empty root key: the object is the element", R"({"id": 3, "statuses": [{"id": 1}]})",
         QLatin1String(""), 1, nullptr},
    };
    for (const auto &c : cases) {
        auto result = PliroModel::objectsWithJSONObject<PliroStatus>(json(c.json), {}, c.rootKey);
        // The result is dereferenced below, so a null one has to end the test here.
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(int(result->size()), c.count) << c.name;
        // Equal sizes show that the typed list loses no element. For the mixed list both are 2:
        // IDs 1 and 2 stay, while 3, "x", null and [] are dropped.
        EXPECT_EQ(result->as<PliroStatus>().size(), result->size()) << c.name;
        if (c.metadata)
            EXPECT_EQ(meta(result), json(c.metadata).toObject()) << c.name;
        else
            EXPECT_FALSE(pliroServerMetaData(*result)) << c.name;
    }
    // Undefined is what QJsonObject::value() returns for a missing key, so passing on the member
    // of an incomplete answer gives null like the other scalars.
    for (const QJsonValue &scalar : {QJsonValue(QStringLiteral("statuses")), QJsonValue(12), QJsonValue(true),
                                     QJsonValue(QJsonValue::Null), QJsonValue(QJsonValue::Undefined)}) {
        EXPECT_FALSE(PliroModel::objectsWithJSONObject<PliroStatus>(scalar, {}));
        EXPECT_FALSE(PliroModel::objectWithJSONObject<PliroStatus>(scalar, {}));
    }
}

// Where a list turns up, the single-object factory takes its first element. With {"status":
// [{"id": 10}], "extra": 1} it goes through the root key, then into the array, and still keeps
// "extra" as metadata. A number under the root key gives null; the outer object is not used
// instead.
TEST(PliroModelFactory, ObjectFactoryShapes) {
    struct Case {
        const char *name;
        const char *json;
        // Signed so that -1 can stand for null. Real IDs are uint64_t, hence the cast in the
        // comparison below.
        int64_t sid; // -1: null result
        bool hasMetadata;
    };
    const Case cases[] = {
        {"first element of an array", R"([{"id": 7}, {"id": 8}])", 7, false},
        {"empty array", "[]", -1, false},
        {"array of non-objects", "[1, 2]", -1, false},
        {"root key with object", R"({"status": {"id": 9}, "extra": 1})", 9, true},
        {"root key with array", R"({"status": [{"id": 10}], "extra": 1})", 10, true},
        {"root key with a number", R"({"status": 5, "extra": 1})", -1, false},
        {"no root key", R"({"id": 11})", 11, false},
    };
    for (const auto &c : cases) {
        auto status = PliroModel::objectWithJSONObject<PliroStatus>(json(c.json), {});
        // Null cases must stop here, because the checks after this dereference the status.
        if (c.sid < 0) {
            EXPECT_FALSE(status) << c.name;
            continue;
        }
        ASSERT_TRUE(status) << c.name;
        EXPECT_EQ(status->sid(), uint64_t(c.sid)) << c.name;
        // Metadata appears just where a root key was unwrapped: ID 9 has it, ID 11, read from a
        // plain object, does not.
        EXPECT_EQ(bool(pliroServerMetaData(*status)), c.hasMetadata) << c.name;
    }
}

TEST(PliroModelFactory, RootKeysPerClass) {
    // The argument carries nothing but a type, which decltype reads back, so one lambda serves all
    // classes. -1 keeps a null result apart from an empty list.
    auto arrayCount = [](auto tag, const char *text) {
        using T = typename decltype(tag)::type;
        auto result = PliroModel::objectsWithJSONObject<T>(json(text), {});
        return result ? int(result->size()) : -1;
    };
    // Two elements make a missed root key visible: the whole object would then count as one
    // element at most.
    EXPECT_EQ(arrayCount(std::type_identity<PliroComment>{}, R"({"comments": [{"id": 1}, {"id": 2}]})"), 2);
    EXPECT_EQ(arrayCount(std::type_identity<PliroUser>{}, R"({"users": [{"id": 1}], "next_cursor": 0})"), 1);
    EXPECT_EQ(arrayCount(std::type_identity<PliroLikeStatus>{}, R"({"attitudes": [{"id": 1}, {"id": 2}]})"),
              2);
    // Each favourite wraps its status once more, so two levels are unwrapped: "favorites" for the
    // list and "status" inside the element.
    EXPECT_EQ(
        arrayCount(std::type_identity<PliroFavoriteStatus>{}, R"({"favorites": [{"status": {"id": 4}}]})"),
        1);
    // PliroUnread has no root key: the whole answer is the object.
    auto unread = PliroModel::objectWithJSONObject<PliroUnread>(json(R"({"status": 3, "dm": 1})"), {});
    ASSERT_TRUE(unread);
    // "status" is a counter here, although the same word is the root key of a single PliroStatus.
    EXPECT_EQ(unread->newStatus(), 3u);
    EXPECT_FALSE(pliroServerMetaData(*unread));
}

TEST(PliroModelFactory, NestedObjectsShareTheAccount) {
    auto account = std::make_shared<PliroAccount>();
    auto status =
        PliroModel::objectWithJSONObject<PliroStatus>(json(R"({"id": 1, "user": {"id": 5, "screen_name": "a"},
                 "retweeted_status": {"id": 2, "user": {"id": 6}}})"),
                                                      account);
    ASSERT_TRUE(status && status->user() && status->retweetedStatus());
    EXPECT_EQ(status->account(), account);
    EXPECT_EQ(status->user()->account(), account);
    // The account must get through two levels, from the outer status to the reposted one and on to
    // its user.
    EXPECT_EQ(status->retweetedStatus()->user()->account(), account);
    EXPECT_EQ(status->retweetedStatus()->user()->userID(), 6u);
    // Weak: the objects do not keep the account alive.
    account.reset();
    // This holds only if the reset dropped the last owner, so the test must not keep another copy
    // of the account.
    EXPECT_EQ(status->account(), nullptr);
}

TEST(PliroModelFactory, AsynchronousFormsDeliverOnceOnTheMainThread) {
    // Shared between the test and the callback block, which holds its own reference and can
    // therefore run after start() has returned.
    struct Delivery {
        int calls = 0;
        bool onMain = false;
        foundation::ObjectRef result;
        foundation::ObjectRef info;
    };
    auto run = [](auto start) {
        auto delivery = std::make_shared<Delivery>();
        // The boxed 42 is the caller's info object; it must come back as the block's second
        // argument.
        auto cb = PliroCallbackForBlock(
            [delivery](const foundation::ObjectRef &r, const foundation::ObjectRef &i) {
                // Counted rather than flagged, so that a second delivery would show.
                ++delivery->calls;
                delivery->onMain = foundation::dispatch::isMainThread();
                delivery->result = r;
                delivery->info = i;
            },
            foundation::Box<int>::make(42));
        start(cb);
        // Has to come before the drain, which is what lets the queued answer run.
        EXPECT_EQ(delivery->calls, 0); // never synchronously
        EXPECT_TRUE(foundation::dispatch::drainForTests());
        return delivery;
    };

    auto d1 = run([](PliroCallbackRef cb) {
        PliroModel::parseObjectsWithJSONObject<PliroStatus>(
            json(R"({"statuses": [{"id": 1}], "total_number": 1})"), {}, cb);
    });
    EXPECT_EQ(d1->calls, 1);
    EXPECT_TRUE(d1->onMain);
    // The callback receives a plain ObjectRef. The dynamic cast gives null for another type, and
    // the assertion below catches that.
    auto array = std::dynamic_pointer_cast<foundation::ObjectArray>(d1->result);
    ASSERT_TRUE(array);
    EXPECT_EQ(array->size(), 1u);
    EXPECT_EQ(meta(array).value(QStringLiteral("total_number")).toInt(), 1);
    // The static cast checks nothing and relies on run() having passed a Box<int>.
    EXPECT_EQ(std::static_pointer_cast<foundation::Box<int>>(d1->info)->value(), 42);

    auto d2 = run([](PliroCallbackRef cb) {
        PliroModel::parseObjectWithJSONObject<PliroUser>(json(R"({"user": {"id": 3}})"), {}, cb);
    });
    EXPECT_EQ(d2->calls, 1);
    ASSERT_TRUE(std::dynamic_pointer_cast<PliroUser>(d2->result));
    EXPECT_EQ(std::dynamic_pointer_cast<PliroUser>(d2->result)->userID(), 3u);

    // Wrong kinds still answer, once, with null.
    auto d3 = run([](PliroCallbackRef cb) {
        PliroModel::parseObjectsWithJSONObject<PliroStatus>(QJsonValue(QStringLiteral("x")), {}, cb);
    });
    EXPECT_EQ(d3->calls, 1);
    EXPECT_EQ(d3->result, nullptr);
    auto d4 = run([](PliroCallbackRef cb) {
        // This overload takes an explicit root key ahead of the callback.
        PliroModel::parseObjectWithJSONObject<PliroStatus>(QJsonValue(7), {}, QStringLiteral("status"), cb);
    });
    EXPECT_EQ(d4->calls, 1);
    EXPECT_EQ(d4->result, nullptr);
}

// "marks" names top statuses by ID strings, "ad" names advertisements by objects with an "id".
// Entries of another form, such as "abc" or {"x": 1}, match nothing.
TEST(PliroModelFactory, TopAndAdvertisementMarksFromMetadata) {
    auto result = PliroModel::objectsWithJSONObject<PliroStatus>(
        json(R"({"statuses": [{"id": 5}, {"id": 7}, {"id": 5}, {"id": 7}, {"id": 8}],
                 "marks": ["5", 8, "0", "abc"],
                 "ad": [{"id": 7}, "8", {"id": 0}, {"x": 1}]})"),
        {});
    ASSERT_TRUE(result);
    const auto statuses = result->as<PliroStatus>();
    ASSERT_EQ(statuses.size(), 5u);
    // Of the two statuses with ID 5 only the first becomes top. The 8 in "marks" is a number, not
    // a string, so status 8 stays unmarked.
    const bool top[] = {true, false, false, false, false};
    // Unlike top marks, an advertisement mark reaches both statuses with ID 7. The string "8" is
    // not an object and has no effect.
    const bool ad[] = {false, true, false, true, false};
    for (size_t i = 0; i < statuses.size(); ++i) {
        EXPECT_EQ(statuses[i]->isTopStatus(), top[i]) << i;
        EXPECT_EQ(statuses[i]->isAdvertisement(), ad[i]) << i;
    }
    // A bare array has no metadata, so nothing is marked.
    auto bare = PliroModel::objectsWithJSONObject<PliroStatus>(json(R"([{"id": 5}])"), {});
    EXPECT_FALSE(bare->as<PliroStatus>()[0]->isTopStatus());
}
