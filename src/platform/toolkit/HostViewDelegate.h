#pragma once

// Told by a host view about the pointer and the wheel before (or, for a release,
// after) the view tree hears of them; held weakly by the host. A delegate that
// answers true for a right press or a wheel event takes it from the tree.

#include "Event.h"

namespace toolkit {

class HostView;

class HostViewDelegate {
public:
    virtual ~HostViewDelegate() = default;
    virtual void hostViewMouseUp(HostView &host, const Event &event) {}
    virtual bool hostViewRightMouseDown(HostView &host, const Event &event) { return false; }
    virtual void hostViewMouseMoved(HostView &host, const Event &event) {}
    virtual void hostViewMouseExited(HostView &host, const Event &event) {}
    virtual bool hostViewScrollWheel(HostView &host, const Event &event) { return false; }
};

} // namespace toolkit
