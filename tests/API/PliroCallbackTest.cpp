/*
 * Tests the one-shot callback that carries a result and an info object to either a target's method
 * or a block. Invoking it delivers once and releases the receiver, after which further calls reach
 * nobody. Dissociating it before that releases the receiver without any delivery.
 */
#include "PliroCallback.h"

#include <gtest/gtest.h>

using foundation::Box;
using foundation::ObjectRef;

namespace {

// Records what it is called with. Its fixed description makes the callback's description text
// predictable.
class Receiver : public foundation::Object {
  public:
    void done(const ObjectRef &result, const ObjectRef &info) {
        ++calls;
        lastResult = result;
        lastInfo = info;
    }
    QString description() const override { return QStringLiteral("<Receiver>"); }
    int calls = 0;
    ObjectRef lastResult, lastInfo;
};

} // namespace

TEST(PliroCallback, TargetFiresOnceAndIsKeptAliveUntilThen) {
    auto receiver = std::make_shared<Receiver>();
    std::weak_ptr<Receiver> weak = receiver;
    auto info = Box<int>::make(1);
    auto cb = PLIRO_CALLBACK(receiver, &Receiver::done, info);
    // The macro turns its method argument into text, which becomes the selector.
    EXPECT_EQ(cb->selector(), QStringLiteral("&Receiver::done"));
    EXPECT_EQ(cb->description(),
              QStringLiteral("Callback to <Receiver>'s &Receiver::done method, with info:") +
                  info->description());
    Receiver *raw = receiver.get();
    // Drops the test's own reference, so the callback is the last owner.
    receiver.reset();
    ASSERT_FALSE(weak.expired()); // the callback owns its target

    auto result = Box<QString>::make(QStringLiteral("ok"));
    cb->invoke(result);
    EXPECT_TRUE(weak.expired()); // released once fired
    (void)raw;
    // Firing clears the target but leaves info and selector readable.
    EXPECT_EQ(cb->target(), nullptr);
    EXPECT_EQ(cb->info(), info);
    EXPECT_FALSE(cb->selector().isEmpty());
    cb->invoke(result); // calls nobody
}

TEST(PliroCallback, DeliversResultAndInfoAndFiresAtMostOnce) {
    auto receiver = std::make_shared<Receiver>();
    auto info = Box<int>::make(7);
    auto cb = PliroCallbackForTarget(receiver, &Receiver::done, QStringLiteral("done:info:"), info);
    cb->invoke(nullptr); // a null result is still delivered
    cb->invoke(Box<int>::make(2));
    // The second result, a boxed 2, must not arrive: one call is counted and the null from the
    // first invocation is kept.
    EXPECT_EQ(receiver->calls, 1);
    EXPECT_EQ(receiver->lastResult, nullptr);
    EXPECT_EQ(receiver->lastInfo, info);

    int blockCalls = 0;
    ObjectRef seenInfo;
    auto blockCb = PliroCallbackForBlock(
        [&](const ObjectRef &, const ObjectRef &i) {
            ++blockCalls;
            seenInfo = i;
        },
        info);
    EXPECT_TRUE(blockCb->block());
    EXPECT_EQ(blockCb->target(), nullptr);
    blockCb->invoke(nullptr);
    blockCb->invoke(nullptr);
    EXPECT_EQ(blockCalls, 1);
    EXPECT_EQ(seenInfo, info);
    // The block is released after firing, just like a target, and with it whatever it has
    // captured.
    EXPECT_FALSE(blockCb->block());
    EXPECT_EQ(blockCb->description(),
              QStringLiteral("Callback to (null)'s (null) method, with info:") + info->description());
}

TEST(PliroCallback, DissociatedCallbackCallsNobody) {
    auto receiver = std::make_shared<Receiver>();
    auto cb = PliroCallbackForTarget(receiver, &Receiver::done, QStringLiteral("done:info:"));
    cb->dissociateTarget();
    cb->invoke(nullptr);
    EXPECT_EQ(receiver->calls, 0);
    // The test's own pointer is the last reference left, so the callback has let go of its target.
    EXPECT_EQ(receiver.use_count(), 1);
    EXPECT_EQ(cb->selector(), QStringLiteral("done:info:"));

    int calls = 0;
    auto blockCb = PliroCallbackForBlock([&](const ObjectRef &, const ObjectRef &) { ++calls; });
    blockCb->dissociateTarget();
    blockCb->invoke(nullptr);
    EXPECT_EQ(calls, 0);
}

TEST(PliroCallback, ReentrantInvokeStillFiresOnce) {
    int calls = 0;
    PliroCallbackRef cb;
    // The block holds cb by reference and uses it while it runs. The callback must therefore count
    // as fired before it enters the block, or the inner invoke would recurse. It must also survive
    // the loss of its last outside reference.
    cb = PliroCallbackForBlock([&](const ObjectRef &, const ObjectRef &) {
        ++calls;
        cb->invoke(nullptr); // a receiver that fires the callback again
        cb.reset();          // and drops the last reference while running
    });
    auto keep = cb.get();
    (void)keep;
    cb->invoke(nullptr);
    EXPECT_EQ(calls, 1);
}
