#pragma once

// The base of the user list screens: one 70-point row per user and, outside
// find mode, a loading section with the end row. A click on a row opens that
// user's screen in the column; the row's follow button follows at once and
// unfollows after a sheet hanging from the row, and a refused call puts the
// row back. Subclasses give the users and whether the list has ended.

#include "NotificationCenter.h"
#include "PMFollowUserCell.h"
#include "PMSearchableTableViewController.h"
#include "PUIAccountViewController.h"
#include "PliroUserList.h"

#include <memory>

class PliroAccount;
class PliroUser;

class PMUserListViewController : public PMSearchableTableViewController,
                                 public PMUserCellDelegate,
                                 public PUIAccountViewController {
public:
    static constexpr double kUserRowHeight = 70;
    static constexpr double kLoadingRowHeight = 40;

    PMUserListViewController() = default;
    PMUserListViewController(const PMUserListViewController &other) = default;
    QString className() const override { return QStringLiteral("PMUserListViewController"); }

    std::shared_ptr<PliroAccount> account() const override { return account_; }
    // Only the followers list answers a kind of item.
    bool respondsToUserNotificationType(int64_t) override { return false; }
    void setAccount(const std::shared_ptr<PliroAccount> &account) { account_ = account; }
    const PliroUserList::Users &filteredUsers() const { return filteredUsers_; }

    virtual const PliroUserList::Users &users() const;
    virtual bool isEnded() const { return false; }
    // The filtered users in find mode, else the users.
    const PliroUserList::Users &userDatasource() const;
    // The last section outside find mode; INT64_MAX in find mode.
    qint64 loadingSection() const;

    qint64 numberOfSectionsInTableView(toolkit::TableView &tableView) override;
    qint64 numberOfRowsInSection(toolkit::TableView &tableView, qint64 section) override;
    double heightForRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath) override;
    std::shared_ptr<toolkit::TableViewCell> cellForRow(toolkit::TableView &tableView,
                                                       const toolkit::IndexPath &indexPath) override;
    void didClickRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath,
                     const toolkit::Event &event) override;

    void userCellDidPressFollowButton(PMFollowUserCell &cell, PMUserListFollowButton &button) override;
    void followUser(const std::shared_ptr<PliroUser> &user);
    void unfollowUser(const std::shared_ptr<PliroUser> &user);
    // `before`: the user's `following` before the press that sent the call.
    void unfollowAlertDidEnd(int returnCode, const std::shared_ptr<PliroUser> &user, bool before);
    void followActionResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    // The visible row showing the user, else null.
    std::shared_ptr<PMUserCell> cellForUser(const std::shared_ptr<PliroUser> &user) const;
    void updateCellForUser(const std::shared_ptr<PliroUser> &user);

    void filterItemsWithQuery(const QString &query) override;
    void viewDidLoad() override;

    std::shared_ptr<toolkit::ViewController> copy() const override;
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    // Null when the account is not signed in any more.
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

protected:
    std::shared_ptr<PMUserListViewController> sharedList() {
        return std::static_pointer_cast<PMUserListViewController>(shared_from_this());
    }

private:
    // A follow state changed from a user's options menu: the row of that user shows it.
    void menuDidChangeFollowing(const std::shared_ptr<PliroUser> &user);
    struct Observer { // a copy of the screen observes afresh when its view loads
        foundation::ObserverToken token;
        Observer() = default;
        Observer(const Observer &) {}
        Observer &operator=(const Observer &) { return *this; }
    };
    std::shared_ptr<PliroAccount> account_;
    PliroUserList::Users filteredUsers_;
    Observer menuFollow_;
};
