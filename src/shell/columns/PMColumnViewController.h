#pragma once

// A column: a stack of screens shown one at a time. Pushes slide the new screen
// in from the right over the old one, pops slide the top screen out, a new root
// slides in from the left; a swipe or the left arrow goes back. Pushes with
// Command (Ctrl) alone go to a satellite window, with Option (Alt) alone to a
// new column. The top screen refreshes on every heartbeat. Main thread only.

#include "KQMasterViewController.h"
#include "NotificationCenter.h"
#include "PUIActionResponder.h"
#include "PUIColumnContainer.h"
#include "PUIGestureRecognizerDelegate.h"

#include <QString>

#include <memory>
#include <vector>

class PliroAccount;
class PliroUser;
class PMRootViewController;
class PUIGestureRecognizer;
class PUIPanGestureRecognizer;
class QAction;

namespace toolkit {
class Event;
}

class PMColumnViewController : public KQMasterViewController,
                               public PUIColumnContainer,
                               public PUIGestureRecognizerDelegate,
                               public PUIActionResponder {
public:
    // The width of a screen's side shadow: slides start and end that far off the edge.
    static constexpr double kShadowWidth = 112;
    static constexpr double kPushDuration = 0.24;
    static constexpr double kSetRootDuration = 0.3;
    static constexpr double kSetRootDriftDelay = 0.075;
    static constexpr double kSnapBackDuration = 0.18;
    static constexpr double kSwipeGoBackDistance = 120;

    PMColumnViewController();
    ~PMColumnViewController() override;

    QString className() const override { return QStringLiteral("PMColumnViewController"); }

    // --- the stack
    std::shared_ptr<PUIViewController> topViewController() const override;
    std::shared_ptr<PUIViewController> rootViewController() const;
    const std::vector<std::shared_ptr<PUIViewController>> &viewControllers() const { return columns_; }
    bool isRoot(const PUIViewController &controller) const override;
    std::vector<std::shared_ptr<PUIViewController>> visibleViewControllers() const override;

    // --- derived values
    // 36 characters, upper-case hexadecimal with hyphens; status cells key their layouts by it.
    QString columnIdentifier() const override { return uniqueIdentifier_; }
    virtual bool isSecondary() const { return false; }
    // A secondary column that is not in a satellite window.
    bool isSnapped() const;
    bool needsToolbar() const override { return isSecondary(); }
    // Left inset 0 for the first column, 24 snapped, 68 in a satellite window.
    foundation::EdgeInsets toolbarContentInsets() const override;
    bool isInMainStyleWindow() const override;
    bool animatingPush() const { return animatingPush_; }
    bool animatingPop() const { return animatingPop_; }
    // The column view's bounds (empty before the view exists).
    foundation::Rect controllerFrame() const;

    // --- transitions
    void pushViewController(const std::shared_ptr<PUIViewController> &controller, bool animated) override;
    bool popViewControllerAnimated(bool animated) override;
    void popToViewController(const std::shared_ptr<PUIViewController> &controller, bool animated);
    bool popToRootViewControllerAnimated(bool animated) override;
    void setRootViewController(const std::shared_ptr<PUIViewController> &controller, bool animated,
                               bool canOpenInSatellite);
    void setRootViewController(const std::shared_ptr<PUIViewController> &controller, bool animated) {
        setRootViewController(controller, animated, true);
    }
    void pushViewController(const std::shared_ptr<PUIViewController> &,
                            const std::shared_ptr<PUIViewController> &, bool) {}

    // --- other windows and columns
    void openViewControllerInSatelliteWindow(const std::shared_ptr<PUIViewController> &controller);
    void openCurrentViewControllerInSatelliteWindow();

    // --- going back
    void runRootViewBounceAnimation();
    // The left arrow without Command: pops (true) or bounces a root (false, the key goes on).
    bool performActionWithEvent(const toolkit::Event &e);
    bool performKeyAction(const toolkit::Event &e) override;
    // The swipe: recognizer state (1 began, 2 changed, 3 ended, 4 cancelled), the
    // accumulated horizontal offset and the last horizontal delta.
    void swipeChanged(int32_t state, double offsetX, double lastDeltaX);
    // The swipe recognizer's action (a two-finger scroll to the right).
    void gestureRecognized(PUIPanGestureRecognizer &recognizer, const toolkit::Event &event);
    bool gestureRecognizerShouldBegin(PUIGestureRecognizer &recognizer) override { return !animatingPush_; }

    // --- menus and notifications
    // Items are told apart by their object name (the action's name).
    bool validateMenuItem(QAction &item) const override;
    // "openCurrentViewControllerInSatelliteWindow" and "refreshTopViewController".
    bool respondsToAction(const QString &action) const override;
    void performAction(const QString &action, QAction *sender) override;
    void refreshTopViewController();
    void heartbeat();
    void displayPreferenceSetDidChange();
    void applicationWillTerminate();
    void accountSetDidChange();

    // Hooks of the root view controller; empty here.
    virtual void didSnap() {}
    virtual void didUnsnap() {}

    // --- push shortcuts: each makes its screen for the account and pushes it onto
    // this column; true when it pushed.
    bool pushUserViewControllerWithUsername(const QString &screenName,
                                            const std::shared_ptr<PliroAccount> &account) override;
    bool pushUserViewControllerWithUser(const std::shared_ptr<PliroUser> &user,
                                        const std::shared_ptr<PliroAccount> &account) override;
    // The topic name without number signs.
    bool pushTrendViewControllerWithTrendName(const QString &name,
                                              const std::shared_ptr<PliroAccount> &account) override;
    bool pushUserFollowerListControllerWithUser(const std::shared_ptr<PliroUser> &user,
                                                const std::shared_ptr<PliroAccount> &account) override;
    bool pushUserFollowingListControllerWithUser(const std::shared_ptr<PliroUser> &user,
                                                 const std::shared_ptr<PliroAccount> &account) override;

    void viewDidLoad() override;

protected:
    std::shared_ptr<PMColumnViewController> sharedColumn() {
        return std::static_pointer_cast<PMColumnViewController>(shared_from_this());
    }
    // The root view controller when it is this column's parent.
    std::shared_ptr<PMRootViewController> rootParent() const;

private:
    std::shared_ptr<PUIViewController> underlyingViewController() const;
    void updateFirstResponder(const std::shared_ptr<PUIViewController> &controller, uint64_t token);
    uint64_t firstResponderToken() const;
    bool redirected(const std::shared_ptr<PUIViewController> &controller);
    void dissociateAllNipples();

    std::vector<std::shared_ptr<PUIViewController>> columns_;
    QString uniqueIdentifier_;
    bool animatingPush_ = false;
    bool animatingPop_ = false;
    std::vector<foundation::ObserverToken> observers_;
};
