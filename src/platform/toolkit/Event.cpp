#include "Event.h"

#include "QtEventTranslator.h"

#include <QGuiApplication>

namespace toolkit {

namespace {
std::shared_ptr<Event> gCurrent;
int64_t gModifierOverride = -1;
} // namespace

std::vector<Touch> Event::touchesMatchingPhase(uint32_t phaseMask) const {
    std::vector<Touch> out;
    for (const auto &t : touches_)
        if (uint32_t(t.phase) & phaseMask) out.push_back(t);
    return out;
}

uint64_t Event::currentModifierFlags() {
    if (gModifierOverride >= 0) return uint64_t(gModifierOverride);
    return QtEventTranslator::modifierFlags(QGuiApplication::queryKeyboardModifiers());
}

std::shared_ptr<Event> Event::currentEvent() {
    return gCurrent;
}
void Event::setCurrentEvent(std::shared_ptr<Event> e) {
    gCurrent = std::move(e);
}
void Event::setCurrentModifierFlagsForTesting(int64_t flags) {
    gModifierOverride = flags;
}

} // namespace toolkit
