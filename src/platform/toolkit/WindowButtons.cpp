/*
 * Turns Return, keypad Enter and Escape into presses of a window's buttons. The buttons are kept
 * as attachments on the window, so nothing is stored here, and performKey looks them up afresh for
 * each key. For either kind of key a toolkit control is tried first and a Qt button only when no
 * control can take the press.
 */
#include "WindowButtons.h"

#include "Control.h"
#include "Event.h"
#include "QuestionFocus.h"
#include "Window.h"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace toolkit {

namespace {
const foundation::AttachmentKey kDefaultButton{"toolkit.windowDefaultButton"};
const foundation::AttachmentKey kCancelButton{"toolkit.windowCancelButton"};
const foundation::AttachmentKey kCancelPushButton{"toolkit.windowCancelPushButton"};
using PushButtonRef = foundation::Box<QPointer<QAbstractButton>>;

constexpr uint16_t kReturn = 36, kEnter = 76, kEscape = 53;

// The walk up the superviews starts at the control itself, so a button inside a hidden container
// is refused as well.
bool usable(const Window &window, const std::shared_ptr<Control> &c) {
    if (!c || !c->isEnabled() || c->window().get() != &window) return false;
    for (std::shared_ptr<View> v = c; v; v = v->superview())
        if (v->isHidden()) return false;
    return true;
}
} // namespace

void WindowButtons::setDefaultButton(Window &window, const std::shared_ptr<Control> &button) {
    window.setAttachment(kDefaultButton, button, false);
}

std::shared_ptr<Control> WindowButtons::defaultButton(const Window &window) {
    return window.attachmentAs<Control>(kDefaultButton);
}

void WindowButtons::setCancelButton(Window &window, const std::shared_ptr<Control> &button) {
    window.setAttachment(kCancelButton, button, false);
}

void WindowButtons::setCancelButton(Window &window, QAbstractButton *button) {
    // The box is made here and has no other owner, so the window must hold it strongly. The
    // QPointer inside keeps the reference to the button weak and turns null when Qt deletes it.
    window.setAttachment(kCancelPushButton, PushButtonRef::make(QPointer<QAbstractButton>(button)), true);
}

std::shared_ptr<Control> WindowButtons::cancelButton(const Window &window) {
    return window.attachmentAs<Control>(kCancelButton);
}

bool WindowButtons::performKey(Window &window, const Event &e) {
    // Shift is not in the mask, so Shift+Return still presses the default button.
    if (e.modifierFlags() & (Event::CommandKeyMask | Event::AlternateKeyMask | Event::ControlKeyMask))
        return false;
    const bool isDefault = e.keyCode() == kReturn || e.keyCode() == kEnter;
    if (!isDefault && e.keyCode() != kEscape) return false;
    // Return presses the focused push button before the default one, as in every dialog.
    if (QWidget *top = window.widget(); isDefault && top)
        if (QPushButton *focused = QuestionFocus::focusedButton(*top)) {
            focused->click();
            return true;
        }
    if (auto c = isDefault ? defaultButton(window) : cancelButton(window); usable(window, c)) {
        // `c` owns the control during the call, so an action that drops the button cannot destroy
        // it midway.
        c->sendActions(Control::MouseUpInside);
        return true;
    }
    QWidget *top = window.widget();
    if (!top) return false;
    QAbstractButton *qt = nullptr;
    if (isDefault) {
        for (auto *b : top->findChildren<QPushButton *>())
            // A sheet's own widgets belong to the sheet's window.
            if (b->isDefault() && b->window() == top) {
                qt = b;
                break;
            }
    } else if (auto ref = window.attachmentAs<PushButtonRef>(kCancelPushButton)) {
        qt = ref->value();
    }
    if (!qt || !qt->isVisible() || !qt->isEnabled() || qt->window() != top) return false;
    qt->click();
    return true;
}

} // namespace toolkit
