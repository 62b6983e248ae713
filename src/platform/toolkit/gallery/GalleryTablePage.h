#pragma once

// The gallery's page of scrolling, tables and text: a search field over a table
// whose rows show attributed text with coloured mentions and inline attachments.

#include "View.h"

namespace toolkit::gallery {

std::shared_ptr<View> makeTablePage(const foundation::Rect &frame);

} // namespace toolkit::gallery
