#pragma once

// The table of a grouped screen: a trackpad scroll goes first to the gesture
// recognizers of the views above it, and scrolls the table only when none takes it.

#include "TableView.h"

class PMGroupedTableView : public toolkit::TableView {
public:
    using TableView::TableView;
    void scrollWheel(const toolkit::Event &e) override;
};
