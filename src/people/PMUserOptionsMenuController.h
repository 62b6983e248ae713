#pragma once

// The menu of actions on one user for one account: whether the user follows
// the account (asked of the service when the menu is built, filled into the
// open menu when the answer comes), mute or unmute, highlight or stop, follow
// or unfollow, a direct message, and the user's page on the service's web site.
// Muting and highlighting ask for a duration and become the account's status
// filters. Follow and unfollow change nothing before the service answers; a
// toast beside the target view confirms, while that view still exists.
// Make it with std::make_shared. Main thread only.

#include "PUIContextMenuController.h"

#include <QString>

#include <memory>

// Posted when a follow or unfollow from the menu went through; the object is the user
// (its following flag already changed), so that screens showing the user follow at once.
extern const QString PMUserOptionsMenuControllerDidChangeFollowingNotification;

class PliroAccount;
class PliroUser;
class QAction;

class PMUserOptionsMenuController : public PUIContextMenuController {
public:
    // An operation receiving a chosen line of the duration menu.
    using DurationSelector = void (PMUserOptionsMenuController::*)(QAction *item);

    // Durations of the duration menu in seconds; 0 is for ever.
    static constexpr int64_t kOneDay = 86400;
    static constexpr int64_t kOneWeek = 604800;
    static constexpr int64_t kOneMonth = 2592000;
    static constexpr int64_t kForever = 0;

    PMUserOptionsMenuController() = default;

    const std::shared_ptr<PliroUser> &user() const { return user_; }
    void setUser(const std::shared_ptr<PliroUser> &user) { user_ = user; }
    const std::shared_ptr<PliroAccount> &account() const { return account_; }
    void setAccount(const std::shared_ptr<PliroAccount> &account) { account_ = account; }
    std::shared_ptr<toolkit::View> targetView() const { return targetView_.lock(); }
    void setTargetView(const std::shared_ptr<toolkit::View> &view) { targetView_ = view; }
    bool iFollowThem() const { return iFollowThem_; }
    const PUIActionItemRef &followItem() const { return followItem_; }
    const PUIActionItemRef &directMessageItem() const { return directMessageItem_; }

    // Builds the menu afresh; for another user it starts the relationship query.
    void reloadData();
    void updateUserRelationship();

    // The relationship answer: the "target" object, or a PliroRequestError.
    void followStatus(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void followItemSelected(const PUIActionItemRef &item);
    void followActionResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void unfollowActionResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);

    // A chosen duration line: its data() holds the seconds.
    void muteDurationSelected(QAction *item);
    void highlightDurationSelected(QAction *item);
    void directMessageItemSelected(const PUIActionItemRef &item);

    // The question, a separator and the four durations, each sending the selector to this controller.
    std::shared_ptr<QMenu> durationChooserMenuWithTitle(const QString &title, DurationSelector itemSelector);
    // Pops that menu up at the centre of the target view; returns once it closed.
    void showDurationMenuWithTitle(const QString &title, DurationSelector resultSelector);

    // "http://" + the service's web host + "/" + the user's ID.
    QString profilePageURL() const;

private:
    std::shared_ptr<PMUserOptionsMenuController> self();
    // The user's screen name as the menu's lines quote it.
    QString quotedName() const;
    void showDurationMenuLater(const QString &title, DurationSelector resultSelector);
    void showToast(const QString &text);

    std::shared_ptr<PliroUser> user_;
    std::shared_ptr<PliroAccount> account_;
    std::weak_ptr<toolkit::View> targetView_;
    bool iFollowThem_ = false;
    PUIActionItemRef followItem_;
    PUIActionItemRef directMessageItem_;
};
