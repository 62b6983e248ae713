#pragma once

// The gallery's page of table rows drawn in the background: every cell
// background style (the pointer changes styles 0, 4 and 6 while it hovers a
// row) and the column toolbar strip with its window key and not key.

#include "TableView.h"
#include "View.h"

#include <memory>

namespace uigallery {

// A page: a toolbar strip with a title over a table that fills the rest.
std::shared_ptr<toolkit::View> makeCellStylesPage(const foundation::Rect &frame);
// Whether every visible row of the pages under `root` has its drawing on show.
bool allRowsDrawn(toolkit::View &root);

} // namespace uigallery
