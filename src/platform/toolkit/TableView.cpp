/*
 * Shows rows of a data source by keeping cells just for the part in view. measure asks for
 * sections, headers and heights and stores them as distances from the content's top; tile compares
 * these with the visible rectangle, recycles cells that left and requests cells for rows that came
 * in. Offset changes and layout lead to tile, while reloads run measure first. The tiling_ flag
 * holds off nested tiling during both. Selection, keys and clicks work on index paths, so the
 * selected row needs no cell to exist.
 */
#include "TableView.h"

#include "HostView.h"

#include <algorithm>
#include <cmath>

namespace toolkit {

using foundation::Point;
using foundation::Rect;
using foundation::Size;

TableView::TableView(const Rect &frame, int style) : ScrollView(frame), style_(style) {}

TableView::~TableView() = default;

// The same object also becomes the scroll delegate, so setting a table delegate replaces a scroll
// delegate set earlier.
void TableView::setDelegate(std::weak_ptr<TableViewDelegate> d) {
    delegate_ = d;
    setScrollDelegate(std::move(d));
}

qint64 TableView::numberOfRowsInSection(qint64 section) const {
    if (section < 0 || section >= qint64(sections_.size())) return 0;
    return qint64(sections_[size_t(section)].heights.size());
}

// Checks against the counts of the last measure, not against the data source's current ones.
bool TableView::isValid(const IndexPath &p) const {
    return p.section >= 0 && p.section < numberOfSections() && p.row >= 0 &&
           p.row < numberOfRowsInSection(p.section);
}

// Rebuilds all geometry. Callers first requeue the visible cells, whose index paths may no longer
// fit, and set tiling_, since the new content size at the end may move the offset. A section with
// a 20 point header and two 44 point rows gets row tops 20 and 64 and height 108.
void TableView::measure() {
    auto ds = dataSource();
    auto dl = delegate();
    // Old headers leave the content before their sections are dropped, as the delegate may supply
    // different views this time.
    for (auto &s : sections_)
        if (s.header) s.header->removeFromSuperview();
    sections_.clear();
    visibleHeaders_.clear();
    measuredWidth_ = frame().width();
    double top = 0;
    const qint64 count = ds ? std::max<qint64>(0, ds->numberOfSectionsInTableView(*this)) : 0;
    sections_.resize(size_t(count));
    for (qint64 s = 0; s < count; ++s) {
        Section &sec = sections_[size_t(s)];
        sec.top = top;
        sec.header = dl ? dl->headerViewForSection(*this, s) : nullptr;
        sec.headerHeight = sec.header ? std::max(0.0, sec.header->frame().height()) : 0;
        const qint64 rows = std::max<qint64>(0, ds->numberOfRowsInSection(*this, s));
        sec.rowTops.resize(size_t(rows));
        sec.heights.resize(size_t(rows));
        double y = sec.headerHeight;
        for (qint64 r = 0; r < rows; ++r) {
            double h = dl ? dl->heightForRow(*this, IndexPath(s, r)) : 44;
            // Bad heights become 0, which keeps the row tops finite and in ascending order, as the
            // binary searches need.
            if (!std::isfinite(h) || h < 0) h = 0;
            sec.rowTops[size_t(r)] = y;
            sec.heights[size_t(r)] = h;
            y += h;
        }
        sec.height = y;
        top += y;
    }
    setContentSize(Size(frame().width(), top));
}

double TableView::topOfRow(const IndexPath &p) const {
    const Section &s = sections_[size_t(p.section)];
    return s.top + s.rowTops[size_t(p.row)];
}

Rect TableView::rectForRow(const IndexPath &p) const {
    if (!isValid(p)) return Rect();
    const double h = sections_[size_t(p.section)].heights[size_t(p.row)];
    // Turns a distance from the top into a y-up rectangle: with content 108 high, a 44 point row
    // whose top is 20 gets y = 108 − 20 − 44 = 44.
    return Rect(0, contentSize().height - topOfRow(p) - h, contentSize().width, h);
}

Rect TableView::rectForHeaderOfSection(qint64 section) const {
    if (section < 0 || section >= numberOfSections()) return Rect();
    const Section &s = sections_[size_t(section)];
    return Rect(0, contentSize().height - s.top - s.headerHeight, contentSize().width, s.headerHeight);
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) const {
    if (p.x < 0 || p.x >= contentSize().width) return std::nullopt;
    const double fromTop = contentSize().height - p.y;
    for (qint64 s = 0; s < numberOfSections(); ++s) {
        const Section &sec = sections_[size_t(s)];
        // Sections include their top edge and exclude their bottom edge, so a point on a shared
        // border belongs to the lower one.
        if (fromTop < sec.top || fromTop >= sec.top + sec.height) continue;
        const double inSection = fromTop - sec.top;
        // Finds the first row starting below the point; the row before it is the candidate. With
        // row tops 20 and 64, a distance of 63 gives row 0 and 64 gives row 1.
        auto it = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), inSection);
        if (it == sec.rowTops.begin()) return std::nullopt; // in the header
        const qint64 r = qint64(it - sec.rowTops.begin()) - 1;
        if (inSection < sec.rowTops[size_t(r)] + sec.heights[size_t(r)]) return IndexPath(s, r);
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> out;
    out.reserve(visible_.size());
    for (auto &v : visible_)
        out.push_back(v.first);
    return out;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
    std::vector<std::shared_ptr<TableViewCell>> out;
    out.reserve(visible_.size());
    for (auto &v : visible_)
        out.push_back(v.second);
    return out;
}

