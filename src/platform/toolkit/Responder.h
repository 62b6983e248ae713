#pragma once

// The responder chain: every view, view controller and window takes part.
// Unhandled events travel to the next responder. Main thread only.

#include "Event.h"
#include "Object.h"

#include <memory>

namespace toolkit {

class Responder : public foundation::Object {
public:
    // The explicit next responder when one is set; views fall back to their superview.
    virtual std::shared_ptr<Responder> nextResponder() const { return nextResponder_.lock(); }
    void setNextResponder(std::weak_ptr<Responder> r) { nextResponder_ = std::move(r); }

    virtual bool acceptsFirstResponder() const { return false; }
    virtual bool becomeFirstResponder() { return true; }
    virtual bool resignFirstResponder() { return true; }

    // Defaults pass the event to the next responder.
    virtual void mouseDown(const Event &e);
    virtual void mouseUp(const Event &e);
    virtual void mouseDragged(const Event &e);
    virtual void mouseMoved(const Event &e);
    virtual void mouseEntered(const Event &e);
    virtual void mouseExited(const Event &e);
    virtual void rightMouseDown(const Event &e);
    virtual void rightMouseUp(const Event &e);
    virtual void scrollWheel(const Event &e);
    virtual void magnifyWithEvent(const Event &e);
    virtual void beginGestureWithEvent(const Event &e);
    virtual void endGestureWithEvent(const Event &e);
    virtual void swipeWithEvent(const Event &e);
    // keyDown runs performKeyAction and passes the key on when it answers false.
    virtual void keyDown(const Event &e);
    virtual void keyUp(const Event &e);
    virtual void flagsChanged(const Event &e);

    // A key action of this responder; true when handled. The base answers false.
    virtual bool performKeyAction(const Event &e) { return false; }
    // Key equivalents (shortcuts) offered to the whole view tree before keyDown.
    virtual bool performKeyEquivalent(const Event &e) { return false; }

protected:
    std::weak_ptr<Responder> nextResponder_;
};

} // namespace toolkit
