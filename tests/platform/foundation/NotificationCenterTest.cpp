/*
 * Exercises a notification center whose posts call matching observers synchronously, on the
 * posting thread. Registrations are held either by a token, which ends them when reset or
 * destroyed, or by an owner address that removes them together. The tests cover filtering by name
 * and sender, changes made while a delivery is running, and removal racing with a handler on
 * another thread. Handlers borrow locals by reference, so worker tests drain the dispatcher before
 * those locals go.
 */
#include "NotificationCenter.h"
#include "Dispatch.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <map>
#include <mutex>

using namespace foundation;

namespace {
const QString kA = QStringLiteral("A");
const QString kB = QStringLiteral("B");

std::shared_ptr<NotificationCenter> makeCenter() {
    return std::make_shared<NotificationCenter>();
}
} // namespace

TEST(NotificationCenter, ObserversFilterByNameAndSenderIdentity) {
    auto center = makeCenter();
    auto s1 = Box<int>::make(1);
    auto s2 = Box<int>::make(1); // equal value, other identity
    std::map<std::string, int> calls;
    // The key is captured by value, as the parameter is gone once the handler is returned; the
    // tally is shared by reference.
    auto count = [&](const char *key) { return [&calls, key](const Notification &) { ++calls[key]; }; };
    auto t1 = center->addObserver(kA, nullptr, count("A/any"));
    auto t2 = center->addObserver(kA, s1, count("A/s1"));
    auto t3 = center->addObserver({}, nullptr, count("any/any"));
    auto t4 = center->addObserver({}, s2, count("any/s2"));

    struct Post {
        QString name;
        ObjectRef sender;
    };
    // Three posts are named A, one of them from s1. All five reach the unfiltered observer, and
    // the second and fifth come from s2, whatever their name.
    for (const Post &p : {Post{kA, s1}, Post{kA, s2}, Post{kB, nullptr}, Post{kA, nullptr}, Post{kB, s2}})
        center->post(p.name, p.sender);
    EXPECT_EQ(calls["A/any"], 3);
    EXPECT_EQ(calls["A/s1"], 1);
    EXPECT_EQ(calls["any/any"], 5);
    EXPECT_EQ(calls["any/s2"], 2);
}

TEST(NotificationCenter, DeliveryCarriesTheNotificationSynchronously) {
    auto center = makeCenter();
    auto sender = Box<int>::make(3);
    auto payload = Box<QString>::make(QStringLiteral("payload"));
    Notification seen;
    auto token = center->addObserver(kA, nullptr, [&](const Notification &n) { seen = n; });
    center->post(kA, sender, {{QStringLiteral("object"), toVariant(payload)}, {QStringLiteral("n"), 7}});
    EXPECT_EQ(seen.name, kA);
    EXPECT_EQ(seen.object, sender);
    EXPECT_EQ(fromVariantAs<Box<QString>>(seen.userInfo.value(QStringLiteral("object"))), payload);
    EXPECT_EQ(seen.userInfo.value(QStringLiteral("n")).toInt(), 7);
}

TEST(NotificationCenter, ADeadSendersAddressMatchesNoLaterObject) {
    auto center = makeCenter();
    auto sender = Box<int>::make(1);
    int calls = 0;
    auto token = center->addObserver(kA, sender, [&](const Notification &) { ++calls; });
    // Kept only to compare addresses; it is not dereferenced after the reset.
    const Object *address = sender.get();
    sender.reset();
    // Whatever lives at the old address now, it is not the sender that was observed.
    std::vector<ObjectRef> keep;
    // Objects that miss are kept alive, so their addresses stay taken and later tries must land
    // elsewhere, perhaps on the old one.
    for (int i = 0; i < 64; ++i) {
        auto o = Box<int>::make(i);
        if (o.get() == address) {
            center->post(kA, o);
            break;
        }
        keep.push_back(o);
    }
    // An observer whose sender has died must not turn into one that accepts any sender, nor match
    // a post without one.
    center->post(kA, nullptr);
    EXPECT_EQ(calls, 0);
}

