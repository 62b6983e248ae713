/*
 * Turns mouse and key events into state bits and action calls. The mouse handlers carry tracking_
 * from press to release, and it decides the highlight and whether the release sends an action.
 * Space, Return and Enter send the same two events through performKeyboardPress without tracking.
 * Setters, hover, focus and window key changes all report through stateDidChange, while state()
 * works the bits out anew on each call.
 */
#include "Control.h"

#include "HostView.h"
#include "TableViewCell.h"

namespace toolkit {

Control::Control(const foundation::Rect &frame) : View(frame) {}

void Control::addTarget(const std::weak_ptr<foundation::Object> &target,
                        std::function<void(foundation::Object &, Control &)> action, uint32_t events) {
    actions_.push_back({events, target, true, std::move(action), nullptr});
}

void Control::addAction(Action action, uint32_t events) {
    actions_.push_back({events, {}, false, nullptr, std::move(action)});
}

bool Control::sendActions(uint32_t events) {
    auto keep = sharedView();
    // Iterates over a copy, because an action may add or remove actions; one removed midway still
    // runs in this pass. The shared reference above keeps the control alive if an action drops the
    // last other one.
    const auto list = actions_;
    bool sent = false;
    for (const auto &a : list) {
        if (!(a.events & events)) continue;
        if (a.hasTarget) {
            // An expired target is skipped and does not count as sent, so mouseUp can still pass
            // the release on.
            if (auto t = a.target.lock()) {
                a.targetAction(*t, *this);
                sent = true;
            }
        } else if (a.action) {
            a.action(*this);
            sent = true;
        }
    }
    return sent;
}

uint32_t Control::state() const {
    uint32_t s = Normal;
    if (highlighted_) s |= Highlighted;
    if (!enabled_) s |= Disabled;
    if (selected_) s |= Selected;
    if (isTrackingPointerInside()) s |= Hovered;
    if (window() && !isWindowKey()) s |= NotKey;
    return s;
}

void Control::setEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    stateDidChange();
}

void Control::setSelected(bool s) {
    if (s == selected_) return;
    selected_ = s;
    stateDidChange();
}

void Control::setHighlighted(bool h) {
    if (h == highlighted_) return;
    highlighted_ = h;
    stateDidChange();
}

void Control::mouseDown(const Event &e) {
    if (!enabled_) {
        // tracking_ stays false here, so the drag and release that follow neither highlight the
        // control nor send actions.
        View::mouseDown(e);
        return;
    }
    tracking_ = true;
    setHighlighted(true);
    sendActions(MouseDown);
    View::mouseDown(e);
}

void Control::mouseDragged(const Event &e) {
    if (tracking_) setHighlighted(pointInside(localPoint(e)));
    View::mouseDragged(e);
}

void Control::mouseUp(const Event &e) {
    // Tracking and highlight are cleared before the actions run, so a handler sees the control at
    // rest. enabled_ is tested again below: a control disabled during the press sends nothing.
    const bool wasTracking = tracking_;
    tracking_ = false;
    setHighlighted(false);
    if (wasTracking && enabled_ && sendActions(pointInside(localPoint(e)) ? MouseUpInside : MouseUpOutside))
        return;
    View::mouseUp(e);
}

void Control::mouseEntered(const Event &e) {
    stateDidChange();
    View::mouseEntered(e);
}

void Control::mouseExited(const Event &e) {
    stateDidChange();
    View::mouseExited(e);
}

namespace {
constexpr uint16_t kReturnKeyCode = 36, kSpaceKeyCode = 49, kEnterKeyCode = 76;
} // namespace

bool Control::canBecomeKeyView() const {
    if (!enabled_ || isHidden() || !isUserInteractionEnabled()) return false;
    // An explicit choice overrides the table row search, but not the disabled, hidden and
    // interaction tests above.
    if (takesKeyFocus_) return *takesKeyFocus_;
    for (auto v = superview(); v; v = v->superview())
        if (dynamic_cast<const TableViewCell *>(v.get())) return false;
    return true;
}

bool Control::hasKeyFocus() const {
    auto *host = hostView();
    return host && host->firstResponder().get() == this;
}

bool Control::becomeFirstResponder() {
    stateDidChange();
    return true;
}

bool Control::resignFirstResponder() {
    stateDidChange();
    if (auto *host = hostView()) host->setNeedsComposite(); // the ring goes
    return true;
}

bool Control::performKeyAction(const Event &e) {
    const uint64_t mods =
        e.modifierFlags() & (Event::CommandKeyMask | Event::AlternateKeyMask | Event::ControlKeyMask);
    // Shift is not in the mask, so Shift+Space still presses.
    if (mods || !enabled_) return false;
    const uint16_t code = e.keyCode();
    if (code == kSpaceKeyCode || code == kReturnKeyCode || code == kEnterKeyCode) {
        // A held key presses once; its repeats are consumed without another action.
        if (e.isARepeat()) return true;
        performKeyboardPress();
        return true;
    }
    const QString &chars = e.charactersIgnoringModifiers();
    const char16_t c = chars.isEmpty() ? 0 : chars.at(0).unicode();
    if ((c == Event::LeftArrowFunctionKey || c == Event::UpArrowFunctionKey) && moveKeyboardSelection(-1))
        return true;
    if ((c == Event::RightArrowFunctionKey || c == Event::DownArrowFunctionKey) && moveKeyboardSelection(1))
        return true;
    return false;
}

void Control::performKeyboardPress() {
    // Needed because the MouseDown action may release the control, which is still used afterwards.
    auto keep = sharedView();
    setHighlighted(true);
    sendActions(MouseDown);
    setHighlighted(false);
    sendActions(MouseUpInside);
}

void Control::windowKeyStateChanged(bool isKey) {
    stateDidChange();
    View::windowKeyStateChanged(isKey);
}

} // namespace toolkit
