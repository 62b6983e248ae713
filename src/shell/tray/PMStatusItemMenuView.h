#pragma once

// The status menu's content: for every account a header and five counters
// (statuses, mentions, comments, messages, followers), then a "New Pliro" row.
// 220 points wide and exactly as high as its rows; read afresh at each reload.

#include "PMStatusItemMenuViewDelegate.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "View.h"

#include <cstdint>
#include <memory>

class KQMenuTableView;
class PliroAccount;

class PMStatusItemMenuView : public toolkit::View,
                             public toolkit::TableViewDataSource,
                             public toolkit::TableViewDelegate {
public:
    static constexpr double kRowHeight = 24;
    static constexpr double kFirstHeaderHeight = 40;
    static constexpr double kHeaderHeight = 44;
    static constexpr double kLastHeaderHeight = 11;
    static constexpr int kRowsPerAccount = 5;
    static constexpr double kRouteDelay = 0.08;
    static double defaultWidth() { return 220; }

    static std::shared_ptr<PMStatusItemMenuView> create(const foundation::Rect &frame);
    explicit PMStatusItemMenuView(const foundation::Rect &frame);
    QString className() const override { return QStringLiteral("PMStatusItemMenuView"); }

    const std::shared_ptr<KQMenuTableView> &tableView() const { return tableView_; }
    std::shared_ptr<PMStatusItemMenuViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PMStatusItemMenuViewDelegate> d) { delegate_ = std::move(d); }

    void reloadData();
    double contentHeight() const;
    void sizeToFit();
    int64_t numberOfAccounts() const;
    // Titles, counts and icon names of the rows (the last section: "New Pliro", 0, none).
    QString textForCellAtIndexPath(const toolkit::IndexPath &indexPath) const;
    int64_t unreadCountForIndexPath(const toolkit::IndexPath &indexPath) const;
    static QString imagePartialNameAtIndex(int64_t row);
    static QString titleKeyForRow(int64_t row);

    bool acceptsFirstResponder() const override { return true; }
    bool acceptsFirstMouse(const toolkit::Event &) const override { return true; }
    // Escape closes the pop-up holding the menu.
    void keyDown(const toolkit::Event &e) override;

    // TableViewDataSource
    qint64 numberOfSectionsInTableView(toolkit::TableView &tableView) override;
    qint64 numberOfRowsInSection(toolkit::TableView &tableView, qint64 section) override;
    std::shared_ptr<toolkit::TableViewCell> cellForRow(toolkit::TableView &tableView,
                                                       const toolkit::IndexPath &indexPath) override;
    // TableViewDelegate
    double heightForRow(toolkit::TableView &, const toolkit::IndexPath &) override { return kRowHeight; }
    std::shared_ptr<toolkit::View> headerViewForSection(toolkit::TableView &tableView,
                                                        qint64 section) override;
    bool shouldSelectRow(toolkit::TableView &, const toolkit::IndexPath &, const toolkit::Event *) override {
        return false;
    }
    void didClickRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath,
                     const toolkit::Event &event) override;

private:
    std::shared_ptr<PliroAccount> accountAt(int64_t section) const;
    std::shared_ptr<KQMenuTableView> tableView_;
    std::weak_ptr<PMStatusItemMenuViewDelegate> delegate_;
};
