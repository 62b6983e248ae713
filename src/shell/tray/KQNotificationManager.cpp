/*
 * Keeps the icon in the tray, its two menus and the count on the launcher. updateBehavior reads
 * the stored setting and shows or removes the icon. A primary click opens menuView_ in a window of
 * its own, or toggles the main window when the icon has no menu; the desktop's context menu is a
 * QMenu that menuWillOpen fills afresh each time. Rows of both menus are named by an index path of
 * account and row, and both end in routeClickAtIndexPath, which hands the click to the target.
 */
#include "KQNotificationManager.h"

#include "LauncherBadge.h"
#include "LocalizedStrings.h"
#include "PMRootViewController.h"
#include "PMStatusItemImages.h"
#include "PMStatusItemMenuView.h"
#include "PMStatusItemMenuWindow.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroForMacAppDelegate.h"
#include "PliroUser.h"
#include "TextUtils.h"
#include "TrayIcon.h"
#include "UserDefaults.h"
#include "Window.h"

#include <QAction>
#include <QMenu>

const QString KQNotificationManager::kMenuItemBehaviorKey = QStringLiteral("MenuItemBehavior");

namespace {

// The menu view holds its delegate weakly; the manager lives for ever, this forwards to it.
class MenuDelegate : public PMStatusItemMenuViewDelegate {
public:
    explicit MenuDelegate(KQNotificationManager &m) : m_(m) {}
    void menuViewDidClickRowAtIndexPath(PMStatusItemMenuView &view, const toolkit::IndexPath &path) override {
        m_.menuViewDidClickRowAtIndexPath(view, path);
    }

private:
    KQNotificationManager &m_;
};

// The application delegate's root view controller as the manager's target.
class RootTarget : public KQNotificationManager::Target {
public:
    RootTarget(PliroForMacAppDelegate &delegate, std::shared_ptr<PMRootViewController> root)
        : delegate_(delegate), root_(std::move(root)) {}
    bool
    flushExistingColumnWithNotificationActivation(int64_t type,
                                                  const std::shared_ptr<PliroAccount> &account) override {
        return root_ && root_->flushExistingColumnWithNotificationActivation(type, account);
    }
    void accountFollowersForAccount(const std::shared_ptr<PliroAccount> &account) override {
        if (root_) root_->accountFollowersForAccount(account);
    }
    void setSelectedIndexPathForSideBar(const toolkit::IndexPath &indexPath) override {
        if (root_) root_->setSelectedIndexPathForSideBar(indexPath);
    }
    void compose() override {
        if (root_) root_->compose();
    }
    void activateApplication() override {
        delegate_.showMainWindow();
        if (auto window = delegate_.mainWindow()) window->makeKeyAndOrderFront();
    }
    void toggleMainWindow() override { delegate_.toggleMainWindow(); }

private:
    PliroForMacAppDelegate &delegate_;
    std::shared_ptr<PMRootViewController> root_;
};

} // namespace

KQNotificationManager &KQNotificationManager::sharedNotificationManager() {
    // The closures and the menu delegate refer to the manager by plain pointer or reference, which
    // stays valid because it is never deleted. The first call has to come after QApplication
    // exists, as the constructor makes a QMenu, which is a widget.
    static KQNotificationManager *manager = new KQNotificationManager(); // never destroyed
    return *manager;
}

KQNotificationManager::KQNotificationManager()
    : menuView_(PMStatusItemMenuView::create(foundation::Rect())), statusItemMenu_(std::make_unique<QMenu>()),
      menuDelegate_(std::make_shared<MenuDelegate>(*this)) {
    statusItemMenu_->setObjectName(QStringLiteral("StatusItemMenu"));
    menuView_->setDelegate(menuDelegate_);
    // The menu is filled only when it is about to show, so its accounts and counts are those of
    // that moment.
    QObject::connect(statusItemMenu_.get(), &QMenu::aboutToShow, statusItemMenu_.get(),
                     [this] { menuWillOpen(); });
}

