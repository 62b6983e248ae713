/*
 * Runs a borderless floating window whose table lists suggestions from items_. The window is the
 * table's data source and delegate: it supplies the row count, cells and heights, and passes a
 * clicked row's item to its own delegate. The selection lives in the table, and selectedItem()
 * translates it into an item. Because items_ and the table can differ for a while, row numbers are
 * checked against items_ before use.
 */
#include "KQAutoCompleteWindow.h"

#include "DrawingContext.h"
#include "KQAutoCompleteCell.h"
#include "Path.h"

using foundation::Rect;
using toolkit::IndexPath;
using toolkit::TableView;

std::shared_ptr<KQAutoCompleteWindow> KQAutoCompleteWindow::create() {
    std::shared_ptr<KQAutoCompleteWindow> w(new KQAutoCompleteWindow());
    w->setUp(Rect(0, 0, 0, 0), Borderless);
    w->setHasShadow(true);
    w->setLevel(Level::Floating);
    // The window cannot become key, so keyboard input stays with the window that has it.
    w->setCanBecomeKey(false);
    w->setOpaque(false);
    w->setCornerRadius(kCornerRadius);
    auto root = w->rootView();
    auto table = std::make_shared<TableView>(root ? root->bounds() : Rect());
    // The window starts at zero size, so the table relies on this mask to grow with it.
    table->setAutoresizingMask(toolkit::FlexibleWidth | toolkit::FlexibleHeight);
    table->setClipsToBounds(true);
    table->setBounces(false);
    table->setBackgroundColor(Qt::transparent);
    // Weak references, since the window holds the table and strong ones would form a cycle. They
    // need the shared pointer, so this wiring is done here and not in the constructor.
    table->setDataSource(std::weak_ptr<toolkit::TableViewDataSource>(w));
    table->setDelegate(std::weak_ptr<toolkit::TableViewDelegate>(w));
    if (root) root->addSubview(table);
    w->tableView_ = table;
    return w;
}

void KQAutoCompleteWindow::drawBackground(toolkit::DrawingContext &ctx, const Rect &rect) {
    const Rect b = contentRectInWindow();
    ctx.save();
    ctx.setFillColor(QColor::fromRgbF(1, 1, 1, 0.9f));
    // The window is not opaque, so the corners outside this rounded shape stay clear.
    ctx.fillPath(toolkit::Path::roundedRect(b, kCornerRadius));
    ctx.restore();
}

PliroAutocompleteResultItemRef KQAutoCompleteWindow::selectedItem() const {
    const auto sel = tableView_->indexPathForSelectedRow();
    if (!sel || sel->row < 0 || size_t(sel->row) >= items_.size()) return nullptr;
    return items_[size_t(sel->row)];
}

void KQAutoCompleteWindow::selectFirstItem() {
    if (items_.empty()) return;
    tableView_->selectRow(IndexPath(0, 0), false, TableView::ScrollPosition::Top);
}

void KQAutoCompleteWindow::moveSelection(int delta) {
    if (items_.empty()) return;
    const auto sel = tableView_->indexPathForSelectedRow();
    // With no selection either direction starts at row 0. The ends do not wrap: with three rows,
    // moving down from row 2 gives 3, which is rejected, and the selection stays.
    const qint64 row = sel ? sel->row + delta : 0;
    if (row < 0 || row >= qint64(items_.size())) return;
    tableView_->selectRow(IndexPath(0, row), true, TableView::ScrollPosition::ToVisible);
}

void KQAutoCompleteWindow::nextItem() {
    moveSelection(1);
}

void KQAutoCompleteWindow::previousItem() {
    moveSelection(-1);
}

void KQAutoCompleteWindow::flashSelectedItemWithCompletion(std::function<void(bool)> completion) {
    const auto sel = tableView_->indexPathForSelectedRow();
    auto cell = sel ? std::dynamic_pointer_cast<KQAutoCompleteCell>(tableView_->cellForRow(*sel)) : nullptr;
    // With no selection, or no cell for the selected row, there is nothing to flash, and the
    // completion runs at once, before this method returns.
    if (!cell) {
        if (completion) completion(true);
        return;
    }
    flashingSelection_ = true;
    // This goes to the cell and not through the table. The look turns off now, on again after one
    // kFlashStep, and the flash ends after two.
    cell->setSelected(false, false);
    // The strong reference keeps the window alive until the flash ends, while the cell is held
    // weakly because the table may drop it meanwhile.
    auto self = std::static_pointer_cast<KQAutoCompleteWindow>(shared_from_this());
    std::weak_ptr<KQAutoCompleteCell> weakCell = cell;
    foundation::dispatch::after(kFlashStep, [self, weakCell, completion = std::move(completion)]() mutable {
        if (auto c = weakCell.lock()) c->setSelected(true, false);
        foundation::dispatch::after(kFlashStep, [self, completion = std::move(completion)] {
            // Cleared before the completion, which therefore sees the flash as over.
            self->flashingSelection_ = false;
            if (completion) completion(true);
        });
    });
}

qint64 KQAutoCompleteWindow::numberOfRowsInSection(TableView &, qint64) {
    return qint64(items_.size());
}

std::shared_ptr<toolkit::TableViewCell> KQAutoCompleteWindow::cellForRow(TableView &tableView,
                                                                         const IndexPath &indexPath) {
    // An empty reuse queue or a cell of another class gives null, and a new cell is made.
    auto cell = std::dynamic_pointer_cast<KQAutoCompleteCell>(
        tableView.dequeueReusableCell(KQAutoCompleteCell::kReuseIdentifier));
    if (!cell) cell = std::make_shared<KQAutoCompleteCell>();
    cell->setOpaque(false);
    if (indexPath.row >= 0 && size_t(indexPath.row) < items_.size())
        cell->setResult(items_[size_t(indexPath.row)]);
    return cell;
}

double KQAutoCompleteWindow::heightForRow(TableView &, const IndexPath &) {
    return cellHeight();
}

void KQAutoCompleteWindow::didClickRow(TableView &tableView, const IndexPath &indexPath,
                                       const toolkit::Event &) {
    if (indexPath.row < 0 || size_t(indexPath.row) >= items_.size()) return;
    // A copy of the reference, so the item outlives a change of items_ made by the delegate during
    // the call.
    auto item = items_[size_t(indexPath.row)];
    if (auto d = delegate()) d->autoCompleteTableView(tableView, item);
}
