/*
 * Ends a wheel event once recognizeEvent takes it; otherwise the table scrolls.
 */
#include "PMGroupedTableView.h"

#include "PUIViewAdditions.h"

void PMGroupedTableView::scrollWheel(const toolkit::Event &e) {
    if (PUIViewAdditions::recognizeEvent(*this, e, PUIGestureSelector::ScrollWheel)) return;
    TableView::scrollWheel(e);
}
