#pragma once

// The one schedule behind Timer and dispatch::after: entries by due time on
// foundation::Clock, fired on the main thread. With a real clock a single QTimer
// wakes it for the next due entry; with a VirtualClock only advance() fires.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace foundation {

class Scheduler {
  public:
    struct Firing {
        double due;       // when the entry was due
        double now;       // the clock when it fires
        bool skipsMissed; // real time: a late repeating entry skips the firings it missed
    };
    using Fire = std::function<void(const Firing &)>;

    static Scheduler &shared();

    // Safe from any thread; the entry fires on the main thread. Answers its id (never 0).
    uint64_t add(double due, Fire fire);
    void remove(uint64_t id);
    // The due time of a waiting entry.
    std::optional<double> due(uint64_t id) const;

    // Moves every entry by `delta` seconds (a new clock keeps the delays that remain).
    void shift(double delta);
    // Main thread: fires, in order, each entry due at or before `limit`, one at a
    // time, setting the clock to its due time first through `setNow` (virtual clocks).
    // Entries added meanwhile fire too when they fall inside the limit.
    void runUntil(double limit, const std::function<void(double)> &setNow);
    // Main thread: arms the wake-up for the current clock (none for a virtual one).
    void rearm();
    // Rearms on the main thread, directly or through the main queue.
    void rearmSoon();

  private:
    Scheduler() = default;
    void runDueNow();
    std::optional<std::pair<double, Fire>> takeDue(double limit, uint64_t beforeSeq);

    mutable std::mutex mutex_;
    // (due, seq) orders equal due times by insertion.
    std::map<std::pair<double, uint64_t>, Fire> entries_;
    std::map<uint64_t, double> dueById_;
    uint64_t nextSeq_ = 1;
};

} // namespace foundation
