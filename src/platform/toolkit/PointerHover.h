#pragma once

// Hover state from where the pointer is now. A sheet or a menu takes the pointer's moves
// while it shows; once it ends, the view under the pointer is entered and the one the
// pointer left is exited, as a move would have done. Main thread only.

namespace toolkit {

class HostView;

class PointerHover {
public:
    static void refresh(HostView &host);
};

} // namespace toolkit
