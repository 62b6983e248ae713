/*
 * Selects an event's touches by phase and holds the process-wide input state: the event being
 * handled and an optional override of the keyboard modifiers.
 */
#include "Event.h"

#include "QtEventTranslator.h"

#include <QGuiApplication>

namespace toolkit {

namespace {
// Negative means no override; zero is a real override that reports no modifier held.
int64_t gModifierOverride = -1;

std::shared_ptr<Event> &current() {
    static auto &event = *new std::shared_ptr<Event>;
    return event;
}
} // namespace

std::vector<Touch> Event::touchesMatchingPhase(uint32_t phaseMask) const {
    std::vector<Touch> out;
    for (const auto &t : touches_)
        if (uint32_t(t.phase) & phaseMask) out.push_back(t);
    return out;
}

uint64_t Event::currentModifierFlags() {
    if (gModifierOverride >= 0) return uint64_t(gModifierOverride);
    // Asks the window system directly, so the answer does not depend on the last event received.
    return QtEventTranslator::modifierFlags(QGuiApplication::queryKeyboardModifiers());
}

std::shared_ptr<Event> Event::currentEvent() {
    return current();
}
void Event::setCurrentEvent(std::shared_ptr<Event> e) {
    current() = std::move(e);
}
void Event::setCurrentModifierFlagsForTesting(int64_t flags) {
    gModifierOverride = flags;
}

} // namespace toolkit
