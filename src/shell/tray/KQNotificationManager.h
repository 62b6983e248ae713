#pragma once

// The shared owner of the tray icon, the launcher badge and the status menu.
// The tray icon follows "MenuItemBehavior" (absent or 0 an icon with the menu,
// 1 an icon whose click shows or hides the main window, 2 none) and shows the
// unread state in its image. A left click opens the drawn status menu in a
// borderless pop-up at the icon; the tray's own context menu is a plain menu of
// the same rows. Clicked rows go to the main window's root view controller,
// looked up at each click. Main thread only; never released.

#include "IndexPath.h"
#include "Object.h"
#include "PMStatusItemMenuViewDelegate.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class PliroAccount;
class PMStatusItemMenuView;
class QMenu;

namespace desktop {
class TrayIcon;
}
namespace toolkit {
class Window;
}

class KQNotificationManager : public foundation::Object, public PMStatusItemMenuViewDelegate {
public:
    static const QString kMenuItemBehaviorKey; // "MenuItemBehavior"

    // What a routed click drives (the main window's root view controller).
    class Target {
    public:
        virtual ~Target() = default;
        virtual bool
        flushExistingColumnWithNotificationActivation(int64_t itemType,
                                                      const std::shared_ptr<PliroAccount> &account) = 0;
        virtual void accountFollowersForAccount(const std::shared_ptr<PliroAccount> &account) = 0;
        virtual void setSelectedIndexPathForSideBar(const toolkit::IndexPath &indexPath) = 0;
        virtual void compose() = 0;
        // Shows the main window and brings it front.
        virtual void activateApplication() = 0;
        virtual void toggleMainWindow() = 0;
    };
    using TargetProvider = std::function<std::shared_ptr<Target>()>;

    static KQNotificationManager &sharedNotificationManager();
    QString className() const override { return QStringLiteral("KQNotificationManager"); }

    // The target of the next click; by default the application delegate's root view controller.
    std::shared_ptr<Target> targetController() const;
    // Tests: where targets come from (empty restores the default).
    void setTargetProvider(TargetProvider provider) { targetProvider_ = std::move(provider); }

    // --- the tray icon
    void updateBehavior();
    // Makes the icon when there is none (and a tray), then shows state 0.
    void showStatusItem();
    desktop::TrayIcon *statusItem() const { return statusItem_.get(); }
    int64_t statusItemState() const { return statusItemState_; }
    void setStatusItemState(int64_t state);
    void updateStatusItemWithCurrentState() { setStatusItemState(statusItemState_); }
    // "statusbar_half" for 1, "statusbar_off" for 0, "statusbar_on" for any other.
    static QString imageNameForState(int64_t state);
    // Whether a click of the icon opens the menus (behaviour 0) rather than toggling the window.
    bool statusItemHasMenu() const { return itemHasMenu_; }

    // --- the badge
    void updateDockUnreadCount();
    // The launcher count (hidden at 0).
    void setDockIconWithCount(uint64_t count);

    // --- the menus
    // The tray's context menu, rebuilt before each opening (menuWillOpen).
    QMenu *menuForActiveAccounts();
    void menuWillOpen();
    const std::shared_ptr<PMStatusItemMenuView> &menuView() const { return menuView_; }
    // The drawn menu in a pop-up at a point of the screen (global, Qt's y down).
    void showStatusMenuAt(QPoint globalTopLeft);
    std::shared_ptr<toolkit::Window> menuWindow() const { return menuWindow_; }
    bool isMenuOpen() const;
    void cancelMenuTracking();

    // A click on a row of either menu: closes the menu and routes.
    void menuViewDidClickRowAtIndexPath(PMStatusItemMenuView &menuView,
                                        const toolkit::IndexPath &indexPath) override;
    void routeClickAtIndexPath(const toolkit::IndexPath &indexPath);
    // The notification type a row routes with (10 home timeline, 1 or 2 mentions, 3, 4, 5).
    static int64_t notificationTypeForRow(int64_t row, PliroAccount &account);

private:
    KQNotificationManager();
    void statusItemClicked(int click, QPoint at);

    std::shared_ptr<PMStatusItemMenuView> menuView_;
    std::unique_ptr<QMenu> statusItemMenu_;
    std::shared_ptr<PMStatusItemMenuViewDelegate> menuDelegate_;
    std::unique_ptr<desktop::TrayIcon> statusItem_;
    std::shared_ptr<toolkit::Window> menuWindow_;
    TargetProvider targetProvider_;
    int64_t statusItemState_ = 0;
    bool itemHasMenu_ = false;
};