std::shared_ptr<TableViewCell> TableView::cellForRow(const IndexPath &p) const {
    // Binary search works because tile fills visible_ in index path order. While tile is refilling
    // it, rows not yet placed aren't found.
    auto it = std::lower_bound(visible_.begin(), visible_.end(), p,
                               [](const auto &entry, const IndexPath &key) { return entry.first < key; });
    return it != visible_.end() && it->first == p ? it->second : nullptr;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell &cell) const {
    for (auto &v : visible_)
        if (v.second.get() == &cell) return v.first;
    return std::nullopt;
}

std::shared_ptr<View> TableView::headerViewForSection(qint64 section) const {
    if (section < 0 || section >= numberOfSections()) return nullptr;
    return sections_[size_t(section)].header;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const QString &identifier) {
    auto it = queue_.find(identifier);
    // Null means that no cell with this identifier is waiting.
    if (it == queue_.end() || it->empty()) return nullptr;
    auto cell = it->front();
    // The cell leaves the queue before it is prepared and handed out, so it can't be given to two
    // rows.
    it->pop_front();
    cell->prepareForReuse();
    return cell;
}

void TableView::enqueue(const std::shared_ptr<TableViewCell> &cell) {
    cell->removeFromSuperview();
    queue_[cell->reuseIdentifier()].push_back(cell);
}

void TableView::requeueVisibleCells() {
    // Ahead of older queued cells and in row order, so that the rows still shown
    // after the reload take back the cells they had.
    for (auto it = visible_.rbegin(); it != visible_.rend(); ++it) {
        it->second->removeFromSuperview();
        queue_[it->second->reuseIdentifier()].push_front(it->second);
    }
    visible_.clear();
}

void TableView::reloadData() {
    requeueVisibleCells();
    // Keeps an offset change during measuring from tiling against half-updated geometry; the tile
    // below then runs once.
    tiling_ = true;
    measure();
    tiling_ = false;
    // A selected row that no longer exists is forgotten without telling the delegate.
    if (selected_ && !isValid(*selected_)) selected_.reset();
    tile();
}

void TableView::reloadDataMaintainingVisibleIndexPath(const IndexPath &indexPath, double relativeOffset) {
    requeueVisibleCells();
    tiling_ = true; // one tiling, at the final offset
    measure();
    if (selected_ && !isValid(*selected_)) selected_.reset();
    if (isValid(indexPath)) {
        const Rect r = rectForRow(indexPath);
        // relativeOffset is how far the row's top lies below the view's top. In a view 400 high, a
        // row with maxY 88 and offset 10 needs y = 400 − 88 − 10 = 302, which puts its top at 390.
        const double y = frame().height() - r.maxY() - relativeOffset;
        setContentOffset(clampedOffset(Point(contentOffset().x, y)), false);
    }
    tiling_ = false;
    tile();
}

void TableView::contentOffsetDidChange(Point old) {
    // Tiling comes before the base call, so the delegate and observers find the cells for the new
    // offset in place.
    if (!tiling_) tile();
    ScrollView::contentOffsetDidChange(old);
}

