#pragma once

// The account's lists, the friend circle first, each opening its timeline in
// the column; a single notice row when the service refuses them. Pulling the
// table down loads them again; every finished load (by any screen) reloads.
// Under the lists an end row turns while they load, shows the end mark once
// they are in and the error of a first load that failed (a double click retries).

#include "NotificationCenter.h"
#include "PMSearchableTableViewController.h"
#include "PUIAccountViewController.h"

#include <memory>
#include <vector>

class PliroAccount;
class PliroList;
class PliroRequestError;

class PMListsViewController : public PMSearchableTableViewController, public PUIAccountViewController {
public:
    static constexpr double kListRowHeight = 52;
    static constexpr double kDeniedRowHeight = 120;
    static constexpr double kEndRowHeight = 40;
    static constexpr double kErrorEndRowHeight = 80;

    PMListsViewController() = default;
    PMListsViewController(const PMListsViewController &other);
    ~PMListsViewController() override;

    QString className() const override { return QStringLiteral("PMListsViewController"); }
    QString title() const override;

    std::shared_ptr<PliroAccount> account() const override { return account_; }
    // It shows no kind of item a system notification is about.
    bool respondsToUserNotificationType(int64_t) override { return false; }
    void setAccount(const std::shared_ptr<PliroAccount> &account) { account_ = account; }
    // The account's lists (none without an account).
    const std::vector<std::shared_ptr<PliroList>> &lists() const;
    bool showsDeniedRow() const;

    void viewDidLoad() override;
    void listsDidUpdate(const foundation::Notification &notification);

    // The error of the last load while no lists were ever loaded, else none.
    std::shared_ptr<PliroRequestError> loadingError() const;

    qint64 numberOfSectionsInTableView(toolkit::TableView &tableView) override;
    qint64 numberOfRowsInSection(toolkit::TableView &tableView, qint64 section) override;
    double heightForRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath) override;
    std::shared_ptr<toolkit::TableViewCell> cellForRow(toolkit::TableView &tableView,
                                                       const toolkit::IndexPath &indexPath) override;
    void didClickRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath,
                     const toolkit::Event &event) override;
    void pullToRefreshViewShouldRefresh(KQPullDownView &view) override;

    std::shared_ptr<toolkit::ViewController> copy() const override;
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    // Null when the account is not signed in any more.
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

private:
    std::shared_ptr<PliroAccount> account_;
    foundation::ObserverToken listsToken_;
    std::shared_ptr<PliroRequestError> loadError_;
};
