#pragma once

// What screens, panes and the composer reach of the application shell, which
// they never include: the shell's application delegate implements this and
// installs itself at start. Main thread only.

#include <QString>

#include <cstdint>
#include <memory>

class PliroAccount;
class PMOAuthResponder;

namespace toolkit {
class Window;
}

// The preferences window as other screens drive it (pane indexes 0 General,
// 1 Account, 2 Filters, 3 Notification, 4 Advanced).
class PUIPreferencesWindowController {
public:
    virtual ~PUIPreferencesWindowController() = default;
    virtual void selectPaneAtIndex(int index) = 0;
    virtual void showWindow() = 0;
};

class PUIApplicationDelegate {
public:
    virtual ~PUIApplicationDelegate() = default;

    // The installed delegate, null before start.
    static PUIApplicationDelegate *currentDelegate();
    // The shell installs itself at start; null uninstalls.
    static void setCurrentDelegate(PUIApplicationDelegate *delegate);

    // The selected account of the main window (null while there is none).
    virtual std::shared_ptr<PliroAccount> selectedAccount() const = 0;
    // The main window, null until it is first needed.
    virtual std::shared_ptr<toolkit::Window> mainWindow() const = 0;
    virtual void showMainWindow() = 0;
    // Recomputes the status item's state and the dock badge.
    virtual void updateNotifications() = 0;
    // Recomputes the dock badge only (a stream screen's unread count changed).
    virtual void updateDockUnreadCount() {}
    // Opens a compose window of a composition type with an initial text (may be null).
    virtual void composeWithType(int type, const QString &initialContent) = 0;
    // The preferences window (null while it cannot be made).
    virtual std::shared_ptr<PUIPreferencesWindowController> preferencesWindowController() = 0;
    // Opens the Account pane on the account and starts its privileged authorization.
    virtual void startSuperpowerAuthorizationForAccount(const std::shared_ptr<PliroAccount> &account) = 0;

    // The browser sign-in: the responder hears how it goes (held weakly).
    virtual void startOAuthSessionWithResponder(const std::shared_ptr<PMOAuthResponder> &responder) {}
    // Ends a sign-in in progress (nothing when none is).
    virtual void endOAuthSession() {}

    // Stores the tray icon's behaviour (0 with its menu, 1 a click shows or hides
    // the main window, 2 none) under "MenuItemBehavior" and applies it.
    virtual void updateMenuItemBehavior(int64_t /*index*/) {}
    // Registers the two global shortcuts again from the user defaults.
    virtual void restoreGlobalHotKey() {}
};
