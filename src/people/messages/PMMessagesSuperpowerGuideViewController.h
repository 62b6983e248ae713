#pragma once

// Laid over the direct-message list of an account without the privileged
// authorization: a drawn tip and two rows, "Authorize Superpower" (opens the
// Account pane on the account and starts its authorization) and "Go to
// Messages Webpage" (zeroes the account's message counter and opens the
// service's messages page).

#include "PMGroupedTableViewController.h"
#include "PUIAccountViewController.h"
#include "PUIView.h"

#include <memory>

class PliroAccount;

class PMMessagesSuperpowerGuideViewController : public PMGroupedTableViewController,
                                                public PUIAccountViewController {
public:
    static constexpr double kTipFontSize = 13;

    PMMessagesSuperpowerGuideViewController() = default;
    QString className() const override { return QStringLiteral("PMMessagesSuperpowerGuideViewController"); }

    std::shared_ptr<PliroAccount> account() const override { return account_; }
    // It shows no kind of item a system notification is about.
    bool respondsToUserNotificationType(int64_t) override { return false; }
    void setAccount(const std::shared_ptr<PliroAccount> &account) { account_ = account; }
    static QString tip();
    // The tip view, made on first use with the guide view's frame.
    std::shared_ptr<PUIView> headerView();

    std::shared_ptr<PMGroupedCell> makeCell() override;
    QString cellReuseIdentifier() const override { return QStringLiteral("PMGroupedTextCell"); }
    void configureCell(PMGroupedCell &cell, const toolkit::IndexPath &indexPath) override;
    bool canPerformActionByRowAtIndexPath(const toolkit::IndexPath &) override { return true; }
    void performActionForRowAtIndexPath(const toolkit::IndexPath &) override {}

    qint64 numberOfSectionsInTableView(toolkit::TableView &) override { return 1; }
    qint64 numberOfRowsInSection(toolkit::TableView &, qint64) override { return 2; }
    double heightForRow(toolkit::TableView &, const toolkit::IndexPath &) override { return 40; }
    std::shared_ptr<toolkit::View> headerViewForSection(toolkit::TableView &tableView,
                                                        qint64 section) override;
    void didClickRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath,
                     const toolkit::Event &event) override;

private:
    std::shared_ptr<PliroAccount> account_;
    std::shared_ptr<PUIView> headerView_;
};
