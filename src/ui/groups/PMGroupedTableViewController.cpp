/*
 * Connects a grouped table to its controller, which is both its data source and its delegate.
 * loadView builds the table inside a container and loads it; the table then asks for cells and
 * headers, and a click comes back as an action if the row allows one. Cells are reused, so
 * cellForRow sets every position fact again each time.
 */
#include "PMGroupedTableViewController.h"

#include "HostView.h"
#include "PMGroupedHeaderView.h"

using foundation::Rect;

namespace {
QColor pageColor() {
    return QColor::fromRgbF(245.0f / 255, 245.0f / 255, 245.0f / 255, 1.0f);
}
} // namespace

std::shared_ptr<PMGroupedCell> PMGroupedTableViewController::makeCell() {
    return std::make_shared<PMGroupedCell>(0, cellReuseIdentifier());
}

void PMGroupedTableViewController::loadView() {
    // The controller must already be owned by a shared_ptr here. The table gets weak references,
    // since the controller owns the table and strong ones would form a cycle.
    auto self = std::static_pointer_cast<PMGroupedTableViewController>(shared_from_this());
    auto table = std::make_shared<PMGroupedTableView>(Rect(0, 0, 100, 100));
    table->setDelegate(std::weak_ptr<toolkit::TableViewDelegate>(self));
    table->setDataSource(std::weak_ptr<toolkit::TableViewDataSource>(self));
    table->setAlwaysBounceVertical(true);
    table->setShowsVerticalScrollIndicator(false);
    table->setBackgroundColor(pageColor());
    table->setClipsToBounds(true);
    // The table fills its container, and keeps its own frame while it has no superview.
    table->setLayoutClosure([](toolkit::View &v) {
        auto s = v.superview();
        return s ? s->bounds() : v.frame();
    });
    auto container = std::make_shared<PUIView>(Rect(0, 0, 100, 100));
    container->layer().setAnchorPoint(foundation::Point(0, 0.5));
    container->addSubview(table);
    containerView_ = container;
    tableView_ = table;
    setView(container);
    // Comes last, when the data source, the delegate and the view are all in place.
    table->reloadData();
}

std::shared_ptr<toolkit::TableViewCell>
PMGroupedTableViewController::cellForRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath) {
    auto cell =
        std::dynamic_pointer_cast<PMGroupedCell>(tableView.dequeueReusableCell(cellReuseIdentifier()));
    // Covers both an empty reuse queue and a dequeued cell of another class.
    if (!cell) cell = makeCell();
    cell->setBackgroundColor(tableView.backgroundColor());
    cell->setOpaque(true);
    cell->setPaddingLeftRight(paddingLeftRight_);
    cell->setCanPerformAction(canPerformActionByRowAtIndexPath(indexPath));
    cell->setAllRows(numberOfRowsInSection(tableView, indexPath.section));
    cell->setRowIndex(indexPath.row);
    cell->setIsFirstRow(indexPath.row == 0);
    // Reads the count set just above, so setAllRows must come first: of 5 rows, row 4 is the last.
    cell->setIsLastRow(indexPath.row + 1 == cell->allRows());
    // Runs after the base settings, so a subclass can change any of them.
    configureCell(*cell, indexPath);
    return cell;
}

std::shared_ptr<toolkit::View>
PMGroupedTableViewController::headerViewForSection(toolkit::TableView &tableView, qint64 section) {
    auto header = std::make_shared<PMGroupedHeaderView>(
        Rect(0, 0, tableView.bounds().width(), section == 0 ? paddingLeftRight_ : kSectionSpacing));
    header->setAlpha(0);
    return header;
}

void PMGroupedTableViewController::didClickRow(toolkit::TableView &, const toolkit::IndexPath &indexPath,
                                               const toolkit::Event &) {
    if (canPerformActionByRowAtIndexPath(indexPath)) performActionForRowAtIndexPath(indexPath);
}

bool PMGroupedTableViewController::becomeFirstResponder() {
    // Null until loadView has run; then, or when the host refuses the table, the base class
    // decides.
    auto table = tableView_;
    auto *host = table ? table->hostView() : nullptr;
    if (host && host->makeFirstResponder(table)) return true;
    return PUIViewController::becomeFirstResponder();
}
