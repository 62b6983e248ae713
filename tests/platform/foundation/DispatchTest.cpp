/*
 * Exercises the main queue, the global queues and serial queues for order, thread and blocking
 * behaviour. Tasks record what they see in atomics or a locked recorder, and the test thread,
 * which is the main thread, then drains all queues before checking. Tasks capture locals by
 * reference, so the drain or a sync call has to finish before a test leaves its scope.
 */
#include "Dispatch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

using namespace foundation;

namespace {
// Records values from any thread.
struct Recorder {
    std::mutex mutex;
    std::vector<int> values;
    void add(int v) {
        std::lock_guard lock(mutex);
        values.push_back(v);
    }
    // Returns a copy taken under the lock, so the caller can compare it while other threads keep
    // adding.
    std::vector<int> snapshot() {
        std::lock_guard lock(mutex);
        return values;
    }
};

// The upper end is exclusive: iota(0, 101) gives 0 to 100.
std::vector<int> iota(int from, int to) {
    std::vector<int> v;
    for (int i = from; i < to; ++i)
        v.push_back(i);
    return v;
}
} // namespace

TEST(Dispatch, MainQueueRunsLaterInOrderFromEveryThread) {
    Recorder r;
    std::atomic<bool> onMain{true};
    for (int i = 0; i < 50; ++i)
        dispatch::mainAsync([&, i] {
            // Once false it stays false, so a single task on the wrong thread is enough to fail
            // the check.
            onMain = onMain && dispatch::isMainThread();
            r.add(i);
        });
    EXPECT_TRUE(r.snapshot().empty()) << "mainAsync runs on a later turn, not in place";
    // A worker posting after the main thread's tasks lines up behind them, and
    // a task posted by a running main-queue task waits for the next turn.
    dispatch::globalAsync([&] {
        for (int i = 50; i < 100; ++i)
            dispatch::mainAsync([&, i] { r.add(i); });
        // The outer task lines up behind 99 and posts 100 only when it runs, which puts 100 at the
        // very end.
        dispatch::mainAsync([&] { dispatch::mainAsync([&] { r.add(100); }); });
    });
    ASSERT_TRUE(dispatch::drainForTests());
    EXPECT_EQ(r.snapshot(), iota(0, 101));
    EXPECT_TRUE(onMain);
}

