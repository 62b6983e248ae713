#pragma once

// Gives scroll events their trackpad phases. Where Qt reports phases they are
// mapped (momentum events keep phase 0 and carry a momentum phase). Where it
// reports none (plain mouse wheels, most Linux touchpads), a burst of wheel
// events becomes began, changed, ..., and an ended event follows once no wheel
// event arrived for the idle time-out (on the foundation clock).

#include "Event.h"
#include "Timer.h"

#include <functional>
#include <memory>

namespace toolkit {

class ScrollPhaseSynthesizer {
public:
    using Sink = std::function<void(const std::shared_ptr<Event> &)>;
    static constexpr double kDefaultIdleTimeout = 0.15;

    explicit ScrollPhaseSynthesizer(Sink sink, double idleTimeout = kDefaultIdleTimeout);
    ~ScrollPhaseSynthesizer();

    // A wheel event without phase information: sent on with began or changed.
    void plainWheel(const std::shared_ptr<Event> &event);
    // A wheel event with Qt's phase: sent on with the mapped phases.
    void phasedWheel(const std::shared_ptr<Event> &event, Qt::ScrollPhase phase);
    bool inBurst() const { return inBurst_; }
    double idleTimeout() const { return idleTimeout_; }

private:
    void endBurst();
    Sink sink_;
    double idleTimeout_;
    bool inBurst_ = false;
    bool inMomentum_ = false;
    std::shared_ptr<Event> last_;
    std::shared_ptr<foundation::Timer> timer_;
};

} // namespace toolkit
