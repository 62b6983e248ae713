#include "Timer.h"

#include "Clock.h"
#include "Scheduler.h"

#include <cmath>
#include <mutex>

namespace foundation {

namespace {
// A zero or negative interval would make a repeating timer spin; the shortest
// interval is a tenth of a millisecond.
constexpr double kMinInterval = 0.0001;
} // namespace

struct Timer::Impl {
    double interval = 0;
    bool repeats = false;
    bool valid = true;
    uint64_t entry = 0;
    double lastFireDate = 0;
    // Shared so that a handler that invalidates its own timer keeps running.
    std::shared_ptr<Handler> handler;
};

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Handler handler) {
    std::shared_ptr<Timer> timer(new Timer());
    timer->impl_ = std::make_unique<Impl>();
    Impl &d = *timer->impl_;
    d.interval = interval >= kMinInterval ? interval : kMinInterval; // also catches NaN
    d.repeats = repeats;
    d.handler = std::make_shared<Handler>(std::move(handler));
    d.lastFireDate = Clock::current().now() + d.interval;

    // The schedule holds the timer weakly: dropping the last owner stops it.
    std::weak_ptr<Timer> weak = timer;
    struct Arm {
        static void at(const std::weak_ptr<Timer> &weak, Timer &t, double due) {
            t.impl_->lastFireDate = due;
            t.impl_->entry = Scheduler::shared().add(due, [weak](const Scheduler::Firing &f) {
                auto self = weak.lock();
                if (!self || !self->impl_->valid) return;
                Impl &d = *self->impl_;
                d.entry = 0;
                if (d.repeats) {
                    double next = f.due + d.interval;
                    if (f.skipsMissed && next <= f.now)
                        next = f.due + d.interval * (std::floor((f.now - f.due) / d.interval) + 1);
                    at(weak, *self, next);
                }
                auto handler = d.handler;
                if (handler && *handler) (*handler)(*self);
                if (!d.repeats) self->invalidate();
            });
        }
    };
    Arm::at(weak, *timer, d.lastFireDate);
    return timer;
}

Timer::~Timer() {
    if (impl_) Scheduler::shared().remove(impl_->entry);
}

void Timer::fire() {
    if (!impl_->valid) return;
    auto self = shared_from_this(); // the handler may drop the last owner
    auto handler = impl_->handler;
    if (handler && *handler) (*handler)(*this);
    if (!impl_->repeats) invalidate();
}

void Timer::invalidate() {
    if (!impl_->valid) return;
    impl_->valid = false;
    Scheduler::shared().remove(impl_->entry);
    impl_->entry = 0;
    impl_->handler.reset(); // releases what the handler captured
}

bool Timer::isValid() const {
    return impl_->valid;
}

double Timer::interval() const {
    return impl_->interval;
}

double Timer::fireDate() const {
    if (auto due = Scheduler::shared().due(impl_->entry)) return *due;
    return impl_->lastFireDate;
}

} // namespace foundation