TEST(Dispatch, MainQueueRunsFromTheEventLoop) {
    bool ran = false;
    dispatch::mainAsync([&] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

TEST(Dispatch, MainSyncFromWorkerWaitsForTheMainThreadAndOnMainRunsInPlace) {
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> sawResultAfterReturn{false};
    std::atomic<bool> rethrown{false};
    dispatch::globalAsync([&] {
        int value = 0;
        // value is a plain local of the worker. Writing it from the main thread is sound because
        // mainSync does not return until the task is done.
        dispatch::mainSync([&] {
            ranOnMain = dispatch::isMainThread();
            value = 42;
        });
        sawResultAfterReturn = value == 42;
        try {
            // The exception is thrown on the main thread and has to surface in the waiting worker,
            // at the call itself.
            dispatch::mainSync([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error &) {
            rethrown = true;
        }
    });
    // The main thread has to run its own queue while draining; otherwise the worker blocked in
    // mainSync would never go on.
    ASSERT_TRUE(dispatch::drainForTests());
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(sawResultAfterReturn);
    EXPECT_TRUE(rethrown);

    // On the main thread it must not wait for the (blocked) event loop.
    int nested = 0;
    dispatch::mainSync([&] { dispatch::mainSync([&] { nested = 1; }); });
    EXPECT_EQ(nested, 1);
}

TEST(Dispatch, GlobalQueuesOfEveryPriorityRunOffTheMainThread) {
    const dispatch::Priority priorities[] = {dispatch::Priority::High, dispatch::Priority::Default,
                                             dispatch::Priority::Low, dispatch::Priority::Background};
    std::atomic<int> ran{0};
    std::atomic<int> onMain{0};
    for (auto p : priorities)
        for (int i = 0; i < 8; ++i)
            dispatch::globalAsync(p, [&] {
                if (dispatch::isMainThread()) ++onMain;
                ++ran;
            });
    ASSERT_TRUE(dispatch::drainForTests());
    // Four priorities with 8 tasks each make 32.
    EXPECT_EQ(ran, 32);
    EXPECT_EQ(onMain, 0);
}

TEST(Dispatch, SerialQueueRunsOneAtATimeInOrder) {
    dispatch::SerialQueue queue("test.serial");
    dispatch::SerialQueue other("test.other");
    Recorder r;
    std::atomic<int> inFlight{0};
    std::atomic<int> maxInFlight{0};
    std::atomic<bool> currentInside{true};
    std::atomic<bool> otherCurrentInside{false};
    for (int i = 0; i < 200; ++i)
        queue.async([&, i] {
            int now = ++inFlight;
            int seen = maxInFlight.load();
            // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends
            // once the stored value is at least now. With now = 2 and seen = 1 it stores 2.
            while (now > seen && !maxInFlight.compare_exchange_weak(seen, now)) {
            }
            currentInside = currentInside && queue.isCurrent();
            otherCurrentInside = otherCurrentInside || other.isCurrent();
            r.add(i);
            --inFlight;
        });
    // sync waits for everything queued before it.
    size_t countInSync = 0;
    queue.sync([&] { countInSync = r.snapshot().size(); });
    EXPECT_EQ(countInSync, 200u);
    EXPECT_EQ(r.snapshot(), iota(0, 200));
    EXPECT_EQ(maxInFlight, 1);
    EXPECT_TRUE(currentInside);
    EXPECT_FALSE(otherCurrentInside);
    // The sync above ran a task for this thread, but that must not leave the thread marked as
    // being on the queue.
    EXPECT_FALSE(queue.isCurrent());
}

TEST(Dispatch, SerialQueueKeepsOrderPerThreadUnderConcurrentPosting) {
    dispatch::SerialQueue queue("test.concurrent");
    std::mutex m;
    // One list per posting thread. How the four threads interleave is left open; only the order
    // within each list is checked.
    std::vector<std::vector<int>> perThread(4);
    for (int t = 0; t < 4; ++t)
        dispatch::globalAsync([&, t] {
            for (int i = 0; i < 100; ++i)
                queue.async([&, t, i] {
                    std::lock_guard lock(m);
                    perThread[t].push_back(i);
                });
        });
    ASSERT_TRUE(dispatch::drainForTests());
    for (const auto &seq : perThread)
        EXPECT_EQ(seq, iota(0, 100));
}

TEST(Dispatch, SerialSyncFromItsOwnTaskRunsInPlaceInsteadOfDeadlocking) {
    dispatch::SerialQueue queue("test.reentrant");
    int steps = 0;
    queue.sync([&] {
        // The outer task occupies the queue, so waiting for a queued inner task would never end.
        // It has to run in place.
        queue.sync([&] { ++steps; });
        ++steps;
    });
    EXPECT_EQ(steps, 2);
}

TEST(Dispatch, DrainWaitsForChainsAcrossQueues) {
    dispatch::SerialQueue queue("test.chain");
    Recorder r;
    // worker -> serial -> main (sync) -> worker -> main
    dispatch::globalAsync([&] {
        r.add(1);
        queue.async([&] {
            dispatch::mainSync([&] { r.add(2); });
            dispatch::globalAsync(dispatch::Priority::Background, [&] {
                r.add(3);
                dispatch::mainAsync([&] { r.add(4); });
            });
        });
    });
    ASSERT_TRUE(dispatch::drainForTests());
    EXPECT_EQ(r.snapshot(), (std::vector<int>{1, 2, 3, 4}));
}

TEST(Dispatch, QueuedWorkOutlivesItsSerialQueue) {
    // Declared outside the inner block because the tasks may run after the queue object is gone.
    // Destroying the queue must neither cancel them nor lose any.
    std::atomic<int> ran{0};
    {
        dispatch::SerialQueue queue("test.shortlived");
        for (int i = 0; i < 10; ++i)
            queue.async([&] { ++ran; });
    }
    ASSERT_TRUE(dispatch::drainForTests());
    EXPECT_EQ(ran, 10);
}
