#pragma once

// A gesture recognizer attached to a PUIView, which offers it the trackpad
// events it receives before handling them itself (see PUIViewAdditions). The
// base holds the targets, the state and what the routing reads; concrete
// recognizers (pan, pinch) answer only the event kinds they follow, so that a
// running recognizer never swallows the others' events.

#include "Object.h"
#include "PUIAction.h"
#include "PUIGestureRecognizerDelegate.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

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
    template <class T, class R>
    PUIGestureRecognizer(const std::shared_ptr<T> &target, PUIAction::Member<T, R> action) {
        addTarget(target, action);
    }
    template <class T, class R>
    PUIGestureRecognizer(const std::weak_ptr<T> &target, PUIAction::Member<T, R> action) {
        addTarget(target, action);
    }

    // A null target or action is a programming error: it asserts, and where
    // assertions are off it is logged and nothing is added.
    template <class T, class R>
    void addTarget(const std::weak_ptr<T> &target, PUIAction::Member<T, R> action) {
        addAction(std::make_shared<PUIAction>(target, action));
    }
    template <class T, class R>
    void addTarget(const std::shared_ptr<T> &target, PUIAction::Member<T, R> action) {
        addTarget(std::weak_ptr<T>(target), action);
    }
    // Removes every registered pair equal to this one.
    template <class T, class R>
    void removeTarget(const std::shared_ptr<T> &target, PUIAction::Member<T, R> action) {
        removeAction(PUIAction(std::weak_ptr<T>(target), action));
    }
    const std::vector<std::shared_ptr<PUIAction>> &actions() const { return actions_; }

    std::shared_ptr<PUIView> view() const { return view_.lock(); }
    // Set by the view that holds the recognizer.
    void setView(std::weak_ptr<PUIView> view) { view_ = std::move(view); }
    int32_t state() const { return state_; }
    void setState(int32_t s) { state_ = s; }
    // Whether an event this recognizer consumed stops there.
    bool cancelsEvent() const { return cancelsEvent_; }
    void setCancelsEvent(bool c) { cancelsEvent_ = c; }
    std::shared_ptr<PUIGestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PUIGestureRecognizerDelegate> d) { delegate_ = std::move(d); }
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

protected:
    // Every registered action in order of registration, with this recognizer and the event.
    void sendActions(const toolkit::Event &e);
    // False when the delegate refuses to let the recognizer begin.
    bool delegateAllowsBegin();

private:
    void addAction(const std::shared_ptr<PUIAction> &action);
    void removeAction(const PUIAction &action);

    std::vector<std::shared_ptr<PUIAction>> actions_;
    std::weak_ptr<PUIView> view_;
    std::weak_ptr<PUIGestureRecognizerDelegate> delegate_;
    int32_t state_ = Possible;
    bool cancelsEvent_ = false;
};
