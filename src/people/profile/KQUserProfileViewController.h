#pragma once

// The profile tab of a user screen: the header, the user's bio, location,
// gender and verification, the account's remark on another user (a click
// edits it) and the counts, whose rows lead to the matching tab or list.

#include "PMGroupedTableViewController.h"

#include <climits>
#include <memory>

class KQUserViewController;
class PMPromptPanel;
class PMUserProfileTableHeaderView;
class PliroUser;

class KQUserProfileViewController : public PMGroupedTableViewController {
public:
    QString className() const override { return QStringLiteral("KQUserProfileViewController"); }

    const std::shared_ptr<PliroUser> &user() const { return user_; }
    // Needs the view loaded: makes the header.
    void setUser(const std::shared_ptr<PliroUser> &user);
    std::shared_ptr<KQUserViewController> userViewController() const { return userViewController_.lock(); }
    void setUserViewController(const std::weak_ptr<KQUserViewController> &c) { userViewController_ = c; }
    // The user is the account's own user of a user screen.
    bool isOwnUser() const;
    // The own user on the account's own screen, whose tab 2 is the favourites.
    bool hasFavouritesTab() const;

    qint64 remarkSection() const { return isOwnUser() ? INT64_MAX : 1; }
    qint64 tabsSection() const { return isOwnUser() ? 1 : 2; }
    QString titleAtIndexPath(const toolkit::IndexPath &indexPath) const;
    QString textAtIndexPath(const toolkit::IndexPath &indexPath) const;

    std::shared_ptr<PMGroupedCell> makeCell() override;
    QString cellReuseIdentifier() const override { return QStringLiteral("PMUserProfileViewCell"); }
    void configureCell(PMGroupedCell &cell, const toolkit::IndexPath &indexPath) override;
    qint64 numberOfSectionsInTableView(toolkit::TableView &tableView) override;
    qint64 numberOfRowsInSection(toolkit::TableView &tableView, qint64 section) override;
    double heightForRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath) override;
    std::shared_ptr<toolkit::View> headerViewForSection(toolkit::TableView &tableView,
                                                        qint64 section) override;
    const std::shared_ptr<PMUserProfileTableHeaderView> &headerView() const { return headerView_; }
    bool canPerformActionByRowAtIndexPath(const toolkit::IndexPath &indexPath) override;
    void performActionForRowAtIndexPath(const toolkit::IndexPath &indexPath) override;

    // The remark sheet.
    void editRemark();
    const std::shared_ptr<PMPromptPanel> &remarkPanel() const { return remarkPanel_; }
    void confirmRemark(PMPromptPanel &panel);

private:
    std::shared_ptr<PliroUser> user_;
    std::weak_ptr<KQUserViewController> userViewController_;
    std::shared_ptr<PMPromptPanel> remarkPanel_;
    std::shared_ptr<PMUserProfileTableHeaderView> headerView_;
};
