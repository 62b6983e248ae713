#pragma once

// The floating suggestion pop-up: a borderless, rounded window of 40-point rows
// that never becomes key (a Qt tool window that takes no focus), so typing stays
// in the field or text view that owns it. The owner sets the items, places the
// window, reloads the table and moves the selection; a click on a row goes to
// the delegate. Main thread only.

#include "KQAutoCompleteDelegate.h"
#include "PliroAutocompleteResultItem.h"
#include "TableView.h"
#include "Window.h"

#include <functional>
#include <memory>
#include <vector>

class KQAutoCompleteWindow : public toolkit::Window,
                             public toolkit::TableViewDataSource,
                             public toolkit::TableViewDelegate {
public:
    static constexpr double kCornerRadius = 6;
    static constexpr double kFlashStep = 0.075;

    static std::shared_ptr<KQAutoCompleteWindow> create();

    const std::vector<PliroAutocompleteResultItemRef> &autocompleteItems() const { return items_; }
    // The owner reloads the table afterwards.
    void setAutocompleteItems(std::vector<PliroAutocompleteResultItemRef> items) {
        items_ = std::move(items);
    }
    const std::shared_ptr<toolkit::TableView> &tableView() const { return tableView_; }
    int64_t autocompleteType() const { return autocompleteType_; }
    void setAutocompleteType(int64_t t) { autocompleteType_ = t; }
    bool flashingSelection() const { return flashingSelection_; }
    std::shared_ptr<KQAutoCompleteDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KQAutoCompleteDelegate> d) { delegate_ = std::move(d); }
    static double cellHeight() { return 40; }

    void selectFirstItem();
    // One row on, animated and scrolled into view; nothing at the ends.
    void nextItem();
    void previousItem();
    // Deselects the selected row, reselects it 75 ms later, and 75 ms after that
    // calls the completion with true (at once when no row is on show).
    void flashSelectedItemWithCompletion(std::function<void(bool)> completion);
    // The item of the selected row; null when none.
    PliroAutocompleteResultItemRef selectedItem() const;

    void drawBackground(toolkit::DrawingContext &ctx, const foundation::Rect &rect) override;

    // Table data source and delegate.
    qint64 numberOfRowsInSection(toolkit::TableView &tableView, qint64 section) override;
    std::shared_ptr<toolkit::TableViewCell> cellForRow(toolkit::TableView &tableView,
                                                       const toolkit::IndexPath &indexPath) override;
    double heightForRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath) override;
    void didClickRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath,
                     const toolkit::Event &event) override;

private:
    KQAutoCompleteWindow() = default;
    void moveSelection(int delta);

    std::vector<PliroAutocompleteResultItemRef> items_;
    std::shared_ptr<toolkit::TableView> tableView_;
    int64_t autocompleteType_ = 0;
    bool flashingSelection_ = false;
    std::weak_ptr<KQAutoCompleteDelegate> delegate_;
};
