#pragma once

// An input event in the toolkit's terms: window locations in y-up points,
// modifier flags with the bit values key handling is written against (Control on
// Linux acts as Command, Alt as Option), key codes and characters of the desktop
// keyboard layout the screens were designed for, and trackpad phases.

#include "Geometry.h"
#include "Object.h"
#include "Touch.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace toolkit {

class Window;

enum class EventType {
    LeftMouseDown,
    LeftMouseUp,
    RightMouseDown,
    RightMouseUp,
    MouseMoved,
    LeftMouseDragged,
    RightMouseDragged,
    MouseEntered,
    MouseExited,
    KeyDown,
    KeyUp,
    FlagsChanged,
    ScrollWheel,
    Magnify,
    BeginGesture,
    EndGesture,
    Swipe,
};

class Event : public foundation::Object {
public:
    // Modifier flags.
    static constexpr uint64_t AlphaShiftKeyMask = 1 << 16; // Caps Lock
    static constexpr uint64_t ShiftKeyMask = 1 << 17;      // 0x20000
    static constexpr uint64_t ControlKeyMask = 1 << 18;    // the Meta (Super) key on Linux
    static constexpr uint64_t AlternateKeyMask = 1 << 19;  // Option, 0x80000: Alt
    static constexpr uint64_t CommandKeyMask = 1 << 20;    // 0x100000: Ctrl
    static constexpr uint64_t NumericPadKeyMask = 1 << 21;
    static constexpr uint64_t HelpKeyMask = 1 << 22;
    static constexpr uint64_t FunctionKeyMask = 1 << 23;
    static constexpr uint64_t DeviceIndependentModifierFlagsMask = 0xffff0000ULL;

    // Scroll and momentum phases.
    static constexpr uint32_t PhaseNone = 0;
    static constexpr uint32_t PhaseBegan = 0x1;
    static constexpr uint32_t PhaseStationary = 0x2;
    static constexpr uint32_t PhaseChanged = 0x4;
    static constexpr uint32_t PhaseEnded = 0x8;
    static constexpr uint32_t PhaseCancelled = 0x10;
    static constexpr uint32_t PhaseMayBegin = 0x20;

    // Characters of the function keys.
    static constexpr char16_t UpArrowFunctionKey = 0xF700;
    static constexpr char16_t DownArrowFunctionKey = 0xF701;
    static constexpr char16_t LeftArrowFunctionKey = 0xF702;
    static constexpr char16_t RightArrowFunctionKey = 0xF703;
    static constexpr char16_t DeleteFunctionKey = 0xF728;
    static constexpr char16_t HomeFunctionKey = 0xF729;
    static constexpr char16_t EndFunctionKey = 0xF72B;
    static constexpr char16_t PageUpFunctionKey = 0xF72C;
    static constexpr char16_t PageDownFunctionKey = 0xF72D;
    static constexpr char16_t F10FunctionKey = 0xF70D;
    static constexpr char16_t MenuFunctionKey = 0xF735;

    explicit Event(EventType type = EventType::MouseMoved) : type_(type) {}

    EventType type() const { return type_; }
    void setType(EventType t) { type_ = t; }
    foundation::Point locationInWindow() const { return location_; }
    void setLocationInWindow(foundation::Point p) { location_ = p; }
    uint64_t modifierFlags() const { return modifierFlags_; }
    void setModifierFlags(uint64_t f) { modifierFlags_ = f; }
    double timestamp() const { return timestamp_; }
    void setTimestamp(double t) { timestamp_ = t; }
    int clickCount() const { return clickCount_; }
    void setClickCount(int c) { clickCount_ = c; }
    int buttonNumber() const { return buttonNumber_; } // 0 left, 1 right, 2 middle
    void setButtonNumber(int b) { buttonNumber_ = b; }

    uint16_t keyCode() const { return keyCode_; }
    void setKeyCode(uint16_t k) { keyCode_ = k; }
    const QString &characters() const { return characters_; }
    void setCharacters(const QString &c) { characters_ = c; }
    const QString &charactersIgnoringModifiers() const { return charactersIgnoringModifiers_; }
    void setCharactersIgnoringModifiers(const QString &c) { charactersIgnoringModifiers_ = c; }
    bool isARepeat() const { return repeat_; }
    void setARepeat(bool r) { repeat_ = r; }

    // Scroll deltas: scrolling deltas are precise (pixels) on touchpads, lines
    // otherwise; deltaX/deltaY are the unscaled deltas.
    double scrollingDeltaX() const { return scrollingDeltaX_; }
    double scrollingDeltaY() const { return scrollingDeltaY_; }
    void setScrollingDelta(double dx, double dy) { scrollingDeltaX_ = dx, scrollingDeltaY_ = dy; }
    double deltaX() const { return deltaX_; }
    double deltaY() const { return deltaY_; }
    void setDelta(double dx, double dy) { deltaX_ = dx, deltaY_ = dy; }
    bool hasPreciseScrollingDeltas() const { return precise_; }
    void setHasPreciseScrollingDeltas(bool p) { precise_ = p; }
    uint32_t phase() const { return phase_; }
    void setPhase(uint32_t p) { phase_ = p; }
    uint32_t momentumPhase() const { return momentumPhase_; }
    void setMomentumPhase(uint32_t p) { momentumPhase_ = p; }
    double magnification() const { return magnification_; }
    void setMagnification(double m) { magnification_ = m; }

    // Touches; empty where the platform gives none (most Linux touchpads): the
    // gesture code then treats a pinch as matching any direction it allows.
    const std::vector<Touch> &touches() const { return touches_; }
    void setTouches(std::vector<Touch> t) { touches_ = std::move(t); }
    // The touches whose phase has a bit of `phaseMask`.
    std::vector<Touch> touchesMatchingPhase(uint32_t phaseMask) const;

    std::shared_ptr<Window> window() const { return window_.lock(); }
    void setWindow(std::weak_ptr<Window> w) { window_ = std::move(w); }

    bool commandKeyPressed() const { return modifierFlags_ & CommandKeyMask; }
    bool shiftKeyPressed() const { return modifierFlags_ & ShiftKeyMask; }
    bool optionKeyPressed() const { return modifierFlags_ & AlternateKeyMask; }

    // The keyboard's current modifier state and the event being handled now
    // (main thread; null outside event handling).
    static uint64_t currentModifierFlags();
    static std::shared_ptr<Event> currentEvent();
    static void setCurrentEvent(std::shared_ptr<Event> e);
    // Overrides the keyboard state (tests); a negative value returns to the real one.
    static void setCurrentModifierFlagsForTesting(int64_t flags);

private:
    EventType type_;
    foundation::Point location_;
    uint64_t modifierFlags_ = 0;
    double timestamp_ = 0;
    int clickCount_ = 0;
    int buttonNumber_ = 0;
    uint16_t keyCode_ = 0;
    QString characters_;
    QString charactersIgnoringModifiers_;
    bool repeat_ = false;
    double scrollingDeltaX_ = 0, scrollingDeltaY_ = 0, deltaX_ = 0, deltaY_ = 0;
    bool precise_ = false;
    uint32_t phase_ = 0, momentumPhase_ = 0;
    double magnification_ = 0;
    std::vector<Touch> touches_;
    std::weak_ptr<Window> window_;
};

} // namespace toolkit