void TableView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // A negative width marks a table that has not been measured.
    if (measuredWidth_ < 0 && dataSource()) {
        // A table nobody has reloaded yet asks its data at its first layout, so that a
        // screen waiting for its first page still shows its rows (a loading row).
        reloadData();
        return;
    }
    if (measuredWidth_ != frame().width() && measuredWidth_ >= 0) {
        // Heights may depend on the width: measure again, keeping the top row's place.
        const auto rows = indexPathsForVisibleRows();
        if (!rows.empty()) {
            const IndexPath anchor = rows.front();
            // Solves the equation of reloadDataMaintainingVisibleIndexPath for its relative
            // offset: y = 302, height 400 and maxY 88 give back 10. The value is negative when the
            // row's top is scrolled out of view.
            const double rel = -(contentOffset().y - frame().height() + rectForRow(anchor).maxY());
            reloadDataMaintainingVisibleIndexPath(anchor, rel);
        } else {
            reloadData();
        }
        return;
    }
    tile();
}

void TableView::tile() {
    // Callbacks below may change the offset or ask for layout; such nested calls return here
    // instead of altering the lists in use.
    if (tiling_) return;
    tiling_ = true;
    const Rect visible = visibleContentRect();
    const double H = contentSize().height;
    // Both limits become distances from the content's top, the measure in which sections and rows
    // are stored.
    const double fromTop0 = H - visible.maxY(), fromTop1 = H - visible.minY();
    std::vector<IndexPath> wanted;
    for (qint64 s = 0; s < numberOfSections(); ++s) {
        const Section &sec = sections_[size_t(s)];
        if (sec.top + sec.height <= fromTop0 || sec.top >= fromTop1) continue;
        const double a = fromTop0 - sec.top, b = fromTop1 - sec.top;
        // Starts at the last row whose top is at or above the visible top, or at row 0 when the
        // view begins in the header, so rows further up aren't visited.
        auto it = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), a);
        qint64 r = it == sec.rowTops.begin() ? 0 : qint64(it - sec.rowTops.begin()) - 1;
        for (; r < qint64(sec.rowTops.size()) && sec.rowTops[size_t(r)] < b; ++r) {
            const double h = sec.heights[size_t(r)];
            // Rows of no height get no cell, nor does a candidate that ends above the view.
            if (h <= 0 || sec.rowTops[size_t(r)] + h <= a) continue;
            wanted.emplace_back(s, r);
        }
    }
    // Cells leaving the view go to the queue first, so that new rows can take them.
    std::vector<std::pair<IndexPath, std::shared_ptr<TableViewCell>>> kept;
    for (auto &v : visible_) {
        // wanted is sorted because sections and rows are visited in ascending order, which this
        // search needs.
        if (std::binary_search(wanted.begin(), wanted.end(), v.first))
            kept.push_back(v);
        else
            enqueue(v.second);
    }
    visible_.clear();
    auto ds = dataSource();
    auto dl = delegate();
    auto content = contentView();
    size_t k = 0;
    for (const IndexPath &p : wanted) {
        std::shared_ptr<TableViewCell> cell;
        // kept and wanted share the same order, so one index is enough to pair them. Rows that
        // stay in view keep their cell without a new request to the data source, so changed data
        // shows only after a reload.
        if (k < kept.size() && kept[k].first == p) {
            cell = kept[k++].second;
        } else if (ds) {
            cell = ds->cellForRow(*this, p);
            // A row without a cell stays blank and is requested again at the next tiling.
            if (!cell) continue;
            // Cells taken from the queue already have a table, so just those new to it are
            // counted.
            if (!cell->tableView()) ++cellsMade_;
            cell->setTableView(std::static_pointer_cast<TableView>(shared_from_this()));
            cell->setFrame(rectForRow(p));
            content->addSubview(cell);
            // Selection is applied without animation, as the cell is only now coming into view.
            cell->setSelected(selected_ && *selected_ == p, false);
            cell->prepareForDisplay();
            // The delegate is told once frame and selection are set, but before the cell enters
            // visible_, so cellForRow doesn't find it during this call.
            if (dl) dl->willDisplayCell(*this, *cell, p);
            visible_.emplace_back(p, cell);
            continue;
        }
        if (!cell) continue;
        // Row frames depend on the content height, so kept cells are positioned again too.
        cell->setFrame(rectForRow(p));
        visible_.emplace_back(p, cell);
    }
    // Header views of the sections in view.
    std::vector<std::shared_ptr<View>> headers;
    for (qint64 s = 0; s < numberOfSections(); ++s) {
        const Section &sec = sections_[size_t(s)];
        if (!sec.header || sec.headerHeight <= 0) continue;
        if (sec.top + sec.headerHeight <= fromTop0 || sec.top >= fromTop1) continue;
        sec.header->setFrame(rectForHeaderOfSection(s));
        if (sec.header->superview() != content) content->addSubview(sec.header);
        headers.push_back(sec.header);
    }
    // Headers out of view are just detached; their section still owns them and they return when it
    // scrolls back in.
    for (auto &h : visibleHeaders_)
        if (std::find(headers.begin(), headers.end(), h) == headers.end()) h->removeFromSuperview();
    visibleHeaders_ = std::move(headers);
    // Placed directly above the content's top edge, where pulling the content down reveals it.
    if (pullDown_) pullDown_->setFrame(Rect(0, H, frame().width(), frame().height()));
    tiling_ = false;
}

