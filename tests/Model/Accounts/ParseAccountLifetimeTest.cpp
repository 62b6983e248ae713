// An account removed while one of its answers is being parsed dies on the main
// thread: the parsers off it only ever pass the account on as a weak reference.

#include "Dispatch.h"
#include "PliroAccount.h"
#include "PliroCallback.h"
#include "PliroComment.h"
#include "PliroDirectMessage.h"
#include "PliroDirectMessageConversation.h"
#include "PliroModel.h"
#include "PliroStatus.h"
#include "PliroUser.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>

namespace {

// One key serves all rounds, because each round hangs its probe on a fresh account.
const foundation::AttachmentKey kDeathProbeKey{"ParseAccountLifetimeTest.deathProbe"};

// Hangs on the account as an owned attachment and records where it died.
struct DeathProbe : foundation::Object {
    // Both point at counters in the test body, declared outside its loop so that they add up over
    // the rounds. They are atomic because the probe can die on a worker thread.
    std::atomic<int> *onMain;
    std::atomic<int> *elsewhere;
    DeathProbe(std::atomic<int> *m, std::atomic<int> *e) : onMain(m), elsewhere(e) {}
    // A destructor runs on the thread that drops the last reference, so asking for the current
    // thread here tells where the account was released.
    ~DeathProbe() override { ++*(foundation::dispatch::isMainThread() ? onMain : elsewhere); }
};

// Told when the worker begins the first element, so the account can be removed mid-parse.
struct ParseStarted {
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by the mutex. It stays true once set, so a wait that begins after the signal returns
    // at once instead of missing it.
    bool started = false;

    void signal() {
        {
            std::lock_guard lock(mutex);
            // Later elements of the same parse signal again; they return here without waking
            // anyone.
            if (started) return;
            started = true;
        }
        changed.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started; });
    }
};
// A global, because the parser creates the elements itself and gives the test no way to hand them
// a pointer. While it is null, the override below goes straight to the real parsing.
ParseStarted *gStarted = nullptr;

// The real class with a signal in front; nested objects are parsed by the real code.
template <class Base> class Signalling : public Base {
public:
    bool updateWithJSONDictionary(const PliroJSONObject &d) override {
        // Signals before the real parsing, so the first element is still unfilled when the main
        // thread wakes and drops the account.
        if (gStarted) gStarted->signal();
        return Base::updateWithJSONDictionary(d);
    }
};

QJsonObject user(int i) {
    return QJsonObject{{"id", 100 + i},
                       {"screen_name", QStringLiteral("user%1").arg(i)},
                       {"profile_image_url", "http://img.example/a.png"}};
}

QJsonObject status(int i) {
    // Nests users inside statuses inside users, so that one element creates many objects that are
    // told of the account. status(0) has ID 1000 and author 100, whose latest status 9000 is by
    // user 101; the retweeted status 5000 is by user 102.
    QJsonObject author = user(i);
    author.insert("status", QJsonObject{{"id", 9000 + i}, {"text", "latest"}, {"user", user(i + 1)}});
    return QJsonObject{{"id", 1000 + i},
                       {"text", "text"},
                       {"created_at", "Tue May 31 17:46:55 +0800 2011"},
                       {"user", author},
                       {"pic_urls", QJsonArray{QJsonObject{{"thumbnail_pic", "http://img.example/t.jpg"}}}},
                       {"retweeted_status", QJsonObject{{"id", 5000 + i}, {"user", user(i + 2)}}}};
}

QJsonObject message(int i) {
    return QJsonObject{{"id", 7000 + i},    {"text", "hello"},   {"sender_id", 100 + i},
                       {"recipient_id", 1}, {"sender", user(i)}, {"recipient", user(0)}};
}

QJsonValue page(const char *rootKey, const std::function<QJsonObject(int)> &element) {
    QJsonArray items;
    // 300 elements leave plenty to parse after the first one has signalled; the test checks that
    // none is lost.
    for (int i = 0; i < 300; ++i)
        items.append(element(i));
    return QJsonObject{{rootKey, items}, {"total_number", 300}};
}

