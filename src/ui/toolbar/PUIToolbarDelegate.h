#pragma once

#include "Geometry.h"

namespace toolkit {
class Control;
}

class PUIToolbarView;

// The screen under a column toolbar.
class PUIToolbarDelegate {
public:
    virtual ~PUIToolbarDelegate() = default;
    // The back arrow was clicked.
    virtual void toolbarViewDidPressBackButton(PUIToolbarView &toolbar, toolkit::Control &button) = 0;
    // Room to keep free at the toolbar's edges (left and right; top and bottom bound the title).
    virtual foundation::EdgeInsets contentInsetsForToolbarView(PUIToolbarView &toolbar) = 0;
};
