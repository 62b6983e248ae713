#pragma once

// A user list screen bound to one paged user list of the account: the first
// page when it comes into view empty, older pages from the end row, newer ones
// on a pull, and the list's errors in the end row (a double click retries).

#include "PMUserListViewController.h"
#include "PliroUserList.h"

#include "NotificationCenter.h"

class PliroUserUserList;

class PMUserStreamViewController : public PMUserListViewController {
public:
    static constexpr double kErrorRowHeight = 80;
    static constexpr double kIdleDelay = 0.1;

    PMUserStreamViewController() = default;
    // A copy keeps the user and shares the list.
    PMUserStreamViewController(const PMUserStreamViewController &other);
    ~PMUserStreamViewController() override;
    QString className() const override { return QStringLiteral("PMUserStreamViewController"); }

    const std::shared_ptr<PliroUser> &user() const { return user_; }
    void setUser(const std::shared_ptr<PliroUser> &user) { user_ = user; }
    // Made on first use from makeUserList(); null when the screen cannot list anything.
    std::shared_ptr<PliroUserList> userList();
    std::shared_ptr<PliroUserUserList> userUserList();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    const PliroUserList::Users &users() const override;
    bool isEnded() const override;
    void loadNewer();
    void loadOlder();
    void pullToRefreshViewShouldRefresh(KQPullDownView &view) override { loadNewer(); }
    PliroRequestErrorRef loadingError() const;

    double heightForRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath) override;
    std::shared_ptr<toolkit::TableViewCell> cellForRow(toolkit::TableView &tableView,
                                                       const toolkit::IndexPath &indexPath) override;
    void willDisplayCell(toolkit::TableView &tableView, toolkit::TableViewCell &cell,
                         const toolkit::IndexPath &indexPath) override;
    void didClickRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath,
                     const toolkit::Event &event) override;

    void registerForNotifications();
    void unregisterNotifications();
    void userListDidAddUserNotification(const foundation::Notification &n);
    void userListDidReciveRequestErrorNotification(const foundation::Notification &n);

    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

protected:
    // _userList: the list this screen shows, or null.
    virtual std::shared_ptr<PliroUserList> makeUserList() { return nullptr; }

private:
    std::shared_ptr<PliroUser> user_;
    std::shared_ptr<PliroUserList> userList_;
    foundation::ObserverToken addToken_;
    foundation::ObserverToken errorToken_;
};