TEST(NotificationCenter, ObserversAddedDuringADeliveryWaitForTheNextOne) {
    auto center = makeCenter();
    int late = 0;
    // Holds the tokens past the handler, since a dropped token would end the new registration
    // before the next post.
    std::vector<ObserverToken> added;
    auto token = center->addObserver(kA, nullptr, [&](const Notification &) {
        added.push_back(center->addObserver(kA, nullptr, [&](const Notification &) { ++late; }));
    });
    center->post(kA);
    EXPECT_EQ(late, 0);
    // Calls the observer added by the first post and adds another, which again has to wait, so
    // late is 1 and not 2.
    center->post(kA);
    EXPECT_EQ(late, 1);
}

TEST(NotificationCenter, ObserversRemovedDuringADeliveryAreNotCalledAfterwards) {
    auto center = makeCenter();
    std::vector<std::string> order;
    // Declared ahead of the first handler, which captures second by reference before it has a
    // registration.
    ObserverToken second, third;
    int owner = 0;
    auto first = center->addObserver(kA, nullptr, [&](const Notification &) {
        order.push_back("first");
        second.reset();                 // by token
        center->removeObserver(&owner); // by owner
    });
    second = center->addObserver(kA, nullptr, [&](const Notification &) { order.push_back("second"); });
    center->addObserverForOwner(&owner, kA, nullptr, [&](const Notification &) { order.push_back("owned"); });
    third = center->addObserver(kA, nullptr, [&](const Notification &) { order.push_back("third"); });
    center->post(kA);
    // The removed observers matched when the post began and are still skipped, while the untouched
    // third one is called.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "third"}));
}

TEST(NotificationCenter, AHandlerMayReleaseItsOwnTokenAndPostAgain) {
    auto center = makeCenter();
    int calls = 0;
    int nested = 0;
    ObserverToken self;
    auto nestedToken = center->addObserver(kB, nullptr, [&](const Notification &) { ++nested; });
    self = center->addObserver(kA, nullptr, [&](const Notification &) {
        ++calls;
        self.reset(); // destroys the registration whose handler is running
        // Still reads the handler's captures, so the running handler has to outlive the
        // registration that was just dropped.
        center->post(kB);
    });
    center->post(kA);
    center->post(kA);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(nested, 1);
    EXPECT_FALSE(self.isActive());
}

TEST(NotificationCenter, RemovingAnOwnerDropsAllItsRegistrations) {
    auto center = makeCenter();
    int owner = 0, other = 0;
    int calls = 0;
    auto bump = [&](const Notification &) { ++calls; };
    center->addObserverForOwner(&owner, kA, nullptr, bump);
    center->addObserverForOwner(&owner, kB, nullptr, bump);
    // A registration may have both a token and an owner; removal by owner ends it even though the
    // token is still held.
    auto tokenOfOwner = center->addObserver(kA, nullptr, bump, &owner);
    center->addObserverForOwner(&other, kA, nullptr, bump);
    center->removeObserver(&owner);
    center->removeObserver(nullptr); // removes nothing
    center->post(kA);
    center->post(kB);
    // Only the registration of the other owner is left, and it listens to A alone.
    EXPECT_EQ(calls, 1);
    tokenOfOwner.reset(); // already removed: harmless
}

TEST(NotificationCenter, TokensMoveAndOutliveTheirCenter) {
    auto center = makeCenter();
    int calls = 0;
    ObserverToken a = center->addObserver(kA, nullptr, [&](const Notification &) { ++calls; });
    ObserverToken b(std::move(a));
    EXPECT_FALSE(a.isActive());
    EXPECT_TRUE(b.isActive());
    ObserverToken c = center->addObserver(kA, nullptr, [&](const Notification &) { calls += 100; });
    c = std::move(b); // drops c's own registration
    center->post(kA);
    // Had c kept its first registration, the total would be 101.
    EXPECT_EQ(calls, 1);
    center.reset();
    c.reset(); // the center is gone: nothing to remove, nothing to crash
    EXPECT_FALSE(c.isActive());
}

