/*
 * Checks timers and delayed calls against a virtual clock that stands still until advance() moves
 * it, which makes firing times exact and the tests quick. Handlers record a name and the time they
 * see, and the tests compare the resulting list. The fixture installs a new clock before each test
 * and removes it afterwards, since the current clock is shared by everything. The pointer returned
 * by Timer::scheduled() owns the timer, so most tests hold on to it; the last test swaps in the
 * system clock and runs Qt's event loop.
 */
#include "Timer.h"
#include "Clock.h"
#include "Dispatch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <cmath>
#include <vector>

using namespace foundation;

namespace {
constexpr double kStart = 1700000000.0;

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { clock = VirtualClock::installNew(kStart); }
    void TearDown() override {
        events.clear();
        // Null brings the system clock back, so that later tests aren't left with a clock nobody
        // advances.
        Clock::install(nullptr);
    }
    // Seconds since the start of the test, as seen by a firing handler.
    double elapsed() const { return Clock::current().now() - kStart; }
    // While advance() runs, the clock shows a handler its own due time and not the end of the
    // advance, so the entries can be compared with the schedule.
    void record(const char *what) { events.push_back({what, elapsed()}); }

public:
    // Public, because the PrintTo() function below stands outside the class.
    struct Event {
        std::string what;
        double at;
        // Doubles of this size are about 2.4e-7 apart, so the tolerance allows roughly four steps.
        bool operator==(const Event &o) const {
            // Clock readings near 1.7e9 carry rounding in the last digits.
            return what == o.what && std::abs(at - o.at) < 1e-6;
        }
    };

protected:
    std::shared_ptr<VirtualClock> clock;
    std::vector<Event> events;
};

// GoogleTest finds this by its argument type and shows "tick@1" in a failure instead of raw bytes.
void PrintTo(const TimerTest::Event &e, std::ostream *os) {
    *os << e.what << "@" << e.at;
}
} // namespace

TEST_F(TimerTest, ClockAnswersBothEpochs) {
    EXPECT_DOUBLE_EQ(Clock::timeIntervalSince1970(), kStart);
    // The reference date lies 978307200 seconds after the start of 1970, so its count is smaller
    // by that much.
    EXPECT_DOUBLE_EQ(Clock::timeIntervalSinceReferenceDate(), kStart - 978307200.0);
    clock->advance(2.5);
    EXPECT_DOUBLE_EQ(Clock::current().now(), kStart + 2.5);
}

TEST_F(TimerTest, RepeatingTimerFiresAsOftenAsItsIntervalFits) {
    auto timer = Timer::scheduled(1.0, true, [&](Timer &) { record("tick"); });
    clock->advance(0.5);
    EXPECT_TRUE(events.empty());
    // Moves from 0.5 to 3.5 in one call and must still fire separately at 1, 2 and 3; the next
    // firing is then due at 4.
    clock->advance(3.0); // up to 3.5
    ASSERT_EQ(events.size(), 3u);
    EXPECT_DOUBLE_EQ(events[0].at, 1.0);
    EXPECT_DOUBLE_EQ(events[1].at, 2.0);
    EXPECT_DOUBLE_EQ(events[2].at, 3.0);
    EXPECT_DOUBLE_EQ(elapsed(), 3.5);
    EXPECT_DOUBLE_EQ(timer->fireDate(), kStart + 4.0);
    EXPECT_TRUE(timer->isValid());
}

TEST_F(TimerTest, OneShotTimerFiresOnceAndBecomesInvalid) {
    bool validInHandler = false;
    auto timer = Timer::scheduled(2.0, false, [&](Timer &t) {
        // A one-shot timer still counts as valid during its handler and turns invalid once that is
        // over.
        validInHandler = t.isValid();
        record("once");
    });
    clock->advance(10.0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_DOUBLE_EQ(events[0].at, 2.0);
    EXPECT_TRUE(validInHandler);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(TimerTest, TimersAndDelayedCallsFireInDueOrder) {
    auto repeating = Timer::scheduled(1.0, true, [&](Timer &) { record("timer"); });
    dispatch::after(2.0, [&] { record("after2"); });
    auto oneShot = Timer::scheduled(2.0, false, [&](Timer &) { record("oneShot2"); });
    dispatch::after(0.5, [&] { record("after0.5"); });
    dispatch::after(-1.0, [&] { record("afterNegative"); });    // due now
    dispatch::after(std::nan(""), [&] { record("afterNaN"); }); // due now
    // As the expected list shows, a NaN interval makes the timer due after 0.0001 seconds and not
    // at once, so it follows both delayed calls.
    auto nanTimer = Timer::scheduled(std::nan(""), false, [&](Timer &) { record("nanTimer"); });
    clock->advance(2.5);
    // Equal due times fire in the order they were scheduled; the repeating timer's
    // second firing was scheduled when its first one ran.
    const std::vector<Event> expected{{"afterNegative", 0.0}, {"afterNaN", 0.0}, {"nanTimer", 0.0001},
                                      {"after0.5", 0.5},      {"timer", 1.0},    {"after2", 2.0},
                                      {"oneShot2", 2.0},      {"timer", 2.0}};
    EXPECT_EQ(events, expected);
}

TEST_F(TimerTest, WorkScheduledByAHandlerFiresWhenItFallsInsideTheAdvance) {
    // Advancing has to look for due work again after each handler: the call at 1.0 adds one for
    // 2.0, still inside the 2.5, and that adds one for 3.0, which has to wait.
    dispatch::after(1.0, [&] {
        record("first");
        dispatch::after(1.0, [&] {
            record("second");
            dispatch::after(1.0, [&] { record("third"); });
        });
        Timer::scheduled(0.25, false, [&](Timer &) { record("dropped"); }); // no owner: never fires
    });
    clock->advance(2.5);
    const std::vector<Event> expected{{"first", 1.0}, {"second", 2.0}};
    EXPECT_EQ(events, expected);
    // Ends exactly at 3.0, and work due at the very end of an advance is included.
    clock->advance(0.5);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].what, "third");
    EXPECT_DOUBLE_EQ(events[2].at, 3.0);
}

