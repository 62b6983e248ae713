#pragma once

// The buttons a window's keys press: Return and keypad Enter that no view takes press
// the focused push button, else the default button; Escape the cancel button. Either is a toolkit control
// given here, else a Qt button of the window: the default one is the QPushButton marked with setDefault
// (which outside a QDialog does nothing by itself), the cancel one is given here. Hidden or disabled buttons
// take no key. Kept on the window (weakly). Main thread only.

#include <memory>

class QAbstractButton;

namespace toolkit {

class Control;
class Event;
class Window;

class WindowButtons {
public:
    static void setDefaultButton(Window &window, const std::shared_ptr<Control> &button);
    static std::shared_ptr<Control> defaultButton(const Window &window);
    static void setCancelButton(Window &window, const std::shared_ptr<Control> &button);
    static void setCancelButton(Window &window, QAbstractButton *button);
    static std::shared_ptr<Control> cancelButton(const Window &window);
    // True when the key pressed one of the window's buttons.
    static bool performKey(Window &window, const Event &e);
};

} // namespace toolkit