using Parse = std::function<void(const QJsonValue &, const std::weak_ptr<PliroAccount> &, PliroCallbackRef)>;

// Hides the element class behind a plain function type, so that one parameterised test can drive
// all the model classes.
template <class T> Parse parseAs() {
    return [](const QJsonValue &json, const std::weak_ptr<PliroAccount> &account, PliroCallbackRef callback) {
        PliroModel::parseObjectsWithJSONObject<Signalling<T>>(json, account, std::move(callback));
    };
}

struct EntryPoint {
    const char *name;
    Parse parse;
    QJsonValue json;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failures; otherwise it
// would dump the bytes of the struct.
void PrintTo(const EntryPoint &entry, std::ostream *out) {
    *out << entry.name;
}

class ParseAccountLifetime : public ::testing::TestWithParam<EntryPoint> {};

} // namespace

TEST_P(ParseAccountLifetime, AnAccountRemovedMidParseDiesOnTheMainThread) {
    const EntryPoint &entry = GetParam();
    std::atomic<int> onMain{0}, elsewhere{0};
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        ParseStarted started;
        // Set before the parse starts, or the first element could pass without a signal.
        gStarted = &started;
        auto account = std::make_shared<PliroAccount>()->init();
        account->timelineStream(); // an owned stream with observers
        account->setAttachment(kDeathProbeKey, std::make_shared<DeathProbe>(&onMain, &elsewhere), true);
        std::shared_ptr<foundation::ObjectArray> result;
        entry.parse(entry.json, account,
                    PliroCallbackForBlock([&](const foundation::ObjectRef &r, const foundation::ObjectRef &) {
                        result = std::dynamic_pointer_cast<foundation::ObjectArray>(r);
                    }));
        started.wait();
        // Drops the test's own strong reference while elements are still being parsed. A parser
        // that held a strong one would then release the account on its worker and raise the other
        // counter.
        account.reset(); // the user removes the account
        // Must come before the round ends: the callback writes to result and the elements signal
        // started, both locals of this round.
        ASSERT_TRUE(foundation::dispatch::drainForTests());
        gStarted = nullptr;
        ASSERT_TRUE(result);
        ASSERT_EQ(result->items().size(), 300u);
        // The objects kept no hold on it.
        auto model = std::dynamic_pointer_cast<PliroModel>(result->items().back());
        ASSERT_TRUE(model);
        EXPECT_EQ(model->account(), nullptr);
    }
    // The two checks catch different errors: an account that is never released leaves this count
    // below 20, one released on a worker raises the other.
    EXPECT_EQ(onMain, kRounds);
    EXPECT_EQ(elsewhere, 0);
}

INSTANTIATE_TEST_SUITE_P(
    EveryEntryPoint, ParseAccountLifetime,
    ::testing::Values(
        EntryPoint{"Statuses", parseAs<PliroStatus>(), page("statuses", status)},
        EntryPoint{"Comments", parseAs<PliroComment>(),
                   page("comments",
                        [](int i) {
                            // A comment is built from a status with two more keys: element 0 has
                            // ID 1000, belongs to status 1001 and replies to comment 3000 by user
                            // 103.
                            QJsonObject c = status(i);
                            c.insert("status", status(i + 1));
                            c.insert("reply_comment", QJsonObject{{"id", 3000 + i}, {"user", user(i + 3)}});
                            return c;
                        })},
        EntryPoint{"Users", parseAs<PliroUser>(),
                   page("users",
                        [](int i) {
                            QJsonObject u = user(i);
                            u.insert("status", status(i));
                            return u;
                        })},
        EntryPoint{"Messages", parseAs<PliroDirectMessage>(), page("direct_messages", message)},
        EntryPoint{"Conversations", parseAs<PliroDirectMessageConversation>(),
                   page("user_list",
                        [](int i) {
                            return QJsonObject{{"user", user(i)}, {"direct_message", message(i)}};
                        })}),
    [](const ::testing::TestParamInfo<EntryPoint> &info) { return std::string(info.param.name); });