std::shared_ptr<KQNotificationManager::Target> KQNotificationManager::targetController() const {
    // A provider, when set, replaces the application's own target, even if it answers null.
    if (targetProvider_) return targetProvider_();
    auto *delegate = PliroForMacAppDelegate::currentDelegate();
    if (!delegate || !delegate->rootViewController()) return nullptr;
    return std::make_shared<RootTarget>(*delegate, delegate->rootViewController());
}

// --- the tray icon ---------------------------------------------------------------------

void KQNotificationManager::updateBehavior() {
    auto &defaults = foundation::UserDefaults::standard();
    const int64_t v =
        defaults.contains(kMenuItemBehaviorKey) ? defaults.integerForKey(kMenuItemBehaviorKey) : 0;
    // 0, also when nothing is stored, shows the icon with its menu; 1 shows it without one, so
    // that a click toggles the main window; 2 removes it. Any other number leaves things as they
    // are.
    if (v == 0 || v == 1) {
        showStatusItem();
        // Comes after showStatusItem, which sets the flag to true and attaches the menu when it
        // makes the icon; with 1 both are taken back here.
        itemHasMenu_ = v == 0;
        if (statusItem_) statusItem_->setContextMenu(itemHasMenu_ ? menuForActiveAccounts() : nullptr);
    } else if (v == 2) {
        cancelMenuTracking();
        statusItem_.reset();
        itemHasMenu_ = false;
    }
}

void KQNotificationManager::showStatusItem() {
    if (!statusItem_) {
        statusItem_ = desktop::TrayIcon::make(); // null without a tray
        if (statusItem_) {
            itemHasMenu_ = true;
            statusItem_->setContextMenu(menuForActiveAccounts());
            statusItem_->setClickHandler(
                [this](desktop::TrayIcon::Click click, QPoint at) { statusItemClicked(int(click), at); });
        }
    }
    // Every call puts the icon back to state 0, also when it was already there.
    setStatusItemState(0);
}

QString KQNotificationManager::imageNameForState(int64_t state) {
    if (state == 1) return QStringLiteral("statusbar_half");
    if (state == 0) return QStringLiteral("statusbar_off");
    return QStringLiteral("statusbar_on");
}

void KQNotificationManager::setStatusItemState(int64_t state) {
    statusItemState_ = state;
    if (!statusItem_) return;
    const QString name = imageNameForState(state);
    statusItem_->setImage(name, PMStatusItemImages::trayIcon(name));
}

void KQNotificationManager::statusItemClicked(int click, QPoint at) {
    const auto kind = desktop::TrayIcon::Click(click);
    if (!itemHasMenu_) {
        if (kind == desktop::TrayIcon::Click::Primary)
            if (auto target = targetController()) target->toggleMainWindow();
        return;
    }
    if (kind != desktop::TrayIcon::Click::Primary) return; // the desktop shows the context menu itself
    if (isMenuOpen()) {
        cancelMenuTracking();
        return;
    }
    // Below the icon where the tray tells where it is, else at the pointer.
    const QRect icon = statusItem_ ? statusItem_->geometry() : QRect();
    // QRect::bottom() is the last row inside the rectangle, top + height - 1: an icon at top 0 and
    // 24 high gives 23, and the 1 added puts the menu at 24.
    showStatusMenuAt(icon.isEmpty() ? at : QPoint(icon.left(), icon.bottom() + 1));
}

// --- the badge -------------------------------------------------------------------------

void KQNotificationManager::updateDockUnreadCount() {
    const int64_t count = Pliro::sharedPliro()->unreadCountForDockBadge();
    // A negative count is raised to 0 before the cast, where -1 would become 18446744073709551615.
    setDockIconWithCount(uint64_t(std::max<int64_t>(count, 0)));
}

void KQNotificationManager::setDockIconWithCount(uint64_t count) {
    if (auto badge = desktop::LauncherBadge::shared()) badge->setCount(int64_t(count));
}

// --- the menus -------------------------------------------------------------------------

QMenu *KQNotificationManager::menuForActiveAccounts() {
    return statusItemMenu_.get();
}

