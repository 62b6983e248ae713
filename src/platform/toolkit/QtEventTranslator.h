#pragma once

// Turns Qt input into toolkit events. Locations are converted by the host with
// QtGeometry; this class maps modifiers, keys and characters.

#include "Event.h"

#include <QKeyEvent>

namespace toolkit {

class QtEventTranslator {
public:
    // Ctrl → Command, Alt → Option, Meta → Control, Shift → Shift, keypad → numeric pad.
    static uint64_t modifierFlags(Qt::KeyboardModifiers mods);
    // The desktop key code of a Qt key (3 for F, 36 Return, 53 Escape, 123–126 arrows...);
    // 0xFFFF when there is none.
    static uint16_t keyCode(int qtKey);
    // The characters of a key: arrows and other function keys as private-use
    // characters (0xF700 up, 0xF701 down, 0xF702 left, 0xF703 right), Escape 27,
    // Return 13, Backspace 127; otherwise the text Qt gives.
    static QString characters(int qtKey, const QString &text);
    // Characters ignoring modifiers: the unshifted key for letters, digits and function keys.
    static QString charactersIgnoringModifiers(int qtKey, const QString &text);
    static std::shared_ptr<Event> keyEvent(const QKeyEvent &e);
};

} // namespace toolkit