TEST(NotificationCenter, PostsFromWorkersAreDeliveredOnThePostingThread) {
    auto center = makeCenter();
    std::atomic<int> calls{0};
    std::atomic<int> onWrongThread{0};
    // Never locked here: its address serves as the owner key for the registrations below.
    std::mutex m;
    auto token = center->addObserver(kA, nullptr, [&](const Notification &n) {
        // The poster puts its own thread into the notification, so a delivery handed to another
        // thread shows as a mismatch.
        if (n.userInfo.value(QStringLiteral("thread")).value<quintptr>() !=
            quintptr(QThread::currentThread()))
            ++onWrongThread;
        ++calls;
    });
    for (int t = 0; t < 4; ++t)
        dispatch::globalAsync([&] {
            for (int i = 0; i < 200; ++i)
                center->post(
                    kA, nullptr,
                    {{QStringLiteral("thread"), QVariant::fromValue(quintptr(QThread::currentThread()))}});
        });
    // Registrations change on the main thread while the workers post.
    for (int i = 0; i < 200; ++i) {
        // The token dies at the end of each pass, so registrations under A come and go during the
        // workers' deliveries.
        auto churn = center->addObserver(kA, nullptr, [](const Notification &) {});
        center->addObserverForOwner(&m, kB, nullptr, [](const Notification &) {});
        center->removeObserver(&m);
    }
    ASSERT_TRUE(dispatch::drainForTests());
    // Four workers post 200 times each, and the steady observer must miss none of them.
    EXPECT_EQ(calls, 800);
    EXPECT_EQ(onWrongThread, 0);
}

// A stream removes its observers in its destructor while another thread may be
// running one of its handlers, which use the stream through a raw `this`.
TEST(NotificationCenter, RemovalWaitsForAHandlerRunningOnAnotherThread) {
    auto center = makeCenter();
    for (int round = 0; round < 20; ++round) {
        int owner = 0;
        std::atomic<bool> entered{false}, removing{false}, finished{false};
        std::atomic<int> work{0}, calls{0};
        // The handshake fixes the order: the handler reports that it has entered, then holds until
        // the main thread is about to remove it. wait(false) returns at once if the flag is
        // already true, so a notify that comes early is not lost.
        center->addObserverForOwner(&owner, kA, nullptr, [&](const Notification &) {
            ++calls;
            entered = true;
            entered.notify_all();
            removing.wait(false);
            for (int i = 0; i < 5000; ++i)
                work.fetch_add(1); // still running while the removal begins
            finished = true;
        });
        dispatch::globalAsync([&] { center->post(kA); });
        entered.wait(false);
        removing = true;
        removing.notify_all();
        // Must block until the handler has returned; otherwise finished could still be false and
        // the handler would go on using what its owner is about to destroy.
        center->removeObserver(&owner);
        EXPECT_TRUE(finished) << "round " << round;
        center->post(kA);
        // The worker's post must also be over before this round's locals are destroyed.
        ASSERT_TRUE(dispatch::drainForTests());
        EXPECT_EQ(calls, 1);
    }
}

TEST(NotificationCenter, AHandlerOnAWorkerMayRemoveItselfWithoutWaitingForItself) {
    auto center = makeCenter();
    int owner = 0;
    std::atomic<int> calls{0};
    ObserverToken token;
    // Removal waits for running handlers, but here the caller is that handler. Waiting for itself
    // would never end, and the drain below could not succeed.
    center->addObserverForOwner(&owner, kA, nullptr, [&](const Notification &) {
        ++calls;
        center->removeObserver(&owner);
    });
    token = center->addObserver(kB, nullptr, [&](const Notification &) {
        ++calls;
        token.reset();
    });
    dispatch::globalAsync([&] {
        center->post(kA);
        center->post(kB);
        center->post(kA);
        center->post(kB);
    });
    ASSERT_TRUE(dispatch::drainForTests());
    // The first post of each name counts once; the second pair finds no observer.
    EXPECT_EQ(calls, 2);
}

TEST(NotificationCenter, DefaultCenterIsOneSharedInstance) {
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
    // The inner scope ends the token before the second post, so no registration that refers to
    // this local stays behind in the shared center.
    int calls = 0;
    {
        auto token = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("DefaultCenterTest"), nullptr, [&](const Notification &) { ++calls; });
        NotificationCenter::defaultCenter().post(QStringLiteral("DefaultCenterTest"));
    }
    NotificationCenter::defaultCenter().post(QStringLiteral("DefaultCenterTest"));
    EXPECT_EQ(calls, 1);
}
