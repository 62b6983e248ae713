#include "KQAdditions.h"

using toolkit::Event;

namespace {
bool only(uint64_t flags, uint64_t key) {
    return (flags & Event::DeviceIndependentModifierFlagsMask) == key;
}
template <class F> bool withCurrentEvent(F f) {
    auto e = Event::currentEvent();
    return e ? f(*e) : false;
}
} // namespace

bool KQAdditions::commandKeyPressed(const Event &e) {
    return e.modifierFlags() & Event::CommandKeyMask;
}
bool KQAdditions::shiftKeyPressed(const Event &e) {
    return e.modifierFlags() & Event::ShiftKeyMask;
}
bool KQAdditions::optionKeyPressed(const Event &e) {
    return e.modifierFlags() & Event::AlternateKeyMask;
}
bool KQAdditions::commandKeyAreOnlyModifier(const Event &e) {
    return only(e.modifierFlags(), Event::CommandKeyMask);
}
bool KQAdditions::shiftKeyAreOnlyModifier(const Event &e) {
    return only(e.modifierFlags(), Event::ShiftKeyMask);
}
bool KQAdditions::optionKeyAreOnlyModifier(const Event &e) {
    return only(e.modifierFlags(), Event::AlternateKeyMask);
}

bool KQAdditions::commandKeyPressed() {
    return Event::currentModifierFlags() & Event::CommandKeyMask;
}
bool KQAdditions::commandKeyAreOnlyModifier() {
    return only(Event::currentModifierFlags(), Event::CommandKeyMask);
}
bool KQAdditions::shiftKeyPressed() {
    return withCurrentEvent([](const Event &e) { return shiftKeyPressed(e); });
}
bool KQAdditions::shiftKeyAreOnlyModifier() {
    return withCurrentEvent([](const Event &e) { return shiftKeyAreOnlyModifier(e); });
}
bool KQAdditions::optionKeyPressed() {
    return withCurrentEvent([](const Event &e) { return optionKeyPressed(e); });
}
bool KQAdditions::optionKeyAreOnlyModifier() {
    return withCurrentEvent([](const Event &e) { return optionKeyAreOnlyModifier(e); });
}
