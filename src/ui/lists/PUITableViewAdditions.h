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
    // The data lies in `dataSection`, the loading row alone in `loadingSection`
    // (none when it is out of range); sections before the data (a header row)
    // keep their rows. Without them: the data in the last but one section and the
    // loading row in the last, as the list screens have it.
    static void pushNewRowsWithCount(toolkit::TableView &table, uint64_t count);
    static void pushNewRowsWithCount(toolkit::TableView &table, uint64_t count, qint64 dataSection,
                                     qint64 loadingSection);
    // After rows were appended at the end of the data section.
    static void appendNewRows(toolkit::TableView &table);
    // Reloads keeping row 0 of section 0 at the top.
    static void reloadAndKeepInTop(toolkit::TableView &table);
};
