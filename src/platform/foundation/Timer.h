#pragma once

// Repeating or one-shot timers on the main thread, scheduled on foundation::Clock.

#include <QString>

#include <functional>
#include <memory>

namespace foundation {

class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Handler = std::function<void(Timer &)>;

    // Schedules a timer whose first firing is `interval` seconds from now. The
    // timer runs until invalidated or until the last shared_ptr to it goes away.
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Handler handler);
    ~Timer();

    // Runs the handler now without changing the schedule (a one-shot timer that
    // fires this way is then invalid, as on the platform it stands in for).
    void fire();
    void invalidate();
    bool isValid() const;
    double interval() const;
    double fireDate() const; // seconds since 1970

    struct Impl;

private:
    Timer() = default;
    std::unique_ptr<Impl> impl_;
};

} // namespace foundation