TEST_F(TimerTest, FireRunsNowWithoutMovingTheSchedule) {
    int ticks = 0;
    auto repeating = Timer::scheduled(5.0, true, [&](Timer &) { ++ticks; });
    clock->advance(1.0);
    // Fires by hand at 1.0. The regular firing stays at 5.0, so the advance by 4 below brings the
    // second tick.
    repeating->fire();
    EXPECT_EQ(ticks, 1);
    EXPECT_DOUBLE_EQ(repeating->fireDate(), kStart + 5.0);
    clock->advance(4.0);
    EXPECT_EQ(ticks, 2);

    int onceTicks = 0;
    auto once = Timer::scheduled(1.0, false, [&](Timer &) { ++onceTicks; });
    // For a one-shot timer the manual firing is its only one: when its due time passes later,
    // nothing more happens.
    once->fire();
    EXPECT_EQ(onceTicks, 1);
    EXPECT_FALSE(once->isValid());
    clock->advance(5.0);
    EXPECT_EQ(onceTicks, 1);
    once->fire(); // an invalid timer does nothing
    EXPECT_EQ(onceTicks, 1);
}

TEST_F(TimerTest, InvalidateStopsATimerAlsoFromItsOwnHandler) {
    int outside = 0;
    auto a = Timer::scheduled(1.0, true, [&](Timer &) { ++outside; });
    a->invalidate();
    int inside = 0;
    auto b = Timer::scheduled(1.0, true, [&](Timer &t) {
        // The second firing, at 2.0, stops the timer, so those due from 3.0 to 10.0 don't come.
        if (++inside == 2) t.invalidate();
    });
    clock->advance(10.0);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(inside, 2);
    EXPECT_FALSE(a->isValid());
    EXPECT_FALSE(b->isValid());
}

TEST_F(TimerTest, DroppingTheLastOwnerStopsTheTimer) {
    int ticks = 0;
    auto timer = Timer::scheduled(1.0, true, [&](Timer &) { ++ticks; });
    clock->advance(1.0);
    timer.reset();
    clock->advance(5.0);
    EXPECT_EQ(ticks, 1);

    // The owner may let go from inside the handler.
    std::shared_ptr<Timer> holder;
    int selfTicks = 0;
    holder = Timer::scheduled(1.0, true, [&](Timer &) {
        ++selfTicks;
        // Drops the last outside owner while the timer's handler is running, so the timer has to
        // be kept alive until the handler returns.
        holder.reset();
    });
    clock->advance(5.0);
    EXPECT_EQ(selfTicks, 1);
    EXPECT_EQ(holder, nullptr);
}

TEST_F(TimerTest, ANewClockKeepsTheTimeThatWasLeft) {
    int ticks = 0;
    auto timer = Timer::scheduled(10.0, false, [&](Timer &) { ++ticks; });
    clock->advance(4.0);
    auto later = VirtualClock::installNew(kStart + 1000.0);
    // Four of the ten seconds had passed, so six are left, and they are counted from the new
    // clock's 1000.
    EXPECT_DOUBLE_EQ(timer->fireDate(), kStart + 1006.0);
    clock->advance(100.0); // no longer the current clock: fires nothing
    EXPECT_EQ(ticks, 0);
    later->advance(5.9);
    EXPECT_EQ(ticks, 0);
    later->advance(0.1);
    EXPECT_EQ(ticks, 1);
}

TEST_F(TimerTest, OnlyAdvanceRunsWorkUnderAVirtualClock) {
    bool ran = false;
    dispatch::after(0.0, [&] { ran = true; });
    // Draining runs queued work but doesn't move the clock, so even a delay of zero stays pending.
    ASSERT_TRUE(dispatch::drainForTests());
    EXPECT_FALSE(ran);
    // An advance by nothing still runs what is due now.
    clock->advance(0.0);
    EXPECT_TRUE(ran);
}

TEST_F(TimerTest, TheSystemClockFiresThroughTheEventLoop) {
    // Replaces the fixture's clock before anything is scheduled; under the virtual one the wait
    // below would never end.
    Clock::install(nullptr);
    bool ran = false;
    dispatch::after(0.0, [&] { ran = true; });
    // Only the presence of the record matters here: under the system clock its time is real and
    // can't be predicted.
    auto timer = Timer::scheduled(0.0, false, [&](Timer &) { record("timer"); });
    // Each wait returns when an event arrives; the scheduler's wake-up is one.
    while (!ran || events.empty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(timer->isValid());
}
