#pragma once

// Modifier keys of events. The instance forms read an event's flags. Of the
// class forms, the command ones read the keyboard's current state and the
// shift and option ones the event being handled now (false without one).
// "Only modifier": the device-independent flags (bits 16 to 31) are exactly
// that key, so Caps Lock, the numeric-pad and function flags count as other
// modifiers, while the low device-dependent bits are ignored.

#include "Event.h"

class KQAdditions {
public:
    static bool commandKeyPressed(const toolkit::Event &e);
    static bool shiftKeyPressed(const toolkit::Event &e);
    static bool optionKeyPressed(const toolkit::Event &e);
    static bool commandKeyAreOnlyModifier(const toolkit::Event &e);
    static bool shiftKeyAreOnlyModifier(const toolkit::Event &e);
    static bool optionKeyAreOnlyModifier(const toolkit::Event &e);

    static bool commandKeyPressed();
    static bool shiftKeyPressed();
    static bool optionKeyPressed();
    static bool commandKeyAreOnlyModifier();
    static bool shiftKeyAreOnlyModifier();
    static bool optionKeyAreOnlyModifier();
};
