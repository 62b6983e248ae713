#pragma once

// The one source of time for timers, delays and animations. Tests install a
// virtual clock and advance it, so nothing in a test sleeps.

#include <atomic>
#include <functional>
#include <memory>

namespace foundation {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since 1 January 1970 UTC.
    virtual double now() const = 0;
    // Seconds since the reference date, 1 January 2001 UTC.
    double sinceReferenceDate() const { return now() - kReferenceDateOffset; }
    // Seconds from the reference date to 1970 are 978307200.
    static constexpr double kReferenceDateOffset = 978307200.0;

    static Clock &current();
    // Replaces the clock for the whole process (null restores the system clock).
    static void install(std::shared_ptr<Clock> clock);
    static double timeIntervalSince1970() { return current().now(); }
    static double timeIntervalSinceReferenceDate() { return current().sinceReferenceDate(); }
};

// A clock that moves only when a test says so. advance() fires every timer and
// delayed call that falls due, in time order, on the calling (main) thread.
class VirtualClock : public Clock {
public:
    explicit VirtualClock(double start = 1700000000.0) : now_(start) {}
    double now() const override { return now_.load(std::memory_order_relaxed); }
    void advance(double seconds);
    void setNow(double t) { now_.store(t, std::memory_order_relaxed); }
    // Installs a fresh virtual clock and answers it.
    static std::shared_ptr<VirtualClock> installNew(double start = 1700000000.0);

private:
    // Atomic: workers may read the clock while the main thread advances it.
    std::atomic<double> now_;
};

} // namespace foundation
