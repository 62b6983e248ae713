#pragma once

// The gallery's page of fields, groups and window buttons: a borderless
// window's traffic lights with the full-screen and a hover button, a completion
// field over a small user database (its pop-up opens with the page), and a
// rounded settings group.

#include "View.h"

#include <memory>

namespace uigallery {

std::shared_ptr<toolkit::View> makeFieldsPage(const foundation::Rect &frame);

} // namespace uigallery