void TableView::setPullDownView(const std::shared_ptr<View> &view) {
    if (view == pullDown_) return;
    if (pullDown_) pullDown_->removeFromSuperview();
    pullDown_ = view;
    if (pullDown_) {
        contentView()->addSubview(pullDown_);
        pullDown_->setFrame(Rect(0, contentSize().height, frame().width(), frame().height()));
    }
}

// --- Selection

void TableView::selectRow(const IndexPath &p, bool animated, ScrollPosition position) {
    if (!isValid(p)) return;
    // Selecting the selected row again still scrolls to it, but doesn't notify the delegate.
    const bool changed = !selected_ || *selected_ != p;
    if (changed && selected_)
        if (auto old = cellForRow(*selected_)) old->setSelected(false, animated);
    // Set before scrolling, so that tile marks a newly made cell for this row as selected.
    selected_ = p;
    if (auto cell = cellForRow(p)) cell->setSelected(true, animated);
    scrollToRow(p, position, animated);
    if (auto c = cellForRow(p)) c->setSelected(true, false); // a cell made by the scroll
    if (changed)
        if (auto dl = delegate()) dl->selectionDidChange(*this);
}

void TableView::deselectRow(const IndexPath &p, bool animated) {
    // Only the currently selected row can be deselected; other paths are ignored.
    if (!selected_ || *selected_ != p) return;
    selected_.reset();
    if (auto cell = cellForRow(p)) cell->setSelected(false, animated);
    if (auto dl = delegate()) dl->selectionDidChange(*this);
}

void TableView::scrollToRow(const IndexPath &p, ScrollPosition position, bool animated) {
    if (!isValid(p)) return;
    const Rect r = rectForRow(p);
    switch (position) {
    case ScrollPosition::None:
        break;
    case ScrollPosition::Top:
        // Lines up the row's top with the view's top: height 400 and maxY 88 give y = 312.
        // Clamping stops rows near the end from leaving a gap below the content.
        setContentOffset(clampedOffset(Point(contentOffset().x, frame().height() - r.maxY())), animated);
        break;
    case ScrollPosition::ToVisible:
        scrollRectToVisible(r, animated);
        break;
    }
}

std::optional<IndexPath> TableView::firstRow() const {
    for (qint64 s = 0; s < numberOfSections(); ++s)
        if (numberOfRowsInSection(s) > 0) return IndexPath(s, 0);
    return std::nullopt;
}

std::optional<IndexPath> TableView::rowAfter(const IndexPath &p) const {
    if (p.row + 1 < numberOfRowsInSection(p.section)) return IndexPath(p.section, p.row + 1);
    // Sections without rows are skipped, so moving on from the last row of one section reaches the
    // next row that exists.
    for (qint64 s = p.section + 1; s < numberOfSections(); ++s)
        if (numberOfRowsInSection(s) > 0) return IndexPath(s, 0);
    return std::nullopt;
}

std::optional<IndexPath> TableView::rowBefore(const IndexPath &p) const {
    if (p.row > 0) return IndexPath(p.section, p.row - 1);
    for (qint64 s = p.section - 1; s >= 0; --s)
        if (numberOfRowsInSection(s) > 0) return IndexPath(s, numberOfRowsInSection(s) - 1);
    return std::nullopt;
}

void TableView::selectNextRow() {
    const auto next = selected_ ? rowAfter(*selected_) : firstRow();
    if (next) selectRow(*next, animatesSelection_, ScrollPosition::ToVisible);
}

void TableView::selectPreviousRow() {
    // With nothing selected, moving backwards also begins at the first row.
    const auto prev = selected_ ? rowBefore(*selected_) : firstRow();
    if (prev) selectRow(*prev, animatesSelection_, ScrollPosition::ToVisible);
}

