#pragma once

// The main window's content: the side bar of accounts and their seven views at
// the left, the columns side by side to its right. A side-bar choice makes the
// first column's root screen; Ctrl or Alt alone opens it in a satellite window
// or a new column instead. It owns the columns (geometry, the window's size
// limits, adding, removing, detaching, and the column file "columns.dat"),
// answers the view-choosing menu commands, registers the scheme's "compose",
// "user" and "post_notification" handlers, and routes clicked notifications to
// a column that already shows their items or else to the matching row.
// Main thread only.

#include "IndexPath.h"
#include "NotificationCenter.h"
#include "PMSidebarViewDelegate.h"
#include "PUIActionResponder.h"
#include "PUIViewController.h"
#include "PliroAccountDelegate.h"

#include <QKeySequence>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class PliroAccount;
class PMColumnViewController;
class PMSideBarView;
class QAction;
class QMenu;

namespace toolkit {
class Window;
}

class PMRootViewController : public PUIViewController,
                             public PMSidebarViewDelegate,
                             public PUIActionResponder,
                             public PliroAccountDelegate {
public:
    static constexpr double kCornerRadius = 8;
    static constexpr double kRowScreenDelay = 0.01;
    static constexpr double kUserPushDelay = 0.1;
    static constexpr double kRoutedStatusDelay = 0.4;
    static constexpr int64_t kAlwaysDisabledTag = 9800;
    static constexpr int64_t kFollowersCounter = 4;
    static constexpr double kMenuOffsetX = 6;
    static constexpr double kMenuOffsetY = -2;
    static constexpr int kPostedTitleLimit = 100;

    // A root view controller with its three scheme handlers (held weakly).
    template <class T = PMRootViewController> static std::shared_ptr<T> create() {
        auto root = std::make_shared<T>();
        root->registerSchemeHandlers();
        return root;
    }
    PMRootViewController();
    ~PMRootViewController() override;

    QString className() const override { return QStringLiteral("PMRootViewController"); }

    // --- the view
    void viewDidLoad() override;
    // Selects the Timeline row of the selected account (the delegate sends it once).
    void viewDidAppear(bool animated) override;
    std::shared_ptr<PMSideBarView> sideBar() const { return sideBar_; }
    // Where the side bar and the columns lay out: the view's bounds, or in full
    // screen the narrower frame of windowFrameForWindow centred in the screen.
    foundation::Rect layoutArea();

    // --- selection
    virtual std::shared_ptr<PliroAccount> selectedAccount() const;
    toolkit::IndexPath selectedIndexPath() const { return selectedIndexPath_; }
    int64_t selectedSectionInSidebarView() const { return selectedIndexPath_.section; }
    int64_t selectedRowInSidebarView() const { return selectedIndexPath_.row; }
    uint64_t currentAccountUserID() const { return currentAccountUserID_; }
    bool performingShortcut() const { return performingShortcut_; }
    // A new screen of the row for the selected account (rows outside 1 … 6 mean 0);
    // null while the row's screen is not there.
    std::shared_ptr<PUIViewController> viewControllerForSidebarRow(int64_t row);
    void clickSideBarRow(int64_t row);
    void clickSideBarSection(int64_t section);
    void setSelectedIndexPathForSideBar(const toolkit::IndexPath &indexPath);
    void updateCurrentAccountUserID();
    // Brings the main window front and pushes the followers of the account's user.
    void accountFollowersForAccount(const std::shared_ptr<PliroAccount> &account);
    void accountSetChanged();
    // Reloads the side bar and refreshes the status item and the badge.
    void updateNotifications();

    // --- menu commands (actions by these names; the sender is ignored)
    void accountTimeline() { chooseRowAsShortcut(0); }
    void accountMentions() { chooseRowAsShortcut(1); }
    void accountComments() { chooseRowAsShortcut(2); }
    void accountMessages() { chooseRowAsShortcut(3); }
    void accountLists() { chooseRowAsShortcut(4); }
    void accountProfile() { chooseRowAsShortcut(5); }
    void accountSearch() { chooseRowAsShortcut(6); }
    void accountFollowers();
    void nextSelection() { stepSelection(+1); }
    void previousSelection() { stepSelection(-1); }
    void selectNextAccount() { stepAccount(+1); }
    void selectPreviousAccount() { stepAccount(-1); }
    void openCurrentViewControllerInSatelliteWindow();
    void openInNewColumn();
    virtual void compose() { composeWithType(0, QString(), nullptr); }
    virtual void newDirectMessage() { composeWithType(3, QString(), nullptr); }
    // The Ctrl-based key equivalents of the commands, for the application menus.
    static QKeySequence keyEquivalent(const QString &action);

    // PUIActionResponder
    bool respondsToAction(const QString &action) const override;
    void performAction(const QString &action, QAction *sender) override;
    // Items carry their tag in QAction::data().
    bool validateMenuItem(QAction &item) const override;
    // The side-bar menu's items (object names are the actions; no target).
    std::shared_ptr<QMenu> makeSideBarMenu() const;

    // --- compose
    virtual void composeWithType(int type, const QString &initialContent) {
        composeWithType(type, initialContent, nullptr);
    }
    // A sender that is a toolkit view does nothing unless the main window is key.
    virtual void composeWithType(int type, const QString &initialContent, const foundation::Object *sender);
    // The "user" URL's step: 0.1 s later the first column pushes the user screen
    // for the name and the selected account.
    virtual void pushUserWithName(const QString &screenName);

    // --- routing of clicked notifications
    virtual void userActivatedNotificationWithType(int itemType, const std::shared_ptr<PliroAccount> &account,
                                                   const QVariantMap &userInfo);
    // A column from the second on, then a satellite window's column, whose root
    // screen shows the type for the account; its window comes front. True when found.
    bool flushExistingColumnWithNotificationActivation(int64_t itemType,
                                                       const std::shared_ptr<PliroAccount> &account);
    static bool controllerRespondsToType(const std::shared_ptr<PUIViewController> &controller,
                                         int64_t itemType, const std::shared_ptr<PliroAccount> &account);
    // The side-bar row a notification type chooses; -1 for followers (5), -2 for none.
    static int rowForNotificationType(int64_t itemType);

    // --- columns
    // The first column (never removed).
    std::shared_ptr<PMColumnViewController> firstColumn() const;
    std::shared_ptr<PUIColumnContainer> columnViewController() const override;
    std::vector<std::shared_ptr<PMColumnViewController>> columns() const { return columnViewControllers_; }
    double columnWidth();
    double currentColumnWidth() { return columnWidth(); }
    void updateWindowSizeRestriction();
    // The proposed size is not used.
    foundation::Rect windowFrameForWindow(const toolkit::Window &window, foundation::Size proposedSize,
                                          const foundation::Rect &screen) const;
    // A column dropped back into the main window, or a new one, as the last column.
    virtual void addColumn(const std::shared_ptr<PMColumnViewController> &column);
    // A new last column holding the screen as its root.
    virtual void addColumnWithViewController(const std::shared_ptr<PUIViewController> &controller);
    virtual void removeColumn(const std::shared_ptr<PMColumnViewController> &column);
    void removeColumnAtIndex(size_t index);
    // Tears a snapped column out into a satellite window.
    virtual void unsnapColumn(const std::shared_ptr<PMColumnViewController> &column);
    // "Remove '%@'" items for the columns from the second on, or a disabled "No Columns".
    void addItemsToColumnsMenu(QMenu &menu);
    void removeColumnWithMenuItem(const QAction &item);

    // --- the column file
    std::vector<std::shared_ptr<PUIViewController>> snappingColumnRootViewControllers() const;
    void persistenceSnappingControllers();
    QString snappingControllersCachePath() const;
    // Brings back the saved columns (once, when the main window is made).
    virtual void restoreSnappingControllers();
    void addSnappingColumnRootViewControllers(const std::vector<std::shared_ptr<PUIViewController>> &roots);
    // Writes the column file, then keeps only the first column.
    virtual void prepareColumnsForTermination();
    void cleanUpColumns();
    bool restoringSnappingColumns() const { return restoringSnappingColumns_; }
    bool terminatingSnappingColumns() const { return terminatingSnappingColumns_; }

    // --- PMSidebarViewDelegate
    int64_t numberOfSectionsInSidebarView(PMSideBarView *sidebarView) override;
    int64_t sideBarViewNumberOfItemsInSection(PMSideBarView *sidebarView, int64_t section) override;
    toolkit::ImageRef sidebarViewImageForSection(PMSideBarView *sidebarView, int64_t section) override;
    QString sidebarViewTitleForSection(PMSideBarView *sidebarView, int64_t section) override;
    int64_t sideBarViewBadgeForSection(PMSideBarView *sidebarView, int64_t section) override;
    QString sidebarViewImageNameForRow(PMSideBarView *sidebarView, int64_t row) override;
    QString sidebarViewTitleForRow(PMSideBarView *sidebarView, int64_t row) override;
    int64_t sideBarViewBadgeForRow(PMSideBarView *sidebarView, int64_t row) override;
    toolkit::IndexPath selectedRowInSidebarView(PMSideBarView *sidebarView) override;
    toolkit::ImageRef sidebarViewImageForRow(PMSideBarView *sidebarView, int64_t row) override;
    bool sidebarViewShouldSelectRow(PMSideBarView *sidebarView, int64_t row) override;
    void sidebarViewDidSelectSection(PMSideBarView *sidebarView, int64_t section) override;
    void sidebarViewDidSelectRow(PMSideBarView *sidebarView, int64_t row) override;
    void sidebarViewDidClickShouldNotSelectRow(PMSideBarView *sidebarView, int64_t row) override;
    void sidebarViewDoubleClickedRow(PMSideBarView *sidebarView, int64_t row) override;
    void sidebarViewDoubleClickedSection(PMSideBarView *sidebarView, int64_t section) override;
    void sidebarViewDidClickComposeButton(PMSideBarView *sidebarView, toolkit::Button &button) override;
    void sidebarViewDidClickMenuButton(PMSideBarView *sidebarView, toolkit::Button &button) override;

    // --- PliroAccountDelegate
    void accountDidCheckingUnreadCount(const std::shared_ptr<PliroAccount> &) override {}
    void accountFinishCheckingUnreadCount(const std::shared_ptr<PliroAccount> &account,
                                          const std::shared_ptr<PliroUnread> &unread) override;
    void accountDidFailToPost(const std::shared_ptr<PliroAccount> &,
                              const std::shared_ptr<PliroComposition> &, const QString &,
                              const std::shared_ptr<PliroRequestError> &) override {}

    // The "post_notification" title as shown: control characters dropped, at most 100 characters.
    static QString postedNotificationTitle(const QString &title);

protected:
    void registerSchemeHandlers();

private:
    std::shared_ptr<PMRootViewController> sharedRoot() {
        return std::static_pointer_cast<PMRootViewController>(shared_from_this());
    }
    void observeNotifications();
    void bringMainWindowFront();
    void chooseRowAsShortcut(int64_t row);
    void stepSelection(int step);
    void stepAccount(int step);
    int64_t sectionOfAccount(const std::shared_ptr<PliroAccount> &account) const;
    std::shared_ptr<toolkit::View> separatorView(size_t index) const;
    // The window gets a new width (or, in full screen, the columns relayout).
    void resizeWindowToWidth(double width);
    // The window's width as adding and removing columns count it: the width last
    // asked for while the window is within rounding of it. At a scale whose device
    // pixels are not whole points the window comes back a point off, and counting
    // from that would lose a point or two with every column added and removed.
    double windowWidthForColumns(const toolkit::Window &window) const;
    void relayoutColumns();
    // Full screen lifts the window's size limits; leaving it sets them again.
    void fullScreenChanged(const foundation::Notification &notification);

    std::shared_ptr<PMSideBarView> sideBar_;
    std::vector<std::shared_ptr<PMColumnViewController>> columnViewControllers_;
    toolkit::IndexPath selectedIndexPath_{0, 0};
    uint64_t currentAccountUserID_ = 0;
    bool performingShortcut_ = false;
    bool restoringSnappingColumns_ = false;
    bool terminatingSnappingColumns_ = false;
    std::optional<double> askedWindowWidth_;
    std::vector<foundation::ObserverToken> observers_;
};
