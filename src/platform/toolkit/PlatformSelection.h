#pragma once

// Chooses the Qt platform before the application object exists: the xcb
// platform (X11 or XWayland) when an X display is present and nothing was
// chosen, because programs cannot place top-level windows under Wayland.

namespace toolkit {

class PlatformSelection {
public:
    // Call first in main(); sets QT_QPA_PLATFORM=xcb when DISPLAY is set and
    // QT_QPA_PLATFORM is not. Answers whether it chose xcb.
    static bool preferXcb();
};

} // namespace toolkit
