#pragma once

// The gallery's page of sample status texts: attributed status text as a
// timeline shows it, with emoticon pictures, link buttons and coloured
// mentions and topics, in several scripts, one text a row drawn in the
// background.

#include "View.h"

#include <memory>

namespace uigallery {

std::shared_ptr<toolkit::View> makeStatusTextPage(const foundation::Rect &frame);

} // namespace uigallery