void KQNotificationManager::menuWillOpen() {
    QMenu &menu = *statusItemMenu_;
    // QMenu deletes the actions it owns on clear; each connection below has its action as context
    // and goes with it.
    menu.clear();
    const auto &accounts = Pliro::sharedPliro()->accounts();
    const auto add = [&](const QString &text, const toolkit::IndexPath &path) {
        QAction *item = menu.addAction(text);
        QObject::connect(item, &QAction::triggered, item, [this, path] { routeClickAtIndexPath(path); });
    };
    for (size_t s = 0; s < accounts.size(); ++s) {
        const auto &user = accounts[s]->user();
        QAction *header = menu.addAction(user ? foundation::boundedLine(user->screenName()) : QString());
        header->setEnabled(false);
        for (int64_t row = 0; row < PMStatusItemMenuView::kRowsPerAccount; ++row) {
            const toolkit::IndexPath path(int64_t(s), row);
            // Title and count are taken from the menu view, so both menus draw on one source. A
            // count of 3 gives the title followed by (3), a count of 0 the title alone.
            const int64_t count = menuView_->unreadCountForIndexPath(path);
            const QString title = menuView_->textForCellAtIndexPath(path);
            add(count ? QStringLiteral("%1 (%2)").arg(title).arg(count) : title, path);
        }
        menu.addSeparator();
    }
    // One past the last account: with two accounts the path is (2, 0), which routeClickAtIndexPath
    // takes as compose.
    add(foundation::localized("New Pliro"), toolkit::IndexPath(int64_t(accounts.size()), 0));
}

void KQNotificationManager::showStatusMenuAt(QPoint at) {
    // menuView_ is the one view for all these windows, so the previous window has to let go of it
    // first.
    cancelMenuTracking();
    menuView_->sizeToFit();
    menuView_->reloadData();
    auto window = PMStatusItemMenuWindow::create(menuView_);
    window->placeAt(at);
    menuWindow_ = window;
    window->makeKeyAndOrderFront();
    if (window->hostView()) window->hostView()->makeFirstResponder(menuView_);
}

bool KQNotificationManager::isMenuOpen() const {
    return menuWindow_ && menuWindow_->isVisible();
}

void KQNotificationManager::cancelMenuTracking() {
    statusItemMenu_->close();
    if (menuWindow_) {
        // Moved out first, so that menuWindow_ is already null if hiding the window leads back
        // here. The root view is taken off because menuView_ goes into the next window.
        auto window = std::move(menuWindow_);
        window->setRootView(nullptr);
        window->orderOut();
    }
}

void KQNotificationManager::menuViewDidClickRowAtIndexPath(PMStatusItemMenuView &,
                                                           const toolkit::IndexPath &indexPath) {
    routeClickAtIndexPath(indexPath);
}

int64_t KQNotificationManager::notificationTypeForRow(int64_t row, PliroAccount &account) {
    switch (row) {
    case 0:
        return 10;
    case 1:
        // Row 1 alone depends on the account: 2 with at least one new comment mention, else 1.
        return account.newCommentMentionsCount() > 0 ? 2 : 1;
    case 2:
        return 3;
    case 3:
        return 4;
    default:
        return 5;
    }
}

void KQNotificationManager::routeClickAtIndexPath(const toolkit::IndexPath &indexPath) {
    cancelMenuTracking();
    auto target = targetController();
    if (!target) return;
    const auto &accounts = Pliro::sharedPliro()->accounts();
    // A section that names no account any more counts as the "New Pliro" row.
    if (indexPath.section < 0 || indexPath.section >= int64_t(accounts.size())) {
        target->compose();
        return;
    }
    // A copy of the pointer, which keeps the account alive should the list change during the calls
    // below.
    auto account = accounts[size_t(indexPath.section)];
    const int64_t type = notificationTypeForRow(indexPath.row, *account);
    // True means the target has dealt with the click itself. Otherwise the application comes
    // forward: row 3 of the second account, type 4, then becomes the side bar's selection (1, 3),
    // while row 4 goes to the account's followers and leaves the selection alone.
    if (target->flushExistingColumnWithNotificationActivation(type, account)) return;
    target->activateApplication();
    if (indexPath.row == 4)
        target->accountFollowersForAccount(account);
    else
        target->setSelectedIndexPathForSideBar(indexPath);
}
