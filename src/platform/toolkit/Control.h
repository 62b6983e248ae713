#pragma once

// A view that tracks presses and sends actions: a press that ends inside the
// control sends its mouse-up-inside actions. A release that sent an action stays
// with the control (a button in a table row does not click the row as well).
// States combine as bits.
//
// Keyboard: an enabled control is a stop of its window's Tab order (one inside a
// table row only when told so: rows are reached through their table); Space,
// Return and keypad Enter press the control that has the focus. A click does not
// move the focus: the keys stay where they were (a list keeps its j and k).

#include "View.h"

#include <functional>
#include <optional>
#include <vector>

namespace toolkit {

class Control : public View {
public:
    enum State : uint32_t {
        Normal = 0,
        Highlighted = 1 << 0,
        Disabled = 1 << 1,
        Selected = 1 << 2,
        Hovered = 1 << 3,
        NotKey = 1 << 11, // the window is not key
    };
    enum ControlEvent : uint32_t {
        MouseDown = 1 << 0,
        MouseUpInside = 1 << 6,
        MouseUpOutside = 1 << 7,
        ValueChanged = 1 << 12,
    };
    using Action = std::function<void(Control &sender)>;

    explicit Control(const foundation::Rect &frame = foundation::Rect());

    // Target and action: the action runs while the target lives (held weakly).
    void addTarget(const std::weak_ptr<foundation::Object> &target,
                   std::function<void(foundation::Object &target, Control &sender)> action,
                   uint32_t events = MouseUpInside);
    void addAction(Action action, uint32_t events = MouseUpInside);
    void removeAllActions() { actions_.clear(); }
    // True when an action for those events ran.
    bool sendActions(uint32_t events);

    uint32_t state() const;
    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool e);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool s);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool h);
    bool isTracking() const { return tracking_; }
    // Called when the state bits changed (redraws by default).
    virtual void stateDidChange() { setNeedsDisplay(); }

    bool acceptsFirstMouse(const Event &e) const override { return acceptsFirstMouse_; }

    // --- Keyboard focus
    bool canBecomeKeyView() const override;
    bool acceptsFirstResponder() const override { return canBecomeKeyView(); }
    bool acceptsFirstResponderOnClick() const override { return false; }
    bool drawsKeyFocusRing() const override { return true; }
    // Overrides the default stop rule (all controls but those inside table rows).
    void setTakesKeyFocus(bool takes) { takesKeyFocus_ = takes; }
    bool hasKeyFocus() const;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool performKeyAction(const Event &e) override;
    // What Space or Return does to the focused control: a click's actions (mouse down,
    // then mouse up inside). Subclasses that act on the pointer's place override it.
    virtual void performKeyboardPress();
    // Arrow keys of the focused control (segments, tabs); false passes them on.
    virtual bool moveKeyboardSelection(int step) { return false; }
    void setAcceptsFirstMouse(bool a) { acceptsFirstMouse_ = a; }

    void mouseDown(const Event &e) override;
    void mouseDragged(const Event &e) override;
    void mouseUp(const Event &e) override;
    void mouseEntered(const Event &e) override;
    void mouseExited(const Event &e) override;
    void windowKeyStateChanged(bool isKey) override;

private:
    struct Entry {
        uint32_t events;
        std::weak_ptr<foundation::Object> target;
        bool hasTarget;
        std::function<void(foundation::Object &, Control &)> targetAction;
        Action action;
    };
    std::vector<Entry> actions_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool acceptsFirstMouse_ = false;
    std::optional<bool> takesKeyFocus_;
};

} // namespace toolkit
