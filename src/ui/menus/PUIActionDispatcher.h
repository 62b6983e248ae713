#pragma once

// Sends named menu commands the way the desktop's menus expect: to the key
// window's first responder and on up its chain (screen, column, root view
// controller), then to the key window, then to the application delegate. The
// first object that responds (PUIActionResponder) performs the command and
// validates its item; an item nobody answers is disabled. Main thread only.

#include <QString>

#include <functional>
#include <memory>

class PUIActionResponder;
class QAction;
class QMenu;

namespace toolkit {
class Responder;
class Window;
} // namespace toolkit

class PUIActionDispatcher {
public:
    // The responder that takes the command (its owner is kept alive by `keep`).
    struct Target {
        PUIActionResponder *responder = nullptr;
        std::shared_ptr<void> keep;
        explicit operator bool() const { return responder != nullptr; }
    };

    // The key toolkit window (the active one first), null when none is key.
    static std::shared_ptr<toolkit::Window> keyWindow();
    // Where the chain starts: the key window's first responder, else its root view.
    static std::shared_ptr<toolkit::Responder> chainStart();

    static Target targetForAction(const QString &action);
    // True when someone performed it.
    static bool sendAction(const QString &action, QAction *sender = nullptr);
    // Asks the target; false when there is none.
    static bool validate(QAction &item);
    // Enables or disables every item with an object name (submenus too).
    static void validateMenu(QMenu &menu);
    // Items of the menu send their object name when chosen and are validated each
    // time the menu is about to show.
    static void connectMenu(QMenu &menu);
};
