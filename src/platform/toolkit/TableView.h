#pragma once

// A vertical list of rows in sections, each section optionally led by a header
// view. Only visible rows have cells; cells that scroll out of view wait in a
// queue per reuse identifier ("take a reused cell or make one").
//
// Geometry is y-up like every view: rows run from the top of the content down,
// so row 0 of section 0 has the highest y. rectForRow answers content
// coordinates (the content view's bounds).
//
// Selection is one row. Up and down arrows move it (repeated keys are ignored
// while suppressesKeyRepeat is on), so do j and k; Command-Up selects the first
// row. Return and keypad Enter on the selected row do what a click on it does
// (the delegate's didClickRow, with the key event); the Menu key and Shift+F10
// open the selected row's context menu at the row, as a right click on it does.
// Subclasses that handle more keys fall back on performKeyAction of this class.

#include "IndexPath.h"
#include "ScrollView.h"
#include "TableViewCell.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <QHash>

#include <deque>

#include <optional>
#include <vector>

namespace toolkit {

class TableView : public ScrollView {
public:
    enum class ScrollPosition { None, Top, ToVisible };

    explicit TableView(const foundation::Rect &frame = foundation::Rect(), int style = 0);
    ~TableView() override;

    int style() const { return style_; }
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource> d) { dataSource_ = std::move(d); }
    std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate> d);

    // Asks the data source and delegate again for everything; visible cells go back to the queue.
    virtual void reloadData();
    // Reloads, then scrolls so that the top edge of `indexPath`'s row stands
    // `relativeOffset` points below the top of the visible area (within the resting range).
    // Virtual like reloadData, so that subclasses see every kind of reload.
    virtual void reloadDataMaintainingVisibleIndexPath(const IndexPath &indexPath, double relativeOffset);

    qint64 numberOfSections() const { return qint64(sections_.size()); }
    qint64 numberOfRowsInSection(qint64 section) const;
    bool isValid(const IndexPath &p) const;
    // Content coordinates; the zero rectangle for a row that does not exist.
    foundation::Rect rectForRow(const IndexPath &indexPath) const;
    foundation::Rect rectForHeaderOfSection(qint64 section) const;
    std::optional<IndexPath> indexPathForRowAtPoint(foundation::Point contentPoint) const;

    // Visible rows and their cells, in index path order.
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    // The cell of a visible row; null otherwise.
    std::shared_ptr<TableViewCell> cellForRow(const IndexPath &indexPath) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell &cell) const;
    // A queued cell of the identifier (prepared for reuse), or null. Cells come back
    // in the order they were queued, so after a reload each row that stays on
    // screen gets the cell it had.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const QString &identifier);
    // Header views in use, by section.
    std::shared_ptr<View> headerViewForSection(qint64 section) const;

    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    void selectRow(const IndexPath &indexPath, bool animated, ScrollPosition position);
    void deselectRow(const IndexPath &indexPath, bool animated);
    // Moves the selection one row (across sections); the first row when none is
    // selected. Animated when animatesSelection is on, scrolled into view.
    void selectNextRow();
    void selectPreviousRow();
    void scrollToRow(const IndexPath &indexPath, ScrollPosition position, bool animated);
    bool animatesSelection() const { return animatesSelection_; }
    void setAnimatesSelection(bool a) { animatesSelection_ = a; }
    // The context menu of the selected row (its cell's menuForEvent) near the top-left
    // of what shows of the row, scrolled into view first; false when there is none.
    bool showMenuForSelectedRow(const Event &e);
    // The delegate's didClickRow for the selected row, scrolled into view; false without one.
    bool activateSelectedRow(const Event &e);
    bool suppressesKeyRepeat() const { return suppressesKeyRepeat_; }
    void setSuppressesKeyRepeat(bool s) { suppressesKeyRepeat_ = s; }

    // A view shown above the top of the content: (0, contentHeight, width, height) in content coordinates.
    std::shared_ptr<View> pullDownView() const { return pullDown_; }
    void setPullDownView(const std::shared_ptr<View> &view);

    // Cells made by the data source since the table was made (benchmarks and tests).
    uint64_t cellsMadeCount() const { return cellsMade_; }

    void layoutSubviews() override;
    bool acceptsFirstResponder() const override { return true; }
    bool canBecomeKeyView() const override { return true; }
    bool performKeyAction(const Event &e) override;
    void mouseDownOnSubview(const Event &e, View &subview) override;
    void mouseUpFromSubview(const Event &e, View &subview) override;
    void mouseDown(const Event &e) override;
    void mouseUp(const Event &e) override;

protected:
    void contentOffsetDidChange(foundation::Point old) override;

private:
    struct Section {
        double top = 0; // distance of the section's top from the content's top
        double headerHeight = 0;
        std::shared_ptr<View> header;
        std::vector<double> rowTops; // from the section's top, header included
        std::vector<double> heights;
        double height = 0;
    };
    void measure();
    void tile();
    void enqueue(const std::shared_ptr<TableViewCell> &cell);
    void requeueVisibleCells();
    double topOfRow(const IndexPath &p) const;
    std::optional<IndexPath> rowAfter(const IndexPath &p) const;
    std::optional<IndexPath> rowBefore(const IndexPath &p) const;
    std::optional<IndexPath> firstRow() const;
    void pressAt(const Event &e);
    void releaseAt(const Event &e);

    int style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    std::vector<Section> sections_;
    double measuredWidth_ = -1;
    std::vector<std::pair<IndexPath, std::shared_ptr<TableViewCell>>> visible_; // sorted
    std::vector<std::shared_ptr<View>> visibleHeaders_;
    QHash<QString, std::deque<std::shared_ptr<TableViewCell>>> queue_;
    std::optional<IndexPath> selected_;
    std::optional<IndexPath> pressed_;
    bool animatesSelection_ = true;
    bool suppressesKeyRepeat_ = true;
    bool tiling_ = false;
    std::shared_ptr<View> pullDown_;
    uint64_t cellsMade_ = 0;
};

} // namespace toolkit
