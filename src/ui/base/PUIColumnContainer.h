#pragma once

// What a screen reaches of the column that shows it. The shell's column
// controller (a PUIViewController itself) implements it and adds what else
// screens call of their column, so this layer never depends on the shell.

#include "Geometry.h"

#include <QString>

#include <memory>

class PliroAccount;
class PliroUser;
class PUIViewController;

class PUIColumnContainer {
public:
    virtual ~PUIColumnContainer() = default;
    // The last controller of the stack; null when empty.
    virtual std::shared_ptr<PUIViewController> topViewController() const = 0;
    // Whether the stack is not empty and its first controller is that very controller.
    virtual bool isRoot(const PUIViewController &controller) const = 0;
    // False, doing nothing, during a transition or with one controller or none.
    virtual bool popViewControllerAnimated(bool animated) = 0;
    // True exactly for a secondary column.
    virtual bool needsToolbar() const = 0;
    virtual foundation::EdgeInsets toolbarContentInsets() const = 0;
    // Back to the first screen; false when nothing was popped.
    virtual bool popToRootViewControllerAnimated(bool animated) { return false; }

    // Pushes onto the stack with the slide; Command (Ctrl) or Option (Alt) alone
    // send it to a satellite window or a new column instead. Nothing here.
    virtual void pushViewController(const std::shared_ptr<PUIViewController> &controller, bool animated) {}
    // Whether the column sits in one of the program's column windows (the main
    // window or a satellite window), where compose windows open beside rows.
    virtual bool isInMainStyleWindow() const { return false; }

    // Push shortcuts of the user screens: true when they pushed.
    virtual bool pushUserViewControllerWithUsername(const QString &screenName,
                                                    const std::shared_ptr<PliroAccount> &account) {
        return false;
    }
    virtual bool pushUserViewControllerWithUser(const std::shared_ptr<PliroUser> &user,
                                                const std::shared_ptr<PliroAccount> &account) {
        return false;
    }
    // The topic screen for a topic name without number signs.
    virtual bool pushTrendViewControllerWithTrendName(const QString &name,
                                                      const std::shared_ptr<PliroAccount> &account) {
        return false;
    }
    virtual bool pushUserFollowerListControllerWithUser(const std::shared_ptr<PliroUser> &user,
                                                        const std::shared_ptr<PliroAccount> &account) {
        return false;
    }
    virtual bool pushUserFollowingListControllerWithUser(const std::shared_ptr<PliroUser> &user,
                                                         const std::shared_ptr<PliroAccount> &account) {
        return false;
    }
};
