#pragma once

// The gallery's page of overlays and clickable text: buttons for a toast, the
// success HUD and the prompt sheet, status text whose mentions, topics and
// links answer clicks (shown in the page's status line), and a list whose rows
// open into a preview by a vertical pinch or the "Open row" button.

#include "View.h"

#include <memory>

namespace uigallery {

std::shared_ptr<toolkit::View> makeOverlaysPage(const foundation::Rect &frame);

} // namespace uigallery