bool TableView::performKeyAction(const Event &e) {
    const QString &chars = e.charactersIgnoringModifiers();
    if (chars.isEmpty()) return false;
    const char16_t c = chars.at(0).unicode();
    // Other modifier bits, which arrow keys may carry, are masked out so that the comparisons with
    // 0 or a single key hold.
    const uint64_t mods = e.modifierFlags() & (Event::CommandKeyMask | Event::ShiftKeyMask |
                                               Event::AlternateKeyMask | Event::ControlKeyMask);
    if ((c == Event::MenuFunctionKey && mods == 0) ||
        (c == Event::F10FunctionKey && mods == Event::ShiftKeyMask))
        return showMenuForSelectedRow(e);
    if (c == u'\r' && mods == 0) return activateSelectedRow(e);
    if (c == Event::UpArrowFunctionKey && mods == Event::CommandKeyMask) {
        if (numberOfSections() > 0 && numberOfRowsInSection(0) > 0)
            selectRow(IndexPath(0, 0), animatesSelection_, ScrollPosition::Top);
        return true;
    }
    if ((c == u'j' || c == u'k') && mods == 0) {
        if (c == u'j')
            selectNextRow();
        else
            selectPreviousRow();
        return true;
    }
    if (c != Event::UpArrowFunctionKey && c != Event::DownArrowFunctionKey) return false;
    // A suppressed repeat still counts as handled, so it isn't passed on as an unused key.
    if (e.isARepeat() && suppressesKeyRepeat_) return true;
    if (c == Event::UpArrowFunctionKey)
        selectPreviousRow();
    else
        selectNextRow();
    return true;
}

bool TableView::activateSelectedRow(const Event &e) {
    if (!selected_ || !isValid(*selected_)) return false;
    // Holds the table alive in case the delegate releases it while handling the click.
    auto keep = sharedView();
    scrollToRow(*selected_, ScrollPosition::ToVisible, false);
    if (auto dl = delegate()) dl->didClickRow(*this, *selected_, e);
    return true;
}

bool TableView::showMenuForSelectedRow(const Event &e) {
    if (!selected_ || !isValid(*selected_)) return false;
    auto *host = hostView();
    if (!host) return false;
    auto cell = cellForRow(*selected_);
    if (!cell) {
        // The selected row may be scrolled out and have no cell. Scrolling without animation tiles
        // at once, so the second lookup can find it.
        scrollToRow(*selected_, ScrollPosition::ToVisible, false);
        cell = cellForRow(*selected_);
    }
    if (!cell) return false;
    auto menu = cell->menuForEvent(e);
    if (!menu) return false;
    // Inside the part of the row that shows, a little in from its top-left corner.
    const Rect row = cell->convertRectToView(cell->bounds(), this).intersection(bounds());
    if (row.isEmpty()) return false;
    // A visible part 320 by 44 gives a point 20 in and 12 down; one only 10 high gives 5 down, so
    // the point stays inside it.
    const Point at(row.minX() + std::min(20.0, row.width() / 2),
                   row.maxY() - std::min(12.0, row.height() / 2));
    host->showContextMenu(menu, convertPointToView(at, nullptr));
    return true;
}

// --- Clicks: rows are found by location, whatever subview of a cell took the press.

void TableView::pressAt(const Event &e) {
    const Point p = contentView()->localPoint(e);
    // Remembered even if the delegate refuses the selection, so a release on the same row still
    // reports a click.
    pressed_ = indexPathForRowAtPoint(p);
    if (!pressed_) return;
    auto dl = delegate();
    if (!dl || dl->shouldSelectRow(*this, *pressed_, &e))
        selectRow(*pressed_, animatesSelection_, ScrollPosition::None);
}

void TableView::releaseAt(const Event &e) {
    const auto pressed = pressed_;
    // Cleared before the delegate is called, so one press leads to at most one click, and the
    // local copy outlives changes made in the callback.
    pressed_.reset();
    if (!pressed) return;
    const auto at = indexPathForRowAtPoint(contentView()->localPoint(e));
    // Releasing over another row or outside the rows cancels the click, though the selection made
    // by the press remains.
    if (at && *at == *pressed)
        if (auto dl = delegate()) dl->didClickRow(*this, *pressed, e);
}

void TableView::mouseDownOnSubview(const Event &e, View &subview) {
    // Presses on a cell's subviews and on the table itself share pressAt, which runs before the
    // base class handles the event.
    pressAt(e);
    ScrollView::mouseDownOnSubview(e, subview);
}

void TableView::mouseUpFromSubview(const Event &e, View &subview) {
    releaseAt(e);
    ScrollView::mouseUpFromSubview(e, subview);
}

void TableView::mouseDown(const Event &e) {
    pressAt(e);
    ScrollView::mouseDown(e);
}

void TableView::mouseUp(const Event &e) {
    releaseAt(e);
    ScrollView::mouseUp(e);
}

} // namespace toolkit
