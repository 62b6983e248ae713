/*
 * Checks the notification centre between two recorders: a back end that notes what it is told to
 * show or withdraw, and a delegate that notes questions and activations. Deliveries pass from the
 * centre to the back end, depending on whether the program is frontmost and what the delegate
 * says; activations run the other way, from back end to delegate. Everything happens within the
 * call, so results are read at once without waiting.
 */
#include "UserNotificationCenter.h"
#include "RecordingDelegate.h"
#include "RecordingNotificationBackend.h"

#include <gtest/gtest.h>

using desktop::RecordingNotificationBackend;
using desktop::UserNotification;
using desktop::UserNotificationCenter;
using Type = UserNotification::ActivationType;

namespace {

// Holds the strong pointers to all three parts, so a test can drop one with reset() and see how
// the others behave.
struct Fixture {
    std::shared_ptr<RecordingNotificationBackend> backend = std::make_shared<RecordingNotificationBackend>();
    std::shared_ptr<UserNotificationCenter> center = UserNotificationCenter::create(backend);
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    Fixture() { center->setDelegate(delegate); }
};

std::shared_ptr<UserNotification> note(const QString &title) {
    auto n = std::make_shared<UserNotification>();
    n->setTitle(title);
    return n;
}

} // namespace

TEST(UserNotificationCenter, PresentationWhileFrontmostIsTheDelegatesDecision) {
    struct Case {
        bool frontmost;
        bool haveDelegate;
        bool delegateSays;
        bool shown;
        int asked;
    };
    // Reading a row: {true, true, false, false, 1} is a frontmost program whose delegate is asked
    // once and says no, so nothing is shown.
    const Case cases[] = {
        {false, true, false, true, 0}, // in the background everything shows, nobody is asked
        {false, false, false, true, 0}, {true, true, true, true, 1}, {true, true, false, false, 1},
        {true, false, false, false, 0}, // no delegate: nothing over a frontmost window
    };
    for (const Case &c : cases) {
        Fixture f;
        // Only the centre loses its delegate; the fixture's object lives on, and its counter has
        // to stay at 0.
        if (!c.haveDelegate) f.center->setDelegate({});
        f.delegate->present = c.delegateSays;
        f.center->setApplicationFrontmostOverride(c.frontmost);
        auto n = note("t");
        f.center->deliver(n);
        EXPECT_EQ(f.backend->shown().size(), c.shown ? 1u : 0u)
            << c.frontmost << c.haveDelegate << c.delegateSays;
        EXPECT_EQ(f.delegate->asked, c.asked);
    }
}

TEST(UserNotificationCenter, DelegateIsHeldWeakly) {
    Fixture f;
    f.center->setApplicationFrontmostOverride(true);
    // The delegate would say yes, so an empty list below shows that it was really gone and not
    // just unwilling.
    f.delegate->present = true;
    f.delegate.reset();
    EXPECT_EQ(f.center->delegate(), nullptr);
    f.center->deliver(note("t"));
    EXPECT_TRUE(f.backend->shown().empty());
}

TEST(UserNotificationCenter, ActivationReachesTheDelegateWithTypeAndReply) {
    Fixture f;
    f.center->setApplicationFrontmostOverride(false);
    auto n = note("t");
    n->setHasReplyButton(true);
    n->setUserInfo({{"k", 5}});
    f.center->deliver(n);
    ASSERT_EQ(f.backend->shown().size(), 1u);

    // The reply text comes first and a plain click second, to show that the click does not inherit
    // "thanks!".
    f.backend->activate(n, Type::Replied, "thanks!");
    f.backend->activate(n, Type::ContentsClicked);
    ASSERT_EQ(f.delegate->activations.size(), 2u);
    EXPECT_EQ(f.delegate->activations[0].notification, n);
    EXPECT_EQ(f.delegate->activations[0].type, Type::Replied);
    EXPECT_EQ(f.delegate->activations[0].response, "thanks!");
    EXPECT_EQ(f.delegate->activations[1].type, Type::ContentsClicked);
    // The delegate recorded the state at the moment of each activation, so the first entry keeps
    // its text while this one has none.
    EXPECT_TRUE(f.delegate->activations[1].response.isNull());
    EXPECT_EQ(n->userInfo().value("k").toInt(), 5);

    // Delivering again starts the activation state afresh.
    f.center->deliver(n);
    // The click above left ContentsClicked behind; without the reset it could be taken for a
    // reaction to the new delivery.
    EXPECT_EQ(n->activationType(), Type::None);
    EXPECT_TRUE(n->response().isNull());
}

TEST(UserNotificationCenter, RemovalGoesToTheBackendAndAGoneCentreIgnoresActivations) {
    Fixture f;
    auto n = note("t");
    // The notification was never delivered, yet the request is passed on: the centre leaves it to
    // the back end to know what is on screen.
    f.center->removeDeliveredNotification(n);
    // Null is dropped before the back end, so the list below holds one entry and not two.
    f.center->removeDeliveredNotification(nullptr);
    f.center->removeAll();
    ASSERT_EQ(f.backend->withdrawn().size(), 1u);
    EXPECT_EQ(f.backend->withdrawn()[0], n);
    EXPECT_EQ(f.backend->withdrawAllCount(), 1);

    // The back end outlives the centre here and must not keep it alive or call into it; the
    // delegate still exists and would record anything that got through.
    f.center.reset();
    f.backend->activate(n, Type::ContentsClicked);
    EXPECT_TRUE(f.delegate->activations.empty());
}

TEST(UserNotificationCenter, DefaultCenterIsSharedAndReplaceable) {
    auto backend = std::make_shared<RecordingNotificationBackend>();
    // Being unavailable marks this back end, so the check below shows that the default centre asks
    // its own back end.
    backend->setAvailable(false);
    auto mine = UserNotificationCenter::create(backend);
    UserNotificationCenter::setDefaultCenter(mine);
    EXPECT_EQ(UserNotificationCenter::defaultCenter(), mine);
    EXPECT_FALSE(UserNotificationCenter::defaultCenter()->isAvailable());
    // The default centre is shared by the whole process, so the test's one is taken out again.
    UserNotificationCenter::setDefaultCenter(nullptr);
}
