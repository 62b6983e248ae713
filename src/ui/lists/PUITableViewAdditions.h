#pragma once

// Reloads of any table that keep the row being read where it stands on screen
// (one anchor row and its offset from the top of the visible area) and keep
// the selection on the same item. With no visible row they are plain reloads.

#include "IndexPath.h"
#include "TableView.h"

#include <cstdint>
#include <optional>

class PUITableViewAdditions {
public:
    // The topmost row shown; nothing when no cell is visible.
    static std::optional<toolkit::IndexPath> indexPathForVisibleRow(const toolkit::TableView &table);
    // Where the top of the topmost visible row lies against the top of the
    // visible area (negative below it); 0 without a visible row.
    static double relativeOffset(const toolkit::TableView &table);
    // After n rows were put at the top of the data, before the table knows them.
    // The selection goes n rows down, in section 0 when the topmost visible row
    // is in the last section, else in that row's section.
    static void pushNewRowsWithCount(toolkit::TableView &table, uint64_t count);
    // The same for a table whose first `headerSections` sections hold rows above
    // the list (the one-status screen's own status): the rule above applies to
    // the sections after them, counted from there, and a header row, as the row
    // being read or as the selection, stays where it is.
    static void pushNewRowsWithCount(toolkit::TableView &table, uint64_t count, qint64 headerSections);
    // After rows were appended at the end of the data section.
    static void appendNewRows(toolkit::TableView &table);
    // Reloads keeping row 0 of section 0 at the top.
    static void reloadAndKeepInTop(toolkit::TableView &table);
};
