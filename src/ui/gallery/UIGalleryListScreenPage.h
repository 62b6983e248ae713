#pragma once

// The gallery's list screen: a secondary column's screen with its toolbar (back
// arrow, title, a right button and a segmented control with an unread mark), a
// pull-to-refresh table that puts new rows above the row being read, Ctrl+F
// filtering, and the footer row in its three states.

#include "View.h"

#include <memory>

namespace uigallery {

std::shared_ptr<toolkit::View> makeListScreenPage(const foundation::Rect &frame);

} // namespace uigallery
