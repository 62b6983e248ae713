/*
 * Passes unhandled events up the chain by recursion, one nextResponder() at a time. Forwarded
 * events that reach the end are dropped, while a key-down that no responder handles is recorded
 * through UnhandledKeys.
 */
#include "Responder.h"

#include "UnhandledKeys.h"

namespace toolkit {

#define TOOLKIT_FORWARD(name)                                                                                \
    void Responder::name(const Event &e) {                                                                   \
        if (auto n = nextResponder()) n->name(e);                                                            \
    }
TOOLKIT_FORWARD(mouseDown)
TOOLKIT_FORWARD(mouseUp)
TOOLKIT_FORWARD(mouseDragged)
TOOLKIT_FORWARD(mouseMoved)
TOOLKIT_FORWARD(mouseEntered)
TOOLKIT_FORWARD(mouseExited)
TOOLKIT_FORWARD(rightMouseDown)
TOOLKIT_FORWARD(rightMouseUp)
TOOLKIT_FORWARD(scrollWheel)
TOOLKIT_FORWARD(magnifyWithEvent)
TOOLKIT_FORWARD(beginGestureWithEvent)
TOOLKIT_FORWARD(endGestureWithEvent)
TOOLKIT_FORWARD(swipeWithEvent)
TOOLKIT_FORWARD(keyUp)
TOOLKIT_FORWARD(flagsChanged)
#undef TOOLKIT_FORWARD

void Responder::keyDown(const Event &e) {
    // Returning here keeps outer responders from acting on the same key and keeps it out of
    // UnhandledKeys.
    if (performKeyAction(e)) return;
    if (auto n = nextResponder())
        n->keyDown(e);
    else
        UnhandledKeys::note();
}

} // namespace toolkit
