#pragma once

// The base of settings-like screens: a grouped table in a container view, one
// cell class told where each row stands in its section, invisible spacers
// between sections (12 points before the first, 15 before the others), and a
// click on a row turned into an action when the row allows it. Subclasses give
// the sections, rows, heights, cell class, contents and actions.

#include "PMGroupedCell.h"
#include "PMGroupedTableView.h"
#include "PUIView.h"
#include "PUIViewController.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <memory>

class PMGroupedTableViewController : public PUIViewController,
                                     public toolkit::TableViewDataSource,
                                     public toolkit::TableViewDelegate {
public:
    static constexpr double kSectionSpacing = 15;

    PMGroupedTableViewController() = default;

    const std::shared_ptr<PUIView> &containerView() const { return containerView_; }
    const std::shared_ptr<PMGroupedTableView> &tableView() const { return tableView_; }
    double paddingLeftRight() const { return paddingLeftRight_; }
    void setPaddingLeftRight(double p) { paddingLeftRight_ = p; }

    // --- Hooks for subclasses
    // A new cell of the screen's class; its reuse identifier is cellReuseIdentifier().
    virtual std::shared_ptr<PMGroupedCell> makeCell();
    virtual QString cellReuseIdentifier() const { return QStringLiteral("PMGroupedCell"); }
    virtual void configureCell(PMGroupedCell &cell, const toolkit::IndexPath &indexPath) {}
    virtual void performActionForRowAtIndexPath(const toolkit::IndexPath &indexPath) {}
    virtual bool canPerformActionByRowAtIndexPath(const toolkit::IndexPath &indexPath) { return true; }

    void loadView() override;
    // The screen hands the role on to its table: arrows, j and k move between rows, Return acts.
    bool becomeFirstResponder() override;

    // Data source and delegate
    qint64 numberOfSectionsInTableView(toolkit::TableView &tableView) override { return 2; }
    qint64 numberOfRowsInSection(toolkit::TableView &tableView, qint64 section) override { return 5; }
    double heightForRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath) override {
        return 40;
    }
    std::shared_ptr<toolkit::TableViewCell> cellForRow(toolkit::TableView &tableView,
                                                       const toolkit::IndexPath &indexPath) override;
    std::shared_ptr<toolkit::View> headerViewForSection(toolkit::TableView &tableView,
                                                        qint64 section) override;
    void didClickRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath,
                     const toolkit::Event &event) override;

private:
    std::shared_ptr<PUIView> containerView_;
    std::shared_ptr<PMGroupedTableView> tableView_;
    double paddingLeftRight_ = 12;
};
