#include "Clock.h"

#include "Scheduler.h"

#include <QDateTime>

#include <atomic>
#include <mutex>
#include <vector>

namespace foundation {

namespace {

class SystemClock : public Clock {
public:
    double now() const override { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }
};

std::atomic<Clock *> gCurrent{nullptr};
std::mutex gInstallMutex;

// Every clock ever installed stays alive: current() hands out references that a
// worker thread may still hold while a test installs the next clock.
std::vector<std::shared_ptr<Clock>> &installedClocks() {
    static auto &clocks = *new std::vector<std::shared_ptr<Clock>>;
    return clocks;
}

Clock &systemClock() {
    static SystemClock &clock = *new SystemClock;
    return clock;
}

} // namespace

Clock &Clock::current() {
    Clock *c = gCurrent.load(std::memory_order_acquire);
    return c ? *c : systemClock();
}

void Clock::install(std::shared_ptr<Clock> clock) {
    double delta;
    {
        std::lock_guard lock(gInstallMutex);
        const double before = current().now();
        Clock *raw = clock.get();
        if (clock) installedClocks().push_back(std::move(clock));
        gCurrent.store(raw, std::memory_order_release);
        delta = current().now() - before;
    }
    // Waiting timers and delays keep the time they had left.
    Scheduler::shared().shift(delta);
    Scheduler::shared().rearmSoon();
}

void VirtualClock::advance(double seconds) {
    const double target = now_.load() + seconds;
    if (seconds >= 0 && &Clock::current() == this)
        Scheduler::shared().runUntil(target, [this](double due) {
            if (due > now_.load()) now_.store(due);
        });
    now_.store(target);
}

std::shared_ptr<VirtualClock> VirtualClock::installNew(double start) {
    auto clock = std::make_shared<VirtualClock>(start);
    Clock::install(clock);
    return clock;
}

} // namespace foundation
