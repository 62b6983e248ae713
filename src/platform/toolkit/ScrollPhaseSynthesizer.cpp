/*
 * Stamps phases onto wheel events in place and hands them to the sink at once. Each plain wheel
 * event restarts a one-shot timer, and when it runs out endBurst sends one extra event that closes
 * the burst. Events with Qt phases cancel that timer first, and inMomentum_ remembers whether a
 * later end closes momentum or the drag.
 */
#include "ScrollPhaseSynthesizer.h"

#include "Clock.h"

namespace toolkit {

ScrollPhaseSynthesizer::ScrollPhaseSynthesizer(Sink sink, double idleTimeout)
    : sink_(std::move(sink)), idleTimeout_(idleTimeout) {}

ScrollPhaseSynthesizer::~ScrollPhaseSynthesizer() {
    // The timer's callback captures this, so it must not fire after destruction.
    if (timer_) timer_->invalidate();
}

void ScrollPhaseSynthesizer::plainWheel(const std::shared_ptr<Event> &event) {
    event->setPhase(inBurst_ ? Event::PhaseChanged : Event::PhaseBegan);
    event->setMomentumPhase(Event::PhaseNone);
    inBurst_ = true;
    last_ = event;
    if (timer_) timer_->invalidate();
    timer_ = foundation::Timer::scheduled(idleTimeout_, false, [this](foundation::Timer &) { endBurst(); });
    sink_(event);
}

void ScrollPhaseSynthesizer::endBurst() {
    if (!inBurst_) return;
    inBurst_ = false;
    auto end = std::make_shared<Event>(EventType::ScrollWheel);
    // The closing event takes its place, modifiers and window from the last wheel event, so a
    // receiver can treat it as part of that burst.
    if (last_) {
        end->setLocationInWindow(last_->locationInWindow());
        end->setModifierFlags(last_->modifierFlags());
        end->setHasPreciseScrollingDeltas(last_->hasPreciseScrollingDeltas());
        end->setWindow(last_->window());
    }
    end->setPhase(Event::PhaseEnded);
    end->setTimestamp(foundation::Clock::current().now());
    last_.reset();
    timer_.reset();
    sink_(end);
}

void ScrollPhaseSynthesizer::phasedWheel(const std::shared_ptr<Event> &event, Qt::ScrollPhase phase) {
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
    inBurst_ = false;
    switch (phase) {
    case Qt::ScrollBegin:
        inMomentum_ = false;
        event->setPhase(Event::PhaseBegan);
        break;
    case Qt::ScrollUpdate:
        event->setPhase(Event::PhaseChanged);
        break;
    case Qt::ScrollEnd:
        // Begin, update, momentum, momentum, end yields began, changed, momentum began, momentum
        // changed, momentum ended.
        if (inMomentum_) {
            event->setMomentumPhase(Event::PhaseEnded);
            inMomentum_ = false;
        } else {
            event->setPhase(Event::PhaseEnded);
        }
        break;
    case Qt::ScrollMomentum:
        event->setPhase(Event::PhaseNone); // momentum never counts as "changed"
        event->setMomentumPhase(inMomentum_ ? Event::PhaseChanged : Event::PhaseBegan);
        inMomentum_ = true;
        break;
    case Qt::NoScrollPhase:
        plainWheel(event);
        return;
    }
    sink_(event);
}

} // namespace toolkit
