/*
 * Reloads a table without letting the row being read jump. After a push or an append, the topmost
 * visible row is the anchor: its offset is measured, the new index paths of anchor and selection
 * are worked out, and the table reloads around them. Measuring has to come before the reload,
 * because afterwards the old index paths can mean other rows. Without a visible row there is no
 * anchor, and a plain reload is done.
 */
#include "PUITableViewAdditions.h"

using toolkit::IndexPath;
using toolkit::TableView;

namespace {
double relativeOffsetOf(const TableView &table, const IndexPath &anchor) {
    // The visible area's top edge lies at height - offset.y. With a height of 400, an offset of
    // -500 and a row whose maxY is 910, the result is 10: the row's top is 10 pt beyond that edge.
    return table.contentOffset().y - table.frame().height() + table.rectForRow(anchor).maxY();
}

// Selections that no longer exist after the reload (the data changed under it) are skipped.
void selectIfValid(TableView &table, const std::optional<IndexPath> &p) {
    if (p && table.isValid(*p)) table.selectRow(*p, false, TableView::ScrollPosition::None);
}
} // namespace

std::optional<IndexPath> PUITableViewAdditions::indexPathForVisibleRow(const TableView &table) {
    const auto rows = table.indexPathsForVisibleRows(); // sorted
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

double PUITableViewAdditions::relativeOffset(const TableView &table) {
    const auto anchor = indexPathForVisibleRow(table);
    return anchor ? relativeOffsetOf(table, *anchor) : 0;
}

void PUITableViewAdditions::pushNewRowsWithCount(TableView &table, uint64_t count) {
    pushNewRowsWithCount(table, count, 0);
}

void PUITableViewAdditions::pushNewRowsWithCount(TableView &table, uint64_t count, qint64 headerSections) {
    const auto a = indexPathForVisibleRow(table);
    if (!a) {
        table.reloadData();
        return;
    }
    const qint64 n = qint64(count);
    const qint64 h = std::max<qint64>(headerSections, 0);
    const qint64 last = table.numberOfSections() - 1;
    const bool anchorInHeader = a->section < h;
    std::optional<IndexPath> selection;
    if (const auto selected = table.indexPathForSelectedRow()) {
        if (selected->section < h) {
            selection = *selected;
        } else {
            // With the row being read in a header, the list's own first section stands for it.
            const qint64 section = anchorInHeader || a->section == last ? h : a->section;
            // With no header sections and n = 3, a selection at row 2 of section 0 becomes row 5.
            selection = IndexPath(section, selected->row + n);
        }
        // Left selected, the old index could mark a different item once the rows have moved; with
        // n = 0 they have not.
        if (n != 0) table.deselectRow(*selected, false);
    }
    const double r = relativeOffsetOf(table, *a);
    // The loading row on top (the list was empty): the first row takes its place.
    IndexPath anchor(a->section, a->row + n);
    if (anchorInHeader)
        anchor = *a;
    else if (a->section == h + 1 && a->row == 0)
        anchor = IndexPath(h, 0);
    // The offset r is already taken at this point, while the table still had its old inset and
    // rows.
    table.setContentInset(foundation::EdgeInsets());
    table.reloadDataMaintainingVisibleIndexPath(anchor, -r);
    selectIfValid(table, selection);
}

void PUITableViewAdditions::appendNewRows(TableView &table) {
    const qint64 sections = table.numberOfSections();
    const qint64 dataSection = std::max<qint64>(sections - 2, 0);
    // Taken before the reload. In a list of two sections with m = 20, a selected last-section row
    // is first mapped to row 19 and, if the reload brought more rows, then to row 20, the first
    // new one. An empty list gives -1, which moves on to 0 in the same way.
    const qint64 m = table.numberOfRowsInSection(dataSection);
    std::optional<IndexPath> selection;
    if (const auto selected = table.indexPathForSelectedRow())
        selection = selected->section == sections - 1 ? IndexPath(dataSection, m - 1)
                                                      : IndexPath(dataSection, selected->row);
    const auto a = indexPathForVisibleRow(table);
    if (!a) {
        table.reloadData();
        return;
    }
    const double r = relativeOffsetOf(table, *a);
    table.reloadDataMaintainingVisibleIndexPath(IndexPath(dataSection, a->row), -r);
    if (!selection) return;
    // Compared with section 0, as the lists of two sections have their data there.
    if (selection->row + 1 < table.numberOfRowsInSection(0) && selection->row == m - 1)
        selection = IndexPath(selection->section, m);
    selectIfValid(table, selection);
}

void PUITableViewAdditions::reloadAndKeepInTop(TableView &table) {
    if (!indexPathForVisibleRow(table)) {
        table.reloadData();
        return;
    }
    // The anchor is fixed, so the old reading position is given up; the visible row served only as
    // a check.
    table.reloadDataMaintainingVisibleIndexPath(IndexPath(0, 0), 0);
}
