#pragma once

// A gesture recognizer attached to a PUIView, which offers it the trackpad
// events it receives before handling them itself (see PUIViewAdditions). This
// base holds what the routing reads; concrete recognizers (pan, pinch) answer
// the event kinds they follow.

#include "Object.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace toolkit {
class Event;
}

class PUIView;

// The five events routed to recognizers.
enum class PUIGestureSelector { ScrollWheel, Magnify, BeginGesture, EndGesture, Swipe };

class PUIGestureRecognizer : public foundation::Object {
public:
    enum State : int32_t { Possible = 0, Began = 1, Changed = 2, Ended = 3, Cancelled = 4 };

    PUIGestureRecognizer() = default;

    std::shared_ptr<PUIView> view() const { return view_.lock(); }
    // Set by the view that holds the recognizer.
    void setView(std::weak_ptr<PUIView> view) { view_ = std::move(view); }
    int32_t state() const { return state_; }
    void setState(int32_t s) { state_ = s; }
    // Whether an event this recognizer consumed stops there.
    bool cancelsEvent() const { return cancelsEvent_; }
    void setCancelsEvent(bool c) { cancelsEvent_ = c; }
    bool recognizeStarted() const { return state_ == Began || state_ == Changed; }

    // One per routed event: nothing when the recognizer does not respond to that
    // kind (the base responds to none), else whether it consumed the event.
    virtual std::optional<bool> scrollWheel(const toolkit::Event &e) { return std::nullopt; }
    virtual std::optional<bool> magnifyWithEvent(const toolkit::Event &e) { return std::nullopt; }
    virtual std::optional<bool> beginGestureWithEvent(const toolkit::Event &e) { return std::nullopt; }
    virtual std::optional<bool> endGestureWithEvent(const toolkit::Event &e) { return std::nullopt; }
    virtual std::optional<bool> swipeWithEvent(const toolkit::Event &e) { return std::nullopt; }

    // Sends the event to the member of `selector`.
    std::optional<bool> receive(PUIGestureSelector selector, const toolkit::Event &e);

private:
    std::weak_ptr<PUIView> view_;
    int32_t state_ = Possible;
    bool cancelsEvent_ = false;
};
