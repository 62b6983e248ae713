#pragma once

// The gallery's page of column toolbars: a pushed screen in a snapped and in an
// unsnapped secondary column (back arrow, title, right button), a toolbar whose
// title view is a segmented control with an unread segment, and the first
// screen of a column.

#include "View.h"

#include <memory>

namespace uigallery {

std::shared_ptr<toolkit::View> makeToolbarPage(const foundation::Rect &frame);

} // namespace uigallery
